// Shared pieces of the window-system tests: a front-end that records what
// the window system tells it and answers from scripts, a logging window
// procedure, and a fixture that starts every test from a fresh window
// system, with a top-level window or a resource set for the tests that
// need one.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/testing/platform_testing.h"
#include "tests/fakes/scripted_frontend.h"

struct LoggedMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// A proportional font for the tests, as a table of widths: 10 pixels a
// line, 6 an average character; "i", "." and "l" 3 pixels wide, "m" and "W"
// 12, any other character (a UTF-8 sequence is one) 6.
struct TableFont {
    static constexpr platform::FontMetrics kMetrics{10, 6, false};
    static long Width(std::string_view text) {
        long width = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if ((c & 0xC0) == 0x80) {
                continue;  // part of the character before
            }
            width += c == 'i' || c == '.' || c == 'l' ? 3 : c == 'm' || c == 'W' ? 12 : 6;
        }
        return width;
    }
};

// The scripted front-end of the program's tests (prompts, titles,
// diagnostics), recording besides every change the window system reports.
// It measures text in one cell per byte, or in the TableFont when
// `proportional` is set.
class RecordingFrontEnd : public ScriptedFrontEnd {
public:
    std::vector<std::string> events;  // "insert 3 abc end", "remove 0 5", ...
    std::vector<HWND> changed;
    bool fontAnswer = false;
    LOGFONT fontChoice{};
    bool canShowDialogs = false;
    bool hasScreen = true;
    RECT screen{0, 0, 640, 480};
    bool proportional = false;

    platform::FontMetrics MeasureFont(HFONT font) override {
        return proportional ? TableFont::kMetrics : ScriptedFrontEnd::MeasureFont(font);
    }
    long TextWidth(HFONT font, std::string_view text) override {
        return proportional ? TableFont::Width(text) : ScriptedFrontEnd::TextWidth(font, text);
    }

    void TextInserted(HWND edit, size_t pos, const char* text, size_t len, bool atEnd) override {
        ScriptedFrontEnd::TextInserted(edit, pos, text, len, atEnd);
        events.push_back("insert " + std::to_string(pos) + " " + std::string(text, len) +
                         (atEnd ? " end" : ""));
    }
    void TextRemoved(HWND, size_t pos, size_t len) override {
        events.push_back("remove " + std::to_string(pos) + " " + std::to_string(len));
    }
    void WindowChanged(HWND hwnd) override { changed.push_back(hwnd); }
    bool AskFont(CHOOSEFONT* cf) override {
        prompts.push_back("font: " + std::string(cf->lpLogFont->lfFaceName));
        if (fontAnswer) {
            *cf->lpLogFont = fontChoice;
        }
        return fontAnswer;
    }
    int16_t ShowMessageBox(HWND, const char* text, const char* caption, UINT) override {
        prompts.push_back(std::string("box: ") + caption + ": " + text);
        return IDOK;
    }
    bool CanShowDialogs() override { return canShowDialogs; }
    RECT ScreenRect() override { return screen; }
    bool HasScreen() override { return hasScreen; }
};

// Every message the logging procedure receives, and what it does with it.
inline std::vector<LoggedMessage> g_log;
inline std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> g_hook;

inline LRESULT LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_log.push_back({hwnd, msg, wParam, lParam});
    if (g_hook) {
        return g_hook(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Messages of one kind from the log.
inline std::vector<LoggedMessage> Logged(UINT msg) {
    std::vector<LoggedMessage> out;
    for (const LoggedMessage& m : g_log) {
        if (m.msg == msg) {
            out.push_back(m);
        }
    }
    return out;
}

class WindowTest : public ::testing::Test {
protected:
    RecordingFrontEnd fe;

    void SetUp() override {
        platform::ResetPlatform();
        platform::SetFrontEnd(&fe);
        g_log.clear();
        g_hook = nullptr;
        WNDCLASS wc{};
        wc.lpfnWndProc = &LoggingProc;
        wc.lpszClassName = "TESTWND";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    void TearDown() override {
        platform::ResetPlatform();
        platform::SetFrontEnd(nullptr);
        g_hook = nullptr;
        g_log.clear();
    }

    HWND MakeTopLevel(const char* title = "Main", int16_t x = 10, int16_t y = 20, int16_t cx = 300,
                      int16_t cy = 200) {
        return CreateWindow("TESTWND", title, WS_OVERLAPPEDWINDOW, x, y, cx, cy, 0, 0, 0, nullptr);
    }
    HWND MakeChild(HWND parent, int16_t id, const char* cls = "TESTWND") {
        return CreateWindow(cls, "", WS_CHILD, 0, 0, 100, 50, parent, static_cast<HMENU>(id), 0,
                            nullptr);
    }
    // Dispatches every waiting message, as a message loop does.
    static void DispatchWaiting() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
    }
};

// A window test with a top-level window to be the parent or owner of what
// the test makes.
class TopLevelTest : public WindowTest {
protected:
    HWND main = 0;  // 400 x 300 at the screen's corner

    void SetUp() override {
        WindowTest::SetUp();
        main = MakeTopLevel("main", 0, 0, 400, 300);
        ASSERT_NE(main, 0);
    }
};

// A window test (of the kind `Base`) with the resource set `Set`
// registered as `inst`.
template <const platform::ResourceSet* Set, typename Base = WindowTest>
class ResourceTest : public Base {
protected:
    HINSTANCE inst = 0;

    void SetUp() override {
        Base::SetUp();
        inst = platform::RegisterInstance(Set);
    }
};
