// A word for a shell command line: in single quotes, a single quote in it
// written as '\''.
#pragma once

#include <string>

inline std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}
