// End to end: real tavro processes on real pseudo-terminals, joined by the
// nullmodem cable, by the test itself, or facing a scripted peer. Files are
// compared byte for byte; exit codes, the log on standard output and the
// settings file are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/integration/transfer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/line_frame.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace {

struct ContentCase {
    const char* name;
    std::string content;
};

TEST_F(TransferTest, FilesArriveIdenticalOverTheCable) {
    std::string severalBuffers;
    for (int i = 0; i < 800; ++i) {
        severalBuffers +=
            "line " + std::to_string(i) + " " + std::string(i % 90, 'a' + i % 26) + "\r\n";
        if (i % 50 == 0) {
            severalBuffers += "\r\n" + std::string(253, 'W') + "\r\n";
        }
    }
    const ContentCase cases[] = {
        {"an empty file", ""},
        {"a one-line file", "Hello, world.\r\n"},
        {"a file of several buffers", severalBuffers},
        {"a 1 MB file", TextOfSize(1 << 20, 7)},
    };
    ASSERT_GT(cases[2].content.size(), 30000u);
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        Cable cable;
        fs::path rx;
        fs::path tx;
        ASSERT_TRUE(StartCase(c.name, "in.txt", c.content, &cable, &rx, &tx));

        RunTransfer(cable.endA, cable.endB, "r", rx, tx);

        std::string received = ReadWholeFile(rx / "out.txt");
        EXPECT_EQ(received.size(), c.content.size());
        EXPECT_TRUE(received == c.content);
    }
}

// Long lines at low rates, on a cable paced at the rate both copies set: the
// sender's timeout (the default second) counts from when the line can have
// crossed, and the receiver, whose bytes come a UART's FIFO at a time,
// takes a frame still arriving for no silence.
TEST_F(TransferTest, LongLinesPassAtLowRatesWithTheDefaultTimeout) {
    struct Case {
        const char* name;
        const char* rate;
        const char* fifo;
        size_t lineBytes;
        const char* receiverWait;  // the receiver's silence, as /d gives it
    };
    const Case cases[] = {
        {"9600 bit/s, 8192-byte lines", "/b9600", "1", 8192, "/d30"},
        {"300 bit/s, FIFO of 16, 2 s of silence", "/b300", "16", 300, "/d2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A line of printable bytes as long as the case's, then a short one.
        std::string content;
        for (size_t line = 0; line < 2; ++line) {
            for (size_t i = 0; i < (line == 0 ? c.lineBytes : 10); ++i) {
                content += static_cast<char>(0x21 + (i * 7 + line) % 94);
            }
            content += "\r\n";
        }
        Cable cable;
        ASSERT_TRUE(StartCable(&cable, {"--pace", "--fifo", c.fifo}));
        fs::path rx = Dir(std::string("rx-") + c.rate + "-" + c.fifo);
        fs::path tx = Dir(std::string("tx-") + c.rate + "-" + c.fifo);
        WriteWholeFile(tx / "in.txt", content);
        ChildProcess receiver = StartTavro(rx, {"out.txt", "/p1r", c.rate, c.receiverWait, "/x"},
                                           {{"TAVRO_COM1", cable.endA}});
        ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file \"out.txt\"", 10s))
            << Log(rx) << Errors(rx);
        ChildProcess sender =
            StartTavro(tx, {"in.txt", "/p1", c.rate, "/x"}, {{"TAVRO_COM1", cable.endB}});
        EXPECT_EQ(sender.Wait(120s), 0) << Log(tx) << Errors(tx);
        EXPECT_EQ(receiver.Wait(30s), 0) << Log(rx) << Errors(rx);
        EXPECT_TRUE(ReadWholeFile(rx / "out.txt") == content);
    }
}

// Settings saved at the end of a run, in the copy's own TAVRO_DIR.
std::string SavedSettings(const fs::path& dir) {
    return ReadWholeFile(dir / "vuk.ini");
}

// Linux text files between two copies over the cable: every kind of line
// end, a last line without one, 8-bit and control bytes, lines up to the
// longest a frame carries, an empty file and a long one. Each received file
// holds the sent lines with CR LF ends, byte for byte, and both copies exit
// 0. The names hold blanks and dashes (one after --), and the rate is one
// past the original's 16 bits, stored as it was given.
TEST_F(TransferTest, LinuxTextFilesArriveAsCrLfLines) {
    struct Case {
        const char* name;
        std::string file;
        std::string received;
    };
    std::string lengths;
    for (int n : {0, 253, 254, 1000, 8192, 3}) {
        lengths += std::string(static_cast<size_t>(n), static_cast<char>('a' + n % 26)) + "\n";
    }
    std::string manyLines;
    std::string manyReceived;
    for (int i = 0; i < 100000; ++i) {
        std::string line = "line " + std::to_string(i);
        manyLines += line + "\n";
        manyReceived += line + "\r\n";
    }
    const Case cases[] = {
        {"CR LF", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
        {"LF only", "one\ntwo\n\nfour\n", "one\r\ntwo\r\n\r\nfour\r\n"},
        {"CR only", "one\rtwo\rthree\r", "one\r\ntwo\r\nthree\r\n"},
        {"mixed ends", "a\r\nb\nc\rd\r\n\n", "a\r\nb\r\nc\r\nd\r\n\r\n"},
        {"no final line end", "first\r\nlast", "first\r\nlast\r\n"},
        // NUL bytes of the file are dropped by the sender; every other byte
        // travels as it is.
        {"NUL and 8-bit bytes", std::string("caf\xe9 \x80\xff\x9b[1m\x1b\x7f\r\nA\0B\n", 20),
         "caf\xe9 \x80\xff\x9b[1m\x1b\x7f\r\nAB\r\n"},
        {"lines of 0, 253, 254, 1000 and 8192 bytes", lengths,
         [&] {
             std::string out = lengths;
             for (size_t at = out.find('\n'); at != std::string::npos;
                  at = out.find('\n', at + 2)) {
                 out.insert(at, "\r");
             }
             return out;
         }()},
        {"an empty file", "", ""},
        {"SUB ends the data", "a\r\nb\x1a not sent\r\n", "a\r\nb\r\n"},
        {"100 000 LF lines", manyLines, manyReceived},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cable cable;
        fs::path rx;
        fs::path tx;
        ASSERT_TRUE(StartCase(c.name, "in file-1.txt", c.file, &cable, &rx, &tx));

        ChildProcess receiver = StartTavro(rx, {"/p1r", "/b230400", "/x", "--", "-out file.txt"},
                                           {{"TAVRO_COM1", cable.endA}});
        ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file \"-out file.txt\"", 10s))
            << Log(rx) << Errors(rx);
        // Each answer may take up to 20 s: a receiver held up by a busy
        // machine is slow, not silent.
        ChildProcess sender = StartTavro(tx, {"-p1", "-b230400", "-d20", "-x", "in file-1.txt"},
                                         {{"TAVRO_COM1", cable.endB}});

        // The long file takes as long as the machine needs (a sanitizer
        // build on two busy cores is many times slower): the deadline is on
        // the received bytes standing still, not on the whole transfer.
        auto receivedBytes = [&rx] {
            uint64_t total = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(rx)) {
                std::error_code error;
                uint64_t size = entry.file_size(error);
                total += error ? 0 : size;
            }
            return total;
        };
        EXPECT_EQ(sender.WaitWhileProgressing(receivedBytes, 60s), 0) << Log(tx) << Errors(tx);
        EXPECT_EQ(receiver.Wait(30s), 0) << Log(rx) << Errors(rx);
        EXPECT_NE(Log(tx).find("File \"in file-1.txt\" transmitted."), std::string::npos)
            << Log(tx);
        EXPECT_NE(Log(rx).find("File \"-out file.txt\" received."), std::string::npos) << Log(rx);
        std::string received = ReadWholeFile(rx / "-out file.txt");
        EXPECT_EQ(received.size(), c.received.size());
        EXPECT_TRUE(received == c.received)
            << "first difference at "
            << std::mismatch(received.begin(), received.end(), c.received.begin(), c.received.end())
                       .first -
                   received.begin();
        for (const fs::path& dir : {rx, tx}) {
            EXPECT_NE(SavedSettings(dir).find("Settings=com1:230400,N,8,1"), std::string::npos)
                << SavedSettings(dir);
        }
    }
}

// A real receiver writes every byte of a frame as it came: NUL, 8-bit and
// control bytes, and a line of the most data bytes a frame carries.
TEST_F(TransferTest, ReceiverWritesEveryByteOfAFrame) {
    Pty line(kPortLine);
    ASSERT_TRUE(line.ok());
    fs::path rx = Dir("rx");
    ChildProcess receiver =
        StartTavro(rx, {"out.txt", "/p1r", "/x"}, {{"TAVRO_COM1", line.slavePath()}});
    ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file", 10s)) << Log(rx);
    const std::string lines[] = {std::string("A\0B\0", 4), "\x1b[2J\x9b\xff\x80\x07",
                                 std::string(8192, 'L'), ""};
    std::string expected;
    for (const std::string& data : lines) {
        ASSERT_TRUE(line.Write(FrameOf(data)));
        EXPECT_EQ(line.ReadByte(5s), 0x06) << Log(rx) << Errors(rx);
        expected += data + "\r\n";
    }
    ASSERT_TRUE(line.Write("\x1a\r\x27"));
    EXPECT_EQ(line.ReadByte(5s), 0x06);
    EXPECT_EQ(receiver.Wait(10s), 0) << Log(rx) << Errors(rx);
    EXPECT_TRUE(ReadWholeFile(rx / "out.txt") == expected);
}

TEST_F(TransferTest, AppendGrowsTheExistingFile) {
    Cable cable;
    ASSERT_TRUE(StartCable(&cable));
    fs::path rx = Dir("rx");
    fs::path tx = Dir("tx");
    const std::string before = "kept line 1\r\nkept line 2\r\n";
    const std::string sent = "new line 1\r\n\r\nnew line 3\r\n";
    WriteWholeFile(rx / "out.txt", before);
    WriteWholeFile(tx / "in.txt", sent);

    RunTransfer(cable.endA, cable.endB, "a", rx, tx);

    EXPECT_EQ(ReadWholeFile(rx / "out.txt"), before + sent);
}

TEST_F(TransferTest, OneMegabyteOverPtysJoinedByTheTest) {
    JoinedPtys ptys;
    ASSERT_TRUE(ptys.ok());
    fs::path rx = Dir("rx");
    fs::path tx = Dir("tx");
    const std::string content = TextOfSize(1 << 20, 11);
    WriteWholeFile(tx / "in.txt", content);

    RunTransfer(ptys.portA(), ptys.portB(), "r", rx, tx);

    EXPECT_TRUE(ReadWholeFile(rx / "out.txt") == content);
}

TEST_F(TransferTest, NakingPeerFailsTheTransmitAndXEndsTheRun) {
    ScriptedPeer peer(0x15);
    ASSERT_TRUE(peer.ok());
    fs::path tx = Dir("tx");
    WriteWholeFile(tx / "in.txt", "AB\r\nC\r\n");

    ChildProcess sender =
        StartTavro(tx, {"in.txt", "/p3", "/b19200", "/x"}, {{"TAVRO_COM3", peer.port()}});
    // On the console /x ends the run after a failure too, with its status.
    EXPECT_EQ(sender.Wait(10s), 1) << Log(tx) << Errors(tx);
    EXPECT_NE(Log(tx).find("Error transmitting \"in.txt\"."), std::string::npos) << Log(tx);
    // The refused line was sent three times (the default "Retries").
    EXPECT_EQ(peer.framesSeen(), 3);
    EXPECT_EQ(peer.firstFrame(), std::string("AB\r\x90"));
    EXPECT_NE(Log(tx).find("Communications port closed."), std::string::npos) << Log(tx);
    EXPECT_EQ(Log(tx).find("transmitted"), std::string::npos) << Log(tx);

    // The port and rate of the command line are stored for the next run.
    EXPECT_NE(SavedSettings(tx).find("Settings=com3:19,N,8,1"), std::string::npos)
        << SavedSettings(tx);
    EXPECT_NE(SavedSettings(tx).find("Position="), std::string::npos) << SavedSettings(tx);
}

// Without /x a failed transfer leaves the program open; closing it later
// still tells the failure in the exit status.
TEST_F(TransferTest, WithoutXAFailedTransferLeavesTheProgramOpen) {
    ScriptedPeer peer(0x15);
    ASSERT_TRUE(peer.ok());
    fs::path tx = Dir("tx");
    WriteWholeFile(tx / "in.txt", "AB\r\n");

    ChildProcess sender = StartTavro(tx, {"in.txt", "/p2"}, {{"TAVRO_COM2", peer.port()}});
    ASSERT_TRUE(WaitForText(tx / "stdout.log", "Error transmitting \"in.txt\".", 10s))
        << Log(tx) << Errors(tx);
    // It goes back to waiting for the user instead of ending.
    ASSERT_TRUE(sender.WaitUntilAsleepInPoll(30s)) << Log(tx) << Errors(tx);
    sender.Signal(SIGINT);
    EXPECT_EQ(sender.Wait(10s), 1) << Log(tx) << Errors(tx);
}

// Every way an unattended run fails: its exit status and the reason on
// standard error, with /x on the console front-end and no terminal.
TEST_F(TransferTest, ExitStatusesAndMessagesOfFailures) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        char answer;       // the peer's answer to each frame; 0 none
        int answers;       // frames it answers; -1 all
        const char* file;  // in.txt's content
        bool portMissing;  // COM1 names no device
        int status;
        std::string reason;  // on standard error
    };
    const std::string tooLong = std::string(9000, 'x') + "\r\n";
    const Case cases[] = {
        {"port missing", {"in.txt", "/p1", "/x"}, 0x06, -1, "a\r\n", true, 3, "/nonexistent"},
        {"file to transmit missing",
         {"missing.txt", "/p1", "/x"},
         0x06,
         -1,
         "",
         false,
         4,
         "cannot open missing.txt: No such file or directory"},
        {"file to receive into cannot be made",
         {"nodir/out.txt", "/p1r", "/x"},
         0,
         -1,
         "",
         false,
         4,
         "cannot create nodir/out.txt.part: No such file or directory"},
        {"line refused",
         {"in.txt", "/p1", "/x"},
         0x15,
         -1,
         "a\r\nb\r\n",
         false,
         1,
         "transmitting \"in.txt\" failed at line 1: refused by the receiver (NAK) on every "
         "attempt"},
        {"second line refused",
         {"in.txt", "/p1", "/x"},
         0x06,
         1,
         "a\r\nb\r\n",
         false,
         1,
         "transmitting \"in.txt\" failed at line 2: no answer from the receiver in time"},
        {"no answer",
         {"in.txt", "/p1", "/x"},
         0,
         -1,
         "a\r\n",
         false,
         1,
         "transmitting \"in.txt\" failed at line 1: no answer from the receiver in time"},
        {"stopped by BEL",
         {"in.txt", "/p1", "/x"},
         0x07,
         -1,
         "a\r\n",
         false,
         1,
         "transmitting \"in.txt\" failed at line 1: the receiver stopped the transfer (BEL)"},
        {"end of file unanswered",
         {"in.txt", "/p1", "/x"},
         0x06,
         1,
         "a\r\n",
         false,
         1,
         "transmitting \"in.txt\" failed at the end of the file: no answer from the receiver in "
         "time"},
        {"line too long",
         {"in.txt", "/p1", "/x"},
         0x06,
         -1,
         nullptr,
         false,
         1,
         "transmitting \"in.txt\" failed at line 2: the line is longer than 8192 bytes"},
        {"receiver hears nothing",
         {"out.txt", "/p1r", "/d1", "/x"},
         0,
         -1,
         "",
         false,
         1,
         "receiving \"out.txt\" failed: nothing received for 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(c.answer, c.answers);
        ASSERT_TRUE(peer.ok());
        fs::path dir = Dir(c.name);
        WriteWholeFile(dir / "in.txt", c.file ? std::string(c.file) : "first\r\n" + tooLong);

        ChildProcess copy =
            StartTavro(dir, c.args, {{"TAVRO_COM1", c.portMissing ? "/nonexistent" : peer.port()}});
        EXPECT_EQ(copy.Wait(20s), c.status) << Log(dir) << Errors(dir);
        EXPECT_NE(Errors(dir).find(c.reason), std::string::npos)
            << "stderr: " << Errors(dir) << "\nstdout: " << Log(dir);
    }
}

// Ending the program while a transfer is in progress is an interrupted run.
TEST_F(TransferTest, SignalDuringATransferEndsItAsInterrupted) {
    ScriptedPeer peer(0);
    ASSERT_TRUE(peer.ok());
    fs::path dir = Dir("rx");
    ChildProcess copy = StartTavro(dir, {"out.txt", "/p1r", "/x"}, {{"TAVRO_COM1", peer.port()}});
    ASSERT_TRUE(WaitForText(dir / "stdout.log", "Waiting for file", 10s)) << Log(dir);
    copy.Signal(SIGINT);
    EXPECT_EQ(copy.Wait(10s), 130) << Log(dir) << Errors(dir);
}

TEST_F(TransferTest, SecondCopyCannotOpenAPortInUse) {
    Pty pty(kPortLine);
    ASSERT_TRUE(pty.ok());
    fs::path first = Dir("first");
    fs::path second = Dir("second");

    ChildProcess holder = StartTavro(first, {"/p1c"}, {{"TAVRO_COM1", pty.slavePath()}});
    ASSERT_TRUE(WaitForText(first / "stdout.log", "Communications port opened", 10s))
        << Log(first) << Errors(first);
    ChildProcess other = StartTavro(second, {"/p1c"}, {{"TAVRO_COM1", pty.slavePath()}});
    ASSERT_TRUE(WaitForText(second / "stdout.log", "Error opening communications port.", 10s))
        << Log(second) << Errors(second);
    EXPECT_NE(Errors(second).find(pty.slavePath()), std::string::npos)
        << "stderr: " << Errors(second);

    holder.Signal(SIGINT);
    EXPECT_EQ(holder.Wait(10s), 0);
    // The port could not be opened: the copy says so in its exit status.
    other.Signal(SIGINT);
    EXPECT_EQ(other.Wait(10s), 3);
    EXPECT_NE(Log(first).find("Communications port closed."), std::string::npos);
    EXPECT_EQ(Log(second).find("Communications port closed."), std::string::npos);
}

TEST_F(TransferTest, CutCableEndsTheTransferAndLeavesTheProgramIdle) {
    Cable cable;
    ASSERT_TRUE(StartCable(&cable));
    fs::path rx = Dir("rx");
    fs::path tx = Dir("tx");
    WriteWholeFile(tx / "in.txt", TextOfSize(8 << 20, 3));

    // Without /x: after the failure both stay open, and idle.
    ChildProcess receiver =
        StartTavro(rx, {"out.txt", "/p1r", "/d2"}, {{"TAVRO_COM1", cable.endA}});
    ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file", 10s)) << Log(rx);
    ChildProcess sender = StartTavro(tx, {"in.txt", "/p1"}, {{"TAVRO_COM1", cable.endB}});

    // Cut the cable once part of the file has arrived.
    auto deadline = Clock::now() + 60s;
    while (FileSize(rx / "out.txt.part") < 20000 && Clock::now() < deadline && sender.Running()) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(sender.Running()) << "the transfer ended before the cable was cut";
    cable.process.Kill();

    EXPECT_TRUE(WaitForText(tx / "stdout.log", "Error transmitting \"in.txt\".", 10s)) << Log(tx);
    EXPECT_TRUE(WaitForText(rx / "stdout.log", "Error receiving \"out.txt\".", 10s)) << Log(rx);
    EXPECT_NE(Log(tx).find("CE_"), std::string::npos) << Log(tx);
    EXPECT_NE(Log(rx).find("CE_"), std::string::npos) << Log(rx);
    // The lines that came are kept in the partial file, under the name the
    // error names; no out.txt was made.
    EXPECT_TRUE(WaitForText(rx / "stdout.log", "kept in \"out.txt.part\"", 10s)) << Log(rx);
    EXPECT_LT(FileSize(rx / "out.txt.part"), FileSize(tx / "in.txt"));
    EXPECT_FALSE(fs::exists(rx / "out.txt"));

    // Both stay open (the transfers failed) and idle.
    ASSERT_TRUE(sender.Running());
    ASSERT_TRUE(receiver.Running());
    double txBefore = sender.CpuSeconds();
    double rxBefore = receiver.CpuSeconds();
    auto start = Clock::now();
    std::this_thread::sleep_for(1s);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT((sender.CpuSeconds() - txBefore) / seconds, 0.2);
    EXPECT_LT((receiver.CpuSeconds() - rxBefore) / seconds, 0.2);

    for (ChildProcess* c : {&sender, &receiver}) {
        c->Signal(SIGINT);
        EXPECT_EQ(c->Wait(10s), 1);
    }
}

// A port that hangs up (here the cable unplugs one side after a byte count)
// ends the transfer on that side at once, long before its timeout, naming
// the device; the port is closed. The other side fails by its own timeout.
TEST_F(TransferTest, HungUpPortEndsTheTransferAtOnceOnThatSide) {
    for (bool receiverSide : {true, false}) {
        SCOPED_TRACE(receiverSide ? "receiver unplugged" : "sender unplugged");
        std::string name = receiverSide ? "rx-side" : "tx-side";
        Cable cable;
        fs::path rx;
        fs::path tx;
        ASSERT_TRUE(StartCase(name, "in.txt", TextOfSize(200000, 7), &cable, &rx, &tx));
        // Restart the cable with the cut: StartCase's cable has none.
        cable.process.Kill();
        ASSERT_TRUE(StartCable(
            &cable, {"--hangup-after", "20000", "--hangup-side", receiverSide ? "a" : "b"}));
        // The unplugged side waits 300 s (silence or answer): ending sooner
        // is the hang-up's doing. The other side gives up after 2 s.
        std::string rxWait = receiverSide ? "/d300" : "/d2";
        std::string txWait = receiverSide ? "/d2" : "/d300";
        ChildProcess receiver =
            StartTavro(rx, {"out.txt", "/p1r", rxWait, "/x"}, {{"TAVRO_COM1", cable.endA}});
        ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file", 10s)) << Log(rx);
        ChildProcess sender =
            StartTavro(tx, {"in.txt", "/p1", txWait, "/x"}, {{"TAVRO_COM1", cable.endB}});

        ChildProcess& unplugged = receiverSide ? receiver : sender;
        fs::path dir = receiverSide ? rx : tx;
        std::string device = "COM1 (" + (receiverSide ? cable.endA : cable.endB) + ") hung up";
        EXPECT_EQ(unplugged.Wait(60s), 1) << Log(dir) << Errors(dir);
        EXPECT_NE(Errors(dir).find(device), std::string::npos) << Errors(dir);
        std::string log = Log(dir);
        size_t said = log.find(" --- " + device + ". ---");
        EXPECT_NE(said, std::string::npos) << log;
        EXPECT_NE(log.find("Communications port closed.", said), std::string::npos) << log;
        ChildProcess& other = receiverSide ? sender : receiver;
        EXPECT_EQ(other.Wait(60s), 1);
        EXPECT_FALSE(fs::exists(rx / "out.txt"));
    }
}

// ---- The received file is never damaged -------------------------------------

// A second receiver that cannot have the port touches no file: neither the
// good copy already there nor the first receiver's lines. The first one
// then completes as usual.
TEST_F(TransferTest, ReceiverRefusedThePortTouchesNoFile) {
    Cable cable;
    ASSERT_TRUE(StartCable(&cable));
    fs::path rx = Dir("rx");
    fs::path tx = Dir("tx");
    const std::string good = TextOfSize(200000, 5);
    const std::string sent = TextOfSize(50000, 6);
    WriteWholeFile(rx / "out.txt", good);
    WriteWholeFile(tx / "in.txt", sent);

    ChildProcess first = StartTavro(rx, {"out.txt", "/p1r", "/x"}, {{"TAVRO_COM1", cable.endA}});
    ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file \"out.txt\"", 10s)) << Log(rx);
    fs::path second = Dir("second");
    ChildProcess refused =
        StartTavroIn(rx, second, {"out.txt", "/p1r", "/x"}, {{"TAVRO_COM1", cable.endA}});
    ASSERT_TRUE(WaitForText(second / "stdout.log", "Error opening communications port.", 10s))
        << Log(second);
    refused.Signal(SIGINT);
    EXPECT_EQ(refused.Wait(10s), 3) << Log(second) << Errors(second);
    EXPECT_TRUE(ReadWholeFile(rx / "out.txt") == good) << "the refused copy changed the target";
    EXPECT_EQ(FileSize(rx / "out.txt.part"), 0u);

    ChildProcess sender = StartTavro(tx, {"in.txt", "/p1", "/x"}, {{"TAVRO_COM1", cable.endB}});
    EXPECT_EQ(sender.Wait(60s), 0) << Log(tx) << Errors(tx);
    EXPECT_EQ(first.Wait(30s), 0) << Log(rx) << Errors(rx);
    EXPECT_TRUE(ReadWholeFile(rx / "out.txt") == sent);
    EXPECT_FALSE(fs::exists(rx / "out.txt.part"));
}

// Two receivers on two lines into one target: the second is refused with a
// message and the first one's file arrives whole.
TEST_F(TransferTest, SecondReceiverIntoOneTargetIsRefused) {
    Cable cable;
    ASSERT_TRUE(StartCable(&cable));
    Pty otherLine;
    ASSERT_TRUE(otherLine.ok());
    fs::path rx = Dir("rx");
    fs::path tx = Dir("tx");
    fs::path second = Dir("second");
    const std::string sent = TextOfSize(50000, 8);
    WriteWholeFile(tx / "in.txt", sent);
    ChildProcess first = StartTavro(rx, {"out.txt", "/p1r", "/x"}, {{"TAVRO_COM1", cable.endA}});
    ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file \"out.txt\"", 10s)) << Log(rx);
    ChildProcess refused = StartTavroIn(rx, second, {"out.txt", "/p1r", "/x"},
                                        {{"TAVRO_COM1", otherLine.slavePath()}});
    ASSERT_TRUE(WaitForText(second / "stderr.log", "out.txt.part is locked", 10s))
        << Log(second) << Errors(second);
    refused.Signal(SIGINT);
    EXPECT_EQ(refused.Wait(10s), 4) << Log(second) << Errors(second);
    EXPECT_EQ(Log(second).find("Waiting for file"), std::string::npos) << Log(second);

    ChildProcess sender = StartTavro(tx, {"in.txt", "/p1", "/x"}, {{"TAVRO_COM1", cable.endB}});
    EXPECT_EQ(sender.Wait(60s), 0) << Log(tx) << Errors(tx);
    EXPECT_EQ(first.Wait(30s), 0) << Log(rx) << Errors(rx);
    EXPECT_TRUE(ReadWholeFile(rx / "out.txt") == sent);
}

// A receive that fails part way leaves the target as it was and its lines
// in the partial file; a retried append then adds the file once.
TEST_F(TransferTest, FailedReceiveLeavesTheTargetAndARetriedAppendAddsTheFileOnce) {
    for (const char* option : {"r", "a"}) {
        SCOPED_TRACE(option);
        fs::path rx = Dir(std::string("rx-") + option);
        fs::path tx = Dir(std::string("tx-") + option);
        const std::string before = "kept line 1\r\nkept line 2\r\n";
        const std::string sent = TextOfSize(60000, 9);
        WriteWholeFile(rx / "out.txt", before);
        WriteWholeFile(tx / "in.txt", sent);

        // The cable comes apart after about a third of the file.
        Cable cut;
        ASSERT_TRUE(StartCable(&cut, {"--hangup-after", "20000"}));
        ChildProcess receiver =
            StartTavro(rx, {"out.txt", std::string("/p1d2x") + option}, {{"TAVRO_COM1", cut.endA}});
        ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file", 10s)) << Log(rx);
        ChildProcess sender = StartTavro(tx, {"in.txt", "/p1x"}, {{"TAVRO_COM1", cut.endB}});
        ASSERT_TRUE(WaitForText(rx / "stdout.log", "kept in \"out.txt.part\"", 30s))
            << Log(rx) << Errors(rx);
        EXPECT_TRUE(ReadWholeFile(rx / "out.txt") == before);
        size_t kept = FileSize(rx / "out.txt.part");
        EXPECT_GT(kept, 0u);
        EXPECT_LT(kept, sent.size());
        receiver.Signal(SIGINT);
        sender.Signal(SIGINT);
        EXPECT_NE(receiver.Wait(10s), 0);
        sender.Wait(10s);
        cut.process.Kill();
        EXPECT_TRUE(ReadWholeFile(rx / "out.txt") == before);

        // The retry's logs start empty, so its start is not read from the
        // first attempt's.
        fs::remove(rx / "stdout.log");
        fs::remove(tx / "stdout.log");
        Cable cable;
        ASSERT_TRUE(StartCable(&cable));
        RunTransfer(cable.endA, cable.endB, option, rx, tx);
        const std::string expected = std::string(option) == "a" ? before + sent : sent;
        EXPECT_TRUE(ReadWholeFile(rx / "out.txt") == expected);
        EXPECT_FALSE(fs::exists(rx / "out.txt.part"));
    }
}

// Only a regular file is sent: anything else is refused at once, with its
// name and what it is, before a byte goes out, and the open never waits (a
// FIFO without a writer, a device that never ends).
TEST_F(TransferTest, SourcesThatAreNotFilesAreRefusedBeforeAnythingIsSent) {
    fs::path tx = Dir("tx");
    ASSERT_EQ(mkfifo((tx / "fifo").c_str(), 0600), 0);
    fs::create_directory(tx / "adir");
    const struct {
        const char* name;
        std::string source;
        std::string reason;
    } cases[] = {
        {"a FIFO", "fifo", "cannot open fifo: it is a FIFO (named pipe), not a regular file"},
        {"a directory", "adir", "cannot open adir: it is a directory, not a regular file"},
        {"a device", "/dev/zero",
         "cannot open /dev/zero: it is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(0x06);
        ASSERT_TRUE(peer.ok());
        fs::remove(tx / "stdout.log");
        fs::remove(tx / "stderr.log");
        ChildProcess sender = StartTavro(tx, {c.source, "/p1x"}, {{"TAVRO_COM1", peer.port()}});
        EXPECT_EQ(sender.Wait(10s), 4) << Log(tx) << Errors(tx);
        EXPECT_NE(Errors(tx).find(c.reason), std::string::npos) << Errors(tx);
        EXPECT_EQ(peer.framesSeen(), 0);
    }
}

// A settings file that cannot be read (here a FIFO, which would block an
// open that waits): the program says so, runs on the defaults, and leaves
// the file alone at the end.
TEST_F(TransferTest, UnreadableSettingsFileIsNamedAndLeftAlone) {
    ScriptedPeer peer(0x06);
    ASSERT_TRUE(peer.ok());
    fs::path dir = Dir("copy");
    ASSERT_EQ(mkfifo((dir / "vuk.ini").c_str(), 0600), 0);
    ChildProcess copy = StartTavro(dir, {"/p1c"}, {{"TAVRO_COM1", peer.port()}});
    ASSERT_TRUE(WaitForText(dir / "stdout.log", "Communications port opened", 10s))
        << Log(dir) << Errors(dir);
    copy.Signal(SIGINT);
    EXPECT_EQ(copy.Wait(10s), 0) << Errors(dir);
    EXPECT_NE(Errors(dir).find("settings file " + (dir / "vuk.ini").string() +
                               " cannot be read (it is a FIFO (named pipe)); using the defaults"),
              std::string::npos)
        << Errors(dir);
    struct stat st {};
    ASSERT_EQ(lstat((dir / "vuk.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
