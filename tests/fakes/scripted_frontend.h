// A front-end for tests: answers the questions from scripts and records what
// the window system showed.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/frontend/frontend.h"

class ScriptedFrontEnd : public platform::FrontEnd {
public:
    ScriptedFrontEnd() { platform::SetFrontEnd(this); }
    ~ScriptedFrontEnd() override { platform::SetFrontEnd(nullptr); }
    ScriptedFrontEnd(const ScriptedFrontEnd&) = delete;
    ScriptedFrontEnd& operator=(const ScriptedFrontEnd&) = delete;

    // Answers for AskText, in order; an empty deque answers "cancel".
    std::deque<std::string> textAnswers;
    std::deque<bool> yesNoAnswers;
    std::deque<bool> retryAnswers;

    std::vector<std::string> prompts;  // every question asked, in order
    std::vector<std::string> titles;   // every title set
    std::string appended;              // text appended at the end of an edit control
    std::vector<std::string> diagnostics;
    std::vector<std::string> helpTexts;  // what the help viewer handed over as text

    void TextInserted(HWND, size_t, const char* text, size_t len, bool atEnd) override {
        if (atEnd) {
            appended.append(text, len);
        }
    }
    void TitleChanged(HWND, const char* title) override { titles.push_back(title); }
    bool AskText(const char* prompt, const char* initial, char* out, size_t outSize) override {
        prompts.push_back(std::string("text: ") + prompt + " [" + initial + "]");
        if (textAnswers.empty()) {
            return false;
        }
        std::string answer = textAnswers.front();
        textAnswers.pop_front();
        std::strncpy(out, answer.c_str(), outSize - 1);
        out[outSize - 1] = '\0';
        return true;
    }
    bool AskYesNo(const char* question) override {
        prompts.push_back(std::string("yesno: ") + question);
        if (yesNoAnswers.empty()) {
            return false;
        }
        bool a = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return a;
    }
    bool AskRetryCancel(const char* text) override {
        prompts.push_back(std::string("retry: ") + text);
        if (retryAnswers.empty()) {
            return false;
        }
        bool a = retryAnswers.front();
        retryAnswers.pop_front();
        return a;
    }
    void Diagnostic(const char* text) override { diagnostics.push_back(text); }

    // Whether it stands for a front-end that draws on a screen (and shows
    // dialogs) or for the console's log.
    bool screen = false;
    bool CanShowDialogs() override { return screen; }
    void ShowHelpText(const char* text) override { helpTexts.push_back(text); }
};
