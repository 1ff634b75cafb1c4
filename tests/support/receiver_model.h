// A plain model of the receiving end of the line protocol.
#pragma once

#include <string>

#include "protocol/line_frame.h"
#include "protocol/line_receiver.h"

// What the receiver should do with each byte, written without its buffer:
// the line is an unbounded string. The fuzz target and the seeded random
// test of the receiver both compare the receiver with it.
struct ReceiverModel {
    bool fileOpen = true;      // a received file is open
    bool fileWritable = true;  // and takes what is written
    std::string line;
    unsigned sum = 0;
    std::string answers;
    std::string file;
    int goodLines = 0;

    // 26 when b completes the end-of-file frame, RX_WRITE_FAILED when it
    // completes a good line the file does not take (answered with NAK), else 1.
    int Take(unsigned char b) {
        if (!line.empty() && line.back() == '\r') {
            bool good = line.size() <= MAX_LINE_DATA + 1 && (sum & 0xFF) == b;
            std::string held = line;
            line.clear();
            sum = 0;
            if (!good) {
                answers += static_cast<char>(CH_NAK);
                return 1;
            }
            if (fileOpen && static_cast<unsigned char>(held[0]) == CH_SUB) {
                fileOpen = false;
                answers += static_cast<char>(CH_ACK);
                return RX_END_OF_FILE;
            }
            if (fileOpen && !fileWritable) {
                answers += static_cast<char>(CH_NAK);
                return RX_WRITE_FAILED;
            }
            if (fileOpen) {
                std::string written = held + "\n";
                file += written;
            }
            goodLines++;
            answers += static_cast<char>(CH_ACK);
            return 1;
        }
        if (line.empty() && b == CH_NUL) {
            return 1;
        }
        line += static_cast<char>(b);
        sum += b;
        return 1;
    }
};
