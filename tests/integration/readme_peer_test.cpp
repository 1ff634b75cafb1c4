// A peer written from the README's section "The line protocol" alone, and
// nothing else: it receives a file from a real tavro and sends one to it over
// a pseudo-terminal. If the README and the program ever disagree, these
// tests fail.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/integration/processes.h"
#include "tests/support/child_process.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// ---- The peer, from the README ----------------------------------------------------

constexpr char kCr = 0x0D;
constexpr int kAck = 0x06;
constexpr int kNak = 0x15;
constexpr int kBel = 0x07;
constexpr char kSub = 0x1A;

// "the sum of the data bytes and of the 0D, modulo 256"
uint8_t Checksum(const std::string& data) {
    unsigned sum = static_cast<uint8_t>(kCr);
    for (char c : data) {
        sum += static_cast<uint8_t>(c);
    }
    return static_cast<uint8_t>(sum);
}

// data, 0D, sum
std::string Frame(const std::string& data) {
    return data + kCr + static_cast<char>(Checksum(data));
}

struct ReceivedFrame {
    std::string data;
    uint8_t sum = 0;
    bool Good() const { return sum == Checksum(data); }
    bool EndOfFile() const { return !data.empty() && data[0] == kSub; }
};

// "While no frame has begun, 00 is dropped and any other byte begins one;
// every following byte is added to the frame up to and including the 0D;
// the byte after the 0D is the checksum." Nothing when the line is silent
// for `silence`.
std::optional<ReceivedFrame> ReadFrame(Pty& line, std::chrono::milliseconds silence) {
    ReceivedFrame frame;
    bool begun = false;
    for (;;) {
        int byte = line.ReadByte(silence);
        if (byte < 0) {
            return std::nullopt;
        }
        if (!begun && byte == 0x00) {
            continue;
        }
        begun = true;
        if (byte == kCr) {
            int sum = line.ReadByte(silence);
            if (sum < 0) {
                return std::nullopt;
            }
            frame.sum = static_cast<uint8_t>(sum);
            return frame;
        }
        frame.data += static_cast<char>(byte);
    }
}

// ---- The real tavro -----------------------------------------------------------------

// One tavro with `port` as COM1, console front-end, working and settings
// directory `dir` (its standard output and error there as logs).
ChildProcess StartTavro(const TempDir& dir, const std::string& port,
                        const std::vector<std::string>& arguments) {
    return StartConsoleTavro(dir.path(), dir.path(), arguments, {{"TAVRO_COM1", port}});
}

// A failed transfer leaves the program running; closing it reports the
// failure in the exit status.
int CloseAfterFailure(ChildProcess& tavro) {
    int code = tavro.Wait(500ms);
    if (code == -1) {
        tavro.Signal(SIGINT);
        code = tavro.Wait(10s);
    }
    return code;
}

// One tavro on the slave side of a pty as COM1.
class PeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(line.ok());
    }

    void Start(const std::vector<std::string>& arguments) {
        tavro = StartTavro(dir, line.slavePath(), arguments);
        ASSERT_TRUE(tavro.started());
    }

    bool LogSays(const std::string& text, std::chrono::milliseconds timeout = 10s) {
        return WaitForText(dir / "stdout.log", text, timeout);
    }

    std::string Log() {
        return ReadWholeFile(dir / "stdout.log") + ReadWholeFile(dir / "stderr.log");
    }

    void Answer(int byte) {
        std::string b(1, static_cast<char>(byte));
        ASSERT_TRUE(line.Write(b));
    }

    TempDir dir{"tavro-peer"};
    Pty line{kPortLine};
    ChildProcess tavro;
};

// Lines whose frames test the README's rules: an empty line, checksums that
// equal 0D, 00 and ACK (06), the longest line.
const std::vector<std::string> kLines = {
    "AB",
    "C",
    "",
    "AA~" /* sum 0D */,
    "yz" /* sum 00 */,
    "PPY" /* sum 06 */,
    std::string(253, 'x'),
    "last line",
};

std::string CrLfText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\r\n";
    }
    return text;
}

TEST_F(PeerTest, FramesMatchTheReadmeExampleAndTheTableSums) {
    // The README's worked example, and the special sums the lines above use.
    EXPECT_EQ(Frame("AB"), std::string("\x41\x42\x0D\x90", 4));
    EXPECT_EQ(Frame("C"), std::string("\x43\x0D\x50", 3));
    EXPECT_EQ(Frame(std::string(1, kSub)), std::string("\x1A\x0D\x27", 3));
    EXPECT_EQ(Checksum("AA~"), 0x0D);
    EXPECT_EQ(Checksum("yz"), 0x00);
    EXPECT_EQ(Checksum("PPY"), 0x06);
}

TEST_F(PeerTest, ReceivesAFileFromTavro) {
    WriteWholeFile(dir / "notes.txt", CrLfText(kLines));
    Start({"notes.txt", "/p1", "/x"});

    std::vector<std::string> received;
    bool ended = false;
    while (!ended) {
        std::optional<ReceivedFrame> frame = ReadFrame(line, 10s);
        ASSERT_TRUE(frame.has_value()) << "silence after " << received.size() << " lines\n"
                                       << Log();
        ASSERT_TRUE(frame->Good()) << "bad sum on line " << received.size();
        Answer(kAck);
        if (frame->EndOfFile()) {
            EXPECT_EQ(frame->data, std::string(1, kSub)) << "the end-of-file frame is 1A 0D 27";
            ended = true;
        } else {
            received.push_back(frame->data);
        }
    }
    EXPECT_EQ(received, kLines);
    EXPECT_EQ(tavro.Wait(10s), 0) << Log();
    EXPECT_NE(Log().find("transmitted"), std::string::npos) << Log();
}

TEST_F(PeerTest, SendsAFileToTavro) {
    Start({"received.txt", "/p1r", "/x"});
    // "the receiver must be waiting before the first frame"
    ASSERT_TRUE(LogSays("Waiting for file")) << Log();

    // NUL bytes before a frame are dropped by the receiver.
    ASSERT_TRUE(line.Write(std::string(3, '\0')));
    for (size_t i = 0; i < kLines.size(); ++i) {
        if (i == 1) {
            // A damaged frame is refused with NAK and dropped; sent again, it
            // is taken.
            std::string damaged = Frame(kLines[i]);
            damaged.back() = static_cast<char>(damaged.back() + 1);
            ASSERT_TRUE(line.Write(damaged));
            ASSERT_EQ(line.ReadByte(5s), kNak) << Log();
        }
        ASSERT_TRUE(line.Write(Frame(kLines[i])));
        ASSERT_EQ(line.ReadByte(5s), kAck) << "line " << i << "\n" << Log();
    }
    ASSERT_TRUE(line.Write(Frame(std::string(1, kSub))));
    ASSERT_EQ(line.ReadByte(5s), kAck) << Log();

    EXPECT_EQ(tavro.Wait(10s), 0) << Log();
    EXPECT_EQ(ReadWholeFile(dir / "received.txt"), CrLfText(kLines));
    EXPECT_NE(Log().find("received"), std::string::npos) << Log();
}

// The sender's answers: NAK sends the frame again, up to Retries attempts in
// all (3 by default); BEL ends the transmit at once; other bytes are
// ignored while it waits.
TEST_F(PeerTest, SenderRetriesOnNakGivesUpOnBelAndIgnoresOtherBytes) {
    const std::string ack(1, static_cast<char>(kAck));
    const std::string nak(1, static_cast<char>(kNak));
    const std::string bel(1, static_cast<char>(kBel));
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // one per frame; the last one repeats
        bool fails;
        int frames;  // frames the peer sees
    };
    const Case cases[] = {
        {"NAK every time", {nak}, true, 3},
        {"NAK once, then ACK", {nak, ack}, false, 4},  // one, one again, two, end
        {"BEL", {bel}, true, 1},
        {"noise, then ACK", {"x\x01" + ack}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty peerLine(kPortLine);
        TempDir runDir{"tavro-peer-case"};
        ASSERT_TRUE(peerLine.ok());
        WriteWholeFile(runDir / "notes.txt", CrLfText({"one", "two"}));
        ChildProcess run =
            StartTavro(runDir, peerLine.slavePath(), {"notes.txt", "/p1", "/d10", "/x"});
        auto started = Clock::now();
        int frames = 0;
        for (;;) {
            std::optional<ReceivedFrame> frame = ReadFrame(peerLine, frames == 0 ? 5s : 1500ms);
            if (!frame) {
                break;
            }
            size_t index = std::min(static_cast<size_t>(frames), c.answers.size() - 1);
            ++frames;
            ASSERT_TRUE(peerLine.Write(c.answers[index]));
            if (frame->EndOfFile()) {
                break;
            }
        }
        EXPECT_EQ(frames, c.frames);
        if (c.fails) {
            EXPECT_TRUE(WaitForText(runDir / "stdout.log", "Error transmitting", 5s))
                << ReadWholeFile(runDir / "stdout.log");
            // The timeout was 10 s: "at once" is well before it.
            EXPECT_LT(Clock::now() - started, 8s);
            EXPECT_EQ(CloseAfterFailure(run), 1);
        } else {
            EXPECT_EQ(run.Wait(10s), 0) << ReadWholeFile(runDir / "stdout.log");
        }
    }
}

TEST_F(PeerTest, SenderGivesUpWhenNoAnswerComesWithinTheTimeout) {
    WriteWholeFile(dir / "notes.txt", CrLfText({"one"}));
    Start({"notes.txt", "/p1", "/d2", "/x"});
    std::optional<ReceivedFrame> frame = ReadFrame(line, 10s);
    ASSERT_TRUE(frame.has_value()) << Log();
    auto sent = Clock::now();
    ASSERT_TRUE(LogSays("Error transmitting")) << Log();
    EXPECT_GE(Clock::now() - sent, 1900ms) << "gave up before its 2 s timeout";
    EXPECT_EQ(CloseAfterFailure(tavro), 1);
}

TEST_F(PeerTest, ReceiverGivesUpAfterSilenceLongerThanTheTimeout) {
    Start({"received.txt", "/p1r", "/d2", "/x"});
    ASSERT_TRUE(LogSays("Waiting for file")) << Log();
    auto waiting = Clock::now();
    ASSERT_TRUE(LogSays("Error receiving")) << Log();
    EXPECT_GE(Clock::now() - waiting, 1900ms) << "gave up before its 2 s of silence";
    EXPECT_EQ(CloseAfterFailure(tavro), 1);
}

}  // namespace
