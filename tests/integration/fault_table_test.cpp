// Two real copies over a cable that drops, flips and inserts bytes, seeded so
// each case is the same every run: whatever the faults do to a transfer, no
// copy may report a file as transferred while the received file differs,
// and a receive that fails leaves the file that was there before untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/integration/transfer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace {

struct FaultCase {
    std::vector<std::string> faults;  // nullmodem's fault options
    int seed;
};

// One transfer over a faulty cable, its copies running.
struct FaultRun {
    std::string name;
    fs::path rx;
    fs::path tx;
    Cable cable;
    ChildProcess receiver;
    ChildProcess sender;
};

std::string NameOf(const FaultCase& c) {
    std::string name;
    for (const std::string& option : c.faults) {
        name += option.rfind("--", 0) == 0 ? option.substr(2) : " " + option + " ";
    }
    return name + "seed " + std::to_string(c.seed);
}

std::vector<FaultCase> FaultCases() {
    std::vector<FaultCase> cases;
    for (const char* kind : {"--drop", "--flip", "--insert"}) {
        for (const char* rate : {"3e-5", "3e-4", "3e-3"}) {
            for (int seed : {1, 2}) {
                cases.push_back({{kind, rate}, seed});
            }
        }
    }
    // Noise on the answer line alone (from the receiver on side A): a NAK
    // or an ACK where none was sent.
    for (int seed : {5, 6}) {
        cases.push_back({{"--insert", "2e-2", "--direction", "a2b"}, seed});
    }
    for (int seed : {3, 4}) {
        cases.push_back({{"--drop", "1e-4", "--flip", "1e-4", "--insert", "1e-4"}, seed});
    }
    return cases;
}

TEST_F(TransferTest, FaultsNeverMakeADifferentFileReportedAsTransferred) {
    const std::string before = "the copy that was there before\r\n";
    const std::string sent = TextOfSize(20000, 21);
    const std::vector<FaultCase> cases = FaultCases();
    // A few at a time: each failed transfer waits out its timeouts.
    const size_t kAtOnce = 6;
    int completed = 0;
    int failed = 0;
    for (size_t first = 0; first < cases.size(); first += kAtOnce) {
        std::vector<std::unique_ptr<FaultRun>> runs;
        for (size_t i = first; i < cases.size() && i < first + kAtOnce; ++i) {
            auto run = std::make_unique<FaultRun>();
            run->name = NameOf(cases[i]);
            run->rx = Dir("rx-" + std::to_string(i));
            run->tx = Dir("tx-" + std::to_string(i));
            WriteWholeFile(run->rx / "out.txt", before);
            WriteWholeFile(run->tx / "in.txt", sent);
            std::vector<std::string> options = cases[i].faults;
            options.insert(options.end(), {"--seed", std::to_string(cases[i].seed)});
            ASSERT_TRUE(StartCable(&run->cable, options)) << run->name;
            run->receiver =
                StartTavro(run->rx, {"out.txt", "/p1rx", "/d2"}, {{"TAVRO_COM1", run->cable.endA}});
            runs.push_back(std::move(run));
        }
        for (auto& run : runs) {
            ASSERT_TRUE(WaitForText(run->rx / "stdout.log", "Waiting for file", 10s))
                << run->name << Log(run->rx) << Errors(run->rx);
            run->sender =
                StartTavro(run->tx, {"in.txt", "/p1x"}, {{"TAVRO_COM1", run->cable.endB}});
        }
        for (auto& run : runs) {
            SCOPED_TRACE(run->name);
            int txStatus = run->sender.Wait(120s);
            int rxStatus = run->receiver.Wait(60s);
            ASSERT_NE(txStatus, -1) << "the sender never ended\n" << Log(run->tx);
            ASSERT_NE(rxStatus, -1) << "the receiver never ended\n" << Log(run->rx);
            bool transmitted =
                txStatus == 0 || Log(run->tx).find("transmitted.") != std::string::npos;
            bool received = rxStatus == 0 || Log(run->rx).find("received.") != std::string::npos;
            std::string got = ReadWholeFile(run->rx / "out.txt");
            if (transmitted) {
                EXPECT_TRUE(got == sent) << "reported transmitted, but the received file differs";
            }
            if (received) {
                EXPECT_TRUE(got == sent) << "reported received, but the file differs";
                ++completed;
            } else {
                EXPECT_TRUE(got == before) << "a failed receive changed the file";
                EXPECT_NE(txStatus, 0) << "the sender says done, the receiver failed";
                ++failed;
            }
            std::printf("%-50s sender %3d receiver %3d\n", run->name.c_str(), txStatus, rxStatus);
        }
    }
    std::printf("%d transfers completed, %d failed, none reported done with another file\n",
                completed, failed);
}

// A noise NAK before the real ACK: the receiver has the line already, so
// the frame must not go again (a second copy would double the line in the
// received file); the sender may take the ACK or fail, never resend.
TEST_F(TransferTest, NoiseNakBeforeTheAckNeverSendsTheLineTwice) {
    // The first frame answered with a noise NAK followed by the real ACK (as
    // an inserted byte on the answer line makes it), every later one with ACK.
    ScriptedPeer peer([](int frame) { return std::string(frame == 1 ? "\x15\x06" : "\x06"); });
    ASSERT_TRUE(peer.ok());
    fs::path tx = Dir("tx");
    WriteWholeFile(tx / "in.txt", "AB\r\nC\r\n");
    ChildProcess sender = StartTavro(tx, {"in.txt", "/p1x"}, {{"TAVRO_COM1", peer.port()}});
    int status = sender.Wait(30s);
    ASSERT_NE(status, -1) << Log(tx) << Errors(tx);
    if (status == 0) {
        EXPECT_EQ(peer.framesSeen(), 3)
            << "a line went twice, yet the file is reported transmitted";
    } else {
        EXPECT_LE(peer.framesSeen(), 1) << Log(tx);
        EXPECT_NE(Errors(tx).find("not sent again"), std::string::npos) << Errors(tx);
    }
}

}  // namespace
