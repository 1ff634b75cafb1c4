// The command line on arbitrary text. SplitCommandLine and SplitFileName
// write into buffers of exactly their documented sizes (CMDLINE_TEXT_SIZE for
// the name and option texts, 32 bytes for the title), so AddressSanitizer
// catches any overrun; the results must match a plain reading of the
// splitting rules (words, option groups as a regular expression), cut to
// what the buffers hold. Then StartRun takes the
// same text (the option walk, O's placement, P's next character, B and D's
// numbers) over the real windows and an empty settings directory: the preset
// file and the commands it posts must be the ones the text asks for.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "link/command_line.h"
#include "platform/api/comm_api.h"
#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "platform/frontend/frontend.h"
#include "platform/testing/platform_testing.h"
#include "resources/resource_ids.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_temp_dir.h"
#include "ui/main_window.h"

namespace {

constexpr int16_t kTitleSize = 32;

// The words of a command line, read a piece at a time: words are separated
// by blanks and tabs; a word is plain pieces (up to a blank, a tab or a
// double quote) and quoted pieces (from a quote to the next lone quote or the
// end, blanks included, \" in them standing for a quote and \\ for a
// backslash); each is cut to what the splitter's word buffer holds.
std::vector<std::string> Words(const std::string& line) {
    const char* const kBlanks = " \t";
    std::vector<std::string> words;
    for (size_t at = line.find_first_not_of(kBlanks); at != std::string::npos;
         at = line.find_first_not_of(kBlanks, at)) {
        std::string word;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            if (line[at] != '"') {
                size_t end = std::min(line.find_first_of(" \t\"", at), line.size());
                word += line.substr(at, end - at);
                at = end;
                continue;
            }
            size_t close = at + 1;
            for (; close < line.size() && line[close] != '"'; ++close) {
                bool escape = line[close] == '\\' && close + 1 < line.size() &&
                              (line[close + 1] == '"' || line[close + 1] == '\\');
                close += escape ? 1 : 0;
                word += line[close];
            }
            at = std::min(close + 1, line.size());
        }
        words.push_back(word.substr(0, CMDLINE_TEXT_SIZE - 1));
    }
    return words;
}

// Option groups: "/" or "-", then known letters, B and D with a number (with
// an optional sign), P with a number, O with one to four numbers.
const std::regex& OptionGroups() {
    static const std::regex groups(
        "(?:[/-](?:[?HACEMNRSTXhacemnrstx]|[Bb][+-]?[0-9]+|[Dd][+-]?[0-9]+|[Pp][0-9]+|"
        "[Oo]-?[0-9]+(?:,-?[0-9]+){0,3})+)+");
    return groups;
}

bool LooksLikeOptions(const std::string& word) {
    if (word[0] == '/' && word.find('/', 1) != std::string::npos) {
        return false;
    }
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("?,+-/", c) != nullptr;
    });
}

bool IsOptionWord(const std::string& word) {
    if (word[0] != '/' && word[0] != '-') {
        return false;
    }
    struct stat st {};
    if (stat(word.c_str(), &st) == 0) {
        return false;
    }
    return std::regex_match(word, OptionGroups()) || LooksLikeOptions(word);
}

// Each word is the name or option text: after "--" every word is a name;
// before it a longer word that begins with "--" is a long option, in
// neither text; a word that begins with "/" or "-", names nothing and reads
// as option groups or looks like them is option text; the first name is
// kept.
void ExpectedSplit(const char* cmdLine, std::string* name, std::string* options) {
    bool optionsEnded = false;
    bool named = false;
    for (const std::string& word : Words(cmdLine)) {
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word.empty() || (!optionsEnded && word.rfind("--", 0) == 0)) {
            continue;
        }
        if (!optionsEnded && IsOptionWord(word)) {
            *options += word;
            continue;
        }
        if (!named) {
            *name = word;
            named = true;
        }
    }
    options->resize(std::min(options->size(), size_t{CMDLINE_TEXT_SIZE - 1}));
}

// The part after the last "/" or backslash, ".txt" added when it is not
// empty and has no "."; cut to the title's room of titleSize bytes.
std::string ExpectedTitle(const char* nameText, size_t titleSize = kTitleSize) {
    std::string whole = nameText;
    size_t slash = whole.find_last_of("/\\");
    std::string part = slash == std::string::npos ? whole : whole.substr(slash + 1);
    std::string title = part;
    if (!part.empty() && part.find('.') == std::string::npos) {
        title = part.substr(0, std::min(part.size(), titleSize - 1)) + ".txt";
    }
    return title.substr(0, titleSize - 1);
}

void CheckTitle(const char* nameText, const char* where) {
    std::vector<char> title(kTitleSize, 'Z');
    SplitFileName(nameText, title.data(), kTitleSize);
    std::string expected = ExpectedTitle(nameText);
    FUZZ_CHECK(std::memchr(title.data(), '\0', title.size()) != nullptr,
               "%s: title of \"%s\" not terminated", where, nameText);
    FUZZ_CHECK(expected == title.data(), "%s: title of \"%s\" is \"%s\", expected \"%s\"", where,
               nameText, title.data(), expected.c_str());
}

// The commands StartRun should post for an option text (as split).
std::vector<WPARAM> ExpectedCommands(std::string options, bool preset) {
    bool transmit = false;
    bool receive = false;
    bool connect = false;
    for (size_t i = 0; i < options.size(); i++) {
        char c = options[i] >= 'a' && options[i] <= 'z' ? static_cast<char>(options[i] - 32)
                                                        : options[i];
        if (c == 'P') {
            i++;  // the port character is used up
        } else if (c == 'T') {
            transmit = true;
        } else if (c == 'R' || c == 'A') {
            receive = true;
        } else if (c == 'C') {
            connect = true;
        }
    }
    if (preset && !transmit && !receive) {
        transmit = true;
    }
    if (transmit) {
        return {IDM_CONNECT, IDM_SEND};
    }
    if (receive) {
        return {IDM_CONNECT, IDM_RECEIVE};
    }
    if (connect) {
        return {IDM_CONNECT};
    }
    return {};
}

// Takes every posted message off the queue without acting on it.
std::vector<MSG> TakePosted() {
    std::vector<MSG> taken;
    MSG msg;
    // Marks work done, so the empty look at the end does not idle.
    platform::NoteActivity();
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        taken.push_back(msg);
    }
    return taken;
}

void CheckStartRun(const char* cmdLine, const std::string& name, const std::string& options) {
    App.TransferFlags = 0;
    App.TimeoutSecs = 0;
    App.PresetPath[0] = '\0';
    std::memset(App.PresetTitle, 'Z', sizeof App.PresetTitle);
    FUZZ_CHECK(StartRun(cmdLine, SW_SHOWNORMAL) == 1, "StartRun did not return 1");

    bool preset = !name.empty() && name.size() < sizeof App.PresetPath &&
                  !ExpectedTitle(name.c_str()).empty();
    if (!name.empty() && name.size() < sizeof App.PresetPath) {
        FUZZ_CHECK(name == App.PresetPath, "PresetPath \"%s\", expected \"%s\"", App.PresetPath,
                   name.c_str());
        FUZZ_CHECK(ExpectedTitle(name.c_str(), sizeof App.PresetTitle) == App.PresetTitle,
                   "PresetTitle \"%s\" for \"%s\"", App.PresetTitle, name.c_str());
    } else {
        FUZZ_CHECK(App.PresetTitle[0] == '\0' && App.PresetPath[0] == '\0',
                   "a preset \"%s\" for the name \"%s\"", App.PresetPath, name.c_str());
    }

    std::vector<MSG> posted = TakePosted();
    std::vector<WPARAM> expected = ExpectedCommands(options, preset);
    FUZZ_CHECK(posted.size() == expected.size(), "%zu messages posted, expected %zu for \"%s\"",
               posted.size(), expected.size(), cmdLine);
    for (size_t i = 0; i < posted.size(); i++) {
        FUZZ_CHECK(posted[i].hwnd == App.hWndMain && posted[i].message == WM_COMMAND &&
                       posted[i].wParam == expected[i] && posted[i].lParam == 1,
                   "message %zu: %04X %u %u, expected WM_COMMAND %u for \"%s\"", i,
                   posted[i].message, static_cast<unsigned>(posted[i].wParam),
                   static_cast<unsigned>(posted[i].lParam), static_cast<unsigned>(expected[i]),
                   cmdLine);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // An empty settings directory: StartRun reads the defaults. Nothing here
    // writes the settings (that happens when the main window is destroyed).
    std::string dir = MakeFuzzTempDir("tavro-fuzz-command-line");
    setenv("TAVRO_DIR", dir.c_str(), 1);

    App = AppState{};
    platform::ResetPlatform();
    HINSTANCE instance = platform::RegisterInstance(&TavroResources);
    FUZZ_CHECK(InitWindows(instance, 0) == 1, "InitWindows failed");
    App.hInst = instance;
    TakePosted();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> cmdLine(data, data + size);
    cmdLine.push_back('\0');

    std::vector<char> nameText(CMDLINE_TEXT_SIZE, 'Z');
    std::vector<char> optionText(CMDLINE_TEXT_SIZE, 'Z');
    SplitCommandLine(cmdLine.data(), nameText.data(), optionText.data());

    std::string name;
    std::string options;
    ExpectedSplit(cmdLine.data(), &name, &options);
    FUZZ_CHECK(std::memchr(nameText.data(), '\0', nameText.size()) != nullptr,
               "name text not terminated for \"%s\"", cmdLine.data());
    FUZZ_CHECK(std::memchr(optionText.data(), '\0', optionText.size()) != nullptr,
               "option text not terminated for \"%s\"", cmdLine.data());
    FUZZ_CHECK(name == nameText.data(), "name text \"%s\", expected \"%s\" for \"%s\"",
               nameText.data(), name.c_str(), cmdLine.data());
    FUZZ_CHECK(options == optionText.data(), "option text \"%s\", expected \"%s\" for \"%s\"",
               optionText.data(), options.c_str(), cmdLine.data());

    CheckTitle(nameText.data(), "name text");
    CheckTitle(cmdLine.data(), "whole input");

    CheckStartRun(cmdLine.data(), name, options);
    return 0;
}
