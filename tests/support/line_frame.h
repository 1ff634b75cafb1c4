// The frame a peer on the line sends for one line of text: the data, CR and
// the 8-bit sum of both.
#pragma once

#include <string>

inline std::string FrameOf(const std::string& data) {
    unsigned sum = 0x0D;
    for (unsigned char c : data) {
        sum += c;
    }
    return data + "\r" + static_cast<char>(sum & 0xFF);
}
