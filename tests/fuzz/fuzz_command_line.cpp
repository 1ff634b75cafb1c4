// SplitCommandLine and SplitFileName on arbitrary text. The outputs live in
// buffers of exactly their documented sizes (CMDLINE_TEXT_SIZE for the name
// and option texts, 32 bytes for the title), so AddressSanitizer catches any
// overrun; the results must match a plain reading of the splitting rules,
// cut to what the buffers hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "link/command_line.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr int16_t kTitleSize = 32;

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Name mode and option mode: a blank or tab switches and goes nowhere, "/"
// and "-" switch to option mode and are kept; leading blanks are skipped.
void ExpectedSplit(const char* cmdLine, std::string* name, std::string* options) {
    while (IsBlankOrTab(*cmdLine)) {
        cmdLine++;
    }
    bool optionMode = false;
    for (; *cmdLine != '\0'; cmdLine++) {
        char c = *cmdLine;
        if (IsBlankOrTab(c)) {
            optionMode = !optionMode;
            continue;
        }
        if (c == '/' || c == '-') {
            optionMode = true;
        }
        (optionMode ? options : name)->push_back(c);
    }
    name->resize(std::min(name->size(), size_t{CMDLINE_TEXT_SIZE - 1}));
    options->resize(std::min(options->size(), size_t{CMDLINE_TEXT_SIZE - 1}));
}

// The part after the last backslash, ".txt" added when it is not empty and
// has no "."; cut to the title's room.
std::string ExpectedTitle(const char* nameText) {
    const char* slash = std::strrchr(nameText, '\\');
    std::string part = slash ? slash + 1 : nameText;
    std::string title = part;
    if (!part.empty() && part.find('.') == std::string::npos) {
        title = part.substr(0, std::min(part.size(), size_t{kTitleSize - 1})) + ".txt";
    }
    return title.substr(0, kTitleSize - 1);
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

}  // namespace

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
    return 0;
}
