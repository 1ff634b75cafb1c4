// The far end of a transfer that a test watches from the sending side: a
// nullmodem cable and, on its end A, a console tavro receiving "out.txt".
// Under `root`: the cable runs in cable/, the receiver in rx/ (its working
// and settings directory); each writes its standard output and error there
// as stdout.log and stderr.log.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/integration/processes.h"
#include "tests/support/child_process.h"
#include "tests/support/wait_for_text.h"

struct ReceivingEnd {
    Cable cable;
    ChildProcess receiver;
    const std::string& senderPort() const { return cable.endB; }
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
    ::testing::AssertionResult cable = StartCableIn(cableDir, cableOptions, &end->cable);
    if (!cable) {
        return cable;
    }
    end->receiver =
        StartConsoleTavro(rx, rx, {"out.txt", "/p1r", "/x"}, {{"TAVRO_COM1", end->cable.endA}});
    if (!WaitForText((rx / "stdout.log").string(), "Waiting for file", std::chrono::seconds(10))) {
        return ::testing::AssertionFailure() << "the receiver did not wait for the file";
    }
    return ::testing::AssertionSuccess();
}
