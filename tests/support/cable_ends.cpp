#include "tests/support/cable_ends.h"

#include <sstream>

#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

bool WaitForCableEnds(const std::string& path, CableEnds* ends, std::chrono::milliseconds timeout) {
    return WaitUntil(
        [&] {
            std::istringstream lines(ReadWholeFile(path));
            std::string line;
            while (std::getline(lines, line)) {
                if (line.rfind("A ", 0) == 0) {
                    ends->a = line.substr(2);
                }
                if (line.rfind("B ", 0) == 0) {
                    ends->b = line.substr(2);
                }
            }
            return !ends->a.empty() && !ends->b.empty();
        },
        timeout);
}
