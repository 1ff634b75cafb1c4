#include "tests/support/cable_ends.h"

#include <sstream>

#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

bool ParseCableEnds(const std::string& text, CableEnds* ends) {
    std::istringstream lines(text);
    std::string line;
    CableEnds found;
    // getline also hands out a last line the tool has not finished writing:
    // only lines ended by a newline count.
    while (std::getline(lines, line) && !lines.eof()) {
        if (line.rfind("A ", 0) == 0) {
            found.a = line.substr(2);
        }
        if (line.rfind("B ", 0) == 0) {
            found.b = line.substr(2);
        }
    }
    if (found.a.empty() || found.b.empty()) {
        return false;
    }
    *ends = found;
    return true;
}

bool WaitForCableEnds(const std::string& path, CableEnds* ends, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return ParseCableEnds(ReadWholeFile(path), ends); }, timeout);
}
