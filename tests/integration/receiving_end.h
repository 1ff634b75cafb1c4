// The far end of a transfer that a test watches from the sending side: a
// nullmodem cable and, on its end A, a console tavro receiving "out.txt".
// Under `root`: the cable runs in cable/ (its output in "out" and "err"),
// the receiver in rx/ (its working and settings directory, with its
// standard output and error as stdout.log and stderr.log).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cable_ends.h"
#include "tests/support/child_process.h"
#include "tests/support/wait_for_text.h"

struct ReceivingEnd {
    ChildProcess cable;
    ChildProcess receiver;
    std::string senderPort;  // the cable's end B
};

// Starts the cable with `cableOptions` and the receiver on it, and waits
// until the receiver waits for the file.
inline ::testing::AssertionResult StartReceivingEnd(const std::filesystem::path& root,
                                                    const std::vector<std::string>& cableOptions,
                                                    ReceivingEnd* end) {
    const std::filesystem::path cableDir = root / "cable";
    const std::filesystem::path rx = root / "rx";
    std::filesystem::create_directories(cableDir);
    std::filesystem::create_directories(rx);
    std::vector<std::string> cableArgs = {NULLMODEM_BIN};
    cableArgs.insert(cableArgs.end(), cableOptions.begin(), cableOptions.end());
    end->cable = SpawnProcess(cableArgs, {}, cableDir.string(), (cableDir / "out").string(),
                              (cableDir / "err").string());
    CableEnds ends;
    if (!WaitForCableEnds((cableDir / "out").string(), &ends)) {
        return ::testing::AssertionFailure() << "the cable did not name its ends";
    }
    end->senderPort = ends.b;
    end->receiver =
        SpawnProcess({TAVRO_BIN, "out.txt", "/p1r", "/x"},
                     {{"TAVRO_COM1", ends.a}, {"TAVRO_DIR", rx.string()}, {"TAVRO_UI", "console"}},
                     rx.string(), (rx / "stdout.log").string(), (rx / "stderr.log").string());
    if (!WaitForText((rx / "stdout.log").string(), "Waiting for file", std::chrono::seconds(10))) {
        return ::testing::AssertionFailure() << "the receiver did not wait for the file";
    }
    return ::testing::AssertionSuccess();
}
