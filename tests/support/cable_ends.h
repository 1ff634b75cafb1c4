// The two ends of the virtual null-modem cable, as the tool prints them on
// its standard output ("A <path>" and "B <path>").
#pragma once

#include <chrono>
#include <string>

struct CableEnds {
    std::string a;
    std::string b;
};

// Takes the two ends from the tool's output `text`; false until it holds
// both lines whole.
bool ParseCableEnds(const std::string& text, CableEnds* ends);

// Waits until the tool's output file at `path` names both ends; false when
// it does not within `timeout`.
bool WaitForCableEnds(const std::string& path, CableEnds* ends,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));
