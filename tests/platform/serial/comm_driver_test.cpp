// The serial driver on real pseudo-terminals: the test holds the master, the
// driver opens the slave as "com1" (TAVRO_COM1).
//
// Linux's pty driver forces 8 data bits and no parity on every tcsetattr,
// so data bits and parity are checked on the termios record the driver
// builds (comm_termios_test.cpp); here only what a pty keeps is read back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/clock_api.h"
#include "platform/api/comm_api.h"
#include "platform/base/event_wait.h"
#include "platform/frontend/frontend.h"
#include "platform/serial/comm_kernel_termios.h"
#include "platform/serial/comm_lock.h"
#include "platform/serial/comm_port.h"
#include "platform/serial/comm_ports.h"
#include "platform/testing/platform_testing.h"
#include "platform/testing/serial_testing.h"
#include "tests/fakes/driven_clock.h"
#include "tests/platform/serial/program_dcb.h"
#include "tests/support/child_process.h"
#include "tests/support/pipe.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace {

constexpr BYTE ACK = 0x06;

struct Diagnostics : platform::FrontEnd {
    std::vector<std::string> texts;
    void Diagnostic(const char* text) override { texts.push_back(text); }
};

std::string AllByteValues(size_t length) {
    std::string s(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return s;
}

std::string FillTheLine(int16_t id, size_t* queued);

class CommDriver : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ok());
        master_ = pty_.master();
        slave_ = pty_.slavePath();
        ASSERT_TRUE(temp_.ok());
        dir_ = temp_.path();
        setenv("TAVRO_DIR", dir_.c_str(), 1);
        setenv("TAVRO_COM1", slave_.c_str(), 1);
        for (const char* v : {"TAVRO_COM2", "TAVRO_COM3", "TAVRO_COM4"}) {
            unsetenv(v);
        }
        platform::SetFrontEnd(&diagnostics_);
    }

    void TearDown() override {
        for (int16_t id = 0; id < 4; ++id) {
            CloseComm(id);
        }
        platform::SetFrontEnd(nullptr);
        unsetenv("TAVRO_DIR");
    }

    int16_t OpenAndSet() {
        int16_t id = OpenComm("com1", 1024, 256);
        EXPECT_EQ(id, 0) << platform::CommLastOpenError();
        DCB d = ProgramDcb(0);
        EXPECT_EQ(SetCommState(&d), 0);
        return id;
    }

    // Opens the port and, with the clock's waits advancing it, fills the
    // line: the driver holds bytes the far end does not take.
    int16_t OpenAStuckLine(DrivenClock* clock) {
        clock->SetWaitsAdvance(true);
        int16_t id = OpenAndSet();
        size_t queued = 0;
        FillTheLine(id, &queued);
        EXPECT_GT(queued, 0u);
        return id;
    }

    // Reads from the master until `length` bytes came or two seconds passed.
    std::string ReadMaster(size_t length) {
        return ReadLength(master_, length, std::chrono::seconds(2));
    }

    void WriteMaster(const std::string& bytes) { ASSERT_TRUE(pty_.Write(bytes)); }

    // ReadComm until `length` bytes came or five seconds passed.
    std::string ReadPort(int16_t id, size_t length, int16_t chunk = 300) {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (got.size() < length && std::chrono::steady_clock::now() < deadline) {
            char buffer[2048];
            int16_t n = ReadComm(id, buffer, chunk);
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
            }
            EXPECT_GE(n, 0) << "line error on a pty";
        }
        return got;
    }

    Pty pty_{{.nonBlocking = true}};
    TempDir temp_{"tavro-comm"};
    int master_ = -1;
    std::string slave_;
    std::string dir_;
    Diagnostics diagnostics_;
};

TEST_F(CommDriver, OpenGivesThePortNumber) {
    for (int port = 1; port <= 4; ++port) {
        std::string var = "TAVRO_COM" + std::to_string(port);
        std::string name = (port % 2 ? "com" : "COM") + std::to_string(port);
        SCOPED_TRACE(name);
        setenv(var.c_str(), slave_.c_str(), 1);
        int16_t id = OpenComm(name.c_str(), 1024, 256);
        EXPECT_EQ(id, port - 1) << platform::CommLastOpenError();
        EXPECT_STREQ(platform::CommLastOpenError(), "");
        EXPECT_EQ(CloseComm(id), 0);
    }
}

TEST_F(CommDriver, NamesOtherThanCom1ToCom4AreRefused) {
    for (const char* name : {"com0", "com5", "com11", "lpt1", "com", "", "com1:"}) {
        SCOPED_TRACE(std::string("name \"") + name + "\"");
        EXPECT_EQ(OpenComm(name, 1024, 256), IE_BADID);
        EXPECT_STRNE(platform::CommLastOpenError(), "");
    }
    EXPECT_EQ(OpenComm(nullptr, 1024, 256), IE_BADID);
}

TEST_F(CommDriver, BytesPassBothWaysUnchanged) {
    int16_t id = OpenAndSet();
    // Every byte value, 0xFF included (marked input doubles it on the way),
    // read through the receive ring (a buffer smaller than it) and straight
    // into the caller's buffer (one as large as the ring, or larger).
    for (size_t bufferSize : {700, 1024, 4000}) {
        SCOPED_TRACE("buffer of " + std::to_string(bufferSize));
        std::string in = AllByteValues(64 * 1024);
        std::string got;
        size_t sent = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < in.size() && std::chrono::steady_clock::now() < deadline) {
            if (sent < in.size()) {
                ssize_t n =
                    write(master_, in.data() + sent, std::min<size_t>(in.size() - sent, 4096));
                if (n > 0) {
                    sent += static_cast<size_t>(n);
                }
            }
            char buffer[4000];
            int16_t n = ReadComm(id, buffer, static_cast<int16_t>(bufferSize));
            ASSERT_GE(n, 0);
            got.append(buffer, static_cast<size_t>(n));
        }
        EXPECT_EQ(got.size(), in.size());
        EXPECT_TRUE(got == in) << "received bytes differ";
    }

    // One byte at a time, as the program reads.
    WriteMaster(std::string("\x41\x42\x0D\x90", 4));
    EXPECT_EQ(ReadPort(id, 4, 1), std::string("\x41\x42\x0D\x90", 4));

    std::string out = AllByteValues(256);
    EXPECT_EQ(WriteComm(id, out.data(), static_cast<int16_t>(out.size())), 256);
    EXPECT_TRUE(ReadMaster(256) == out);
    EXPECT_EQ(GetCommError(id, nullptr), 0);
}

TEST_F(CommDriver, EmptyReadReturnsZeroAtOnce) {
    int16_t id = OpenAndSet();
    char b;
    EXPECT_EQ(ReadComm(id, &b, 1), 0);
    EXPECT_EQ(GetCommError(id, nullptr), 0);
}

TEST_F(CommDriver, TransmitQueueHoldsWhatTheKernelCannotTake) {
    int16_t id = OpenAndSet();
    // Fill the pty until the kernel refuses; the driver then queues.
    std::string frame = AllByteValues(200);
    std::string accepted;
    int16_t n = 0;
    for (int i = 0; i < 2000; ++i) {
        n = WriteComm(id, frame.data(), static_cast<int16_t>(frame.size()));
        ASSERT_GE(n, 0);
        accepted.append(frame, 0, static_cast<size_t>(n));
        if (n < static_cast<int16_t>(frame.size())) {
            break;
        }
    }
    ASSERT_LT(n, static_cast<int16_t>(frame.size())) << "the kernel never filled";
    COMSTAT stat{};
    EXPECT_EQ(GetCommError(id, &stat) & CE_TXFULL, CE_TXFULL);
    EXPECT_GT(stat.cbOutQue, 0u);
    EXPECT_LE(stat.cbOutQue, 256u);

    // As the far end reads, the queue goes out on its own (idle waits).
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < accepted.size() && std::chrono::steady_clock::now() < deadline) {
        char buffer[4096];
        ssize_t r = read(master_, buffer, sizeof buffer);
        if (r > 0) {
            got.append(buffer, static_cast<size_t>(r));
        }
        char b;
        ReadComm(id, &b, 1);
    }
    EXPECT_EQ(got.size(), accepted.size());
    EXPECT_TRUE(got == accepted);
    EXPECT_EQ(GetCommError(id, &stat), 0);
    EXPECT_EQ(stat.cbOutQue, 0u);
}

TEST_F(CommDriver, FlushTransmitDiscardsOnlyWhatTheDriverHolds) {
    int16_t id = OpenAndSet();
    std::string frame = AllByteValues(200);
    std::string accepted;
    COMSTAT stat{};
    // Fill the kernel and the driver's queue. The kernel may find room
    // again (and take the queue) before we look, so fill until it stays.
    for (int round = 0; round < 20 && stat.cbOutQue == 0; ++round) {
        for (int i = 0; i < 2000; ++i) {
            int16_t n = WriteComm(id, frame.data(), static_cast<int16_t>(frame.size()));
            accepted.append(frame, 0, static_cast<size_t>(std::max<int16_t>(n, 0)));
            if (n < static_cast<int16_t>(frame.size())) {
                break;
            }
        }
        GetCommError(id, &stat);
    }
    size_t queued = stat.cbOutQue;
    ASSERT_GT(queued, 0u);
    EXPECT_EQ(FlushComm(id, 0), 0);
    GetCommError(id, &stat);
    EXPECT_EQ(stat.cbOutQue, 0u);
    // Everything the kernel had stays sent: all but the driver's queue.
    std::string got = ReadMaster(accepted.size());
    EXPECT_EQ(got.size(), accepted.size() - queued);
    EXPECT_TRUE(got == accepted.substr(0, accepted.size() - queued));
}

// Fills the kernel and then the driver's transmit ring; a line whose far
// end does not read. The pty may find room again shortly after a write (its
// buffer work runs a moment later), so the filling is repeated until the
// kernel stays full. Returns what the port accepted; *queued is what the
// driver holds of it.
std::string FillTheLine(int16_t id, size_t* queued) {
    std::string frame = AllByteValues(200);
    std::string accepted;
    COMSTAT stat{};
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 2000; ++i) {
            int16_t n = WriteComm(id, frame.data(), static_cast<int16_t>(frame.size()));
            accepted.append(frame, 0, static_cast<size_t>(std::max<int16_t>(n, 0)));
            if (n < static_cast<int16_t>(frame.size())) {
                break;
            }
        }
        struct timespec settle = {0, 20 * 1000 * 1000};
        nanosleep(&settle, nullptr);
    }
    GetCommError(id, &stat);
    *queued = stat.cbOutQue;
    return accepted;
}

// Runs `call` on the driven clock, whose waits advance it: a call held by a
// stalled line gives up at the record's CTS timeout of 1000 ms, not before
// and not long after.
template <typename Call>
void ExpectItEndsAtTheCtsTimeout(const DrivenClock& clock, Call call) {
    DWORD before = clock.Ticks();
    call();
    DWORD waited = clock.Ticks() - before;
    EXPECT_GE(waited, 1000u);
    EXPECT_LT(waited, 1100u);
}

TEST_F(CommDriver, CtsTimeoutIsReportedOnceWhenTheQueueStallsThatLong) {
    DrivenClock clock;
    int16_t id = OpenAndSet();  // CTS flow, 1000 ms timeout
    size_t queued = 0;
    FillTheLine(id, &queued);
    ASSERT_GT(queued, 0u);
    GetCommError(id, nullptr);

    clock.Advance(1000);
    EXPECT_EQ(GetCommError(id, nullptr) & CE_CTSTO, 0) << "not longer than the timeout yet";
    clock.Advance(1);
    EXPECT_EQ(GetCommError(id, nullptr) & CE_CTSTO, CE_CTSTO);
    clock.Advance(5000);
    EXPECT_EQ(GetCommError(id, nullptr) & CE_CTSTO, 0) << "one stall, one report";
}

TEST_F(CommDriver, TransmitCommCharGivesUpAtTheCtsTimeoutOfThePlatformClock) {
    DrivenClock clock;
    int16_t id = OpenAStuckLine(&clock);
    GetCommError(id, nullptr);

    ExpectItEndsAtTheCtsTimeout(
        clock, [&] { EXPECT_EQ(TransmitCommChar(id, static_cast<char>(ACK)), -1); });
    EXPECT_EQ(GetCommError(id, nullptr) & CE_CTSTO, CE_CTSTO);
}

TEST_F(CommDriver, TransmitCommCharWaitsForRoomAndGoesAheadOfTheQueue) {
    DrivenClock clock;  // stands still: only room on the line ends the wait
    int16_t id = OpenAndSet();
    size_t queued = 0;
    std::string accepted = FillTheLine(id, &queued);
    ASSERT_GT(queued, 0u);

    std::string got;
    std::thread reader([&] {
        struct timespec pause = {0, 30 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<size_t>(n));
        }
    });
    int16_t sent = TransmitCommChar(id, 'Z');
    reader.join();
    EXPECT_EQ(sent, 0);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < accepted.size() + 1 && std::chrono::steady_clock::now() < deadline) {
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<size_t>(n));
        }
        char b;
        ReadComm(id, &b, 1);  // its wait moves the transmit ring on
    }
    size_t split = accepted.size() - queued;
    std::string expected = accepted.substr(0, split) + "Z" + accepted.substr(split);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the byte goes after what the kernel held, before the queue";
}

// A peer that stops reading: bytes the full queues cannot take are waited
// for up to the caller's wake time (its deadline), in the one wait, and
// only then does the write come back short with CE_TXFULL. Without a wake
// time it comes back at once.
TEST_F(CommDriver, WriteToAFullLineWaitsForTheDeadlineThenReportsTxFull) {
    DrivenClock clock;
    clock.SetWaitsAdvance(true);
    int16_t id = OpenAndSet();
    size_t queued = 0;
    FillTheLine(id, &queued);
    ASSERT_GT(queued, 0u);
    GetCommError(id, nullptr);
    std::string frame = AllByteValues(100);

    struct Case {
        const char* name;
        DWORD wakeMs;  // 0: no wake time
    };
    const Case cases[] = {{"deadline in 700 ms", 700}, {"no deadline", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wakeMs > 0) {
            WakeAfter(c.wakeMs);
        }
        DWORD before = clock.Ticks();
        int16_t n = WriteComm(id, frame.data(), static_cast<int16_t>(frame.size()));
        DWORD waited = clock.Ticks() - before;
        CancelWake();
        EXPECT_GE(n, 0);
        EXPECT_LT(n, static_cast<int16_t>(frame.size()));
        EXPECT_GE(waited, c.wakeMs);
        EXPECT_LT(waited, c.wakeMs + 100);
        EXPECT_EQ(GetCommError(id, nullptr) & CE_TXFULL, CE_TXFULL);
    }
}

TEST_F(CommDriver, CloseOfAStuckLineEndsAtTheCtsTimeout) {
    DrivenClock clock;
    int16_t id = OpenAStuckLine(&clock);

    ExpectItEndsAtTheCtsTimeout(clock, [&] { EXPECT_EQ(CloseComm(id), 0); });
    EXPECT_EQ(OpenComm("com1", 1024, 256), 0) << "closed and unlocked";
}

// The drain before a flush of a real device, on the driven clock: it ends
// when the kernel's queue is empty, or at its deadline.
TEST(CommDrain, EndsWhenTheQueueEmptiesOrAtTheDeadline) {
    struct Case {
        const char* name;
        int asksUntilEmpty;  // -1: never empties; -2: the device cannot tell
        bool drained;
        DWORD leastMs;
        DWORD mostMs;
    };
    const Case cases[] = {
        {"already empty", 0, true, 0, 0},
        {"empties after three looks", 3, true, 1, 20},
        {"cannot tell", -2, true, 0, 0},
        {"never empties", -1, false, 1000, 1005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrivenClock clock;
        clock.SetWaitsAdvance(true);
        struct Queue {
            int asksLeft;
            static int Queued(void* context) {
                auto* q = static_cast<Queue*>(context);
                if (q->asksLeft == -2) {
                    return -1;
                }
                if (q->asksLeft == 0) {
                    return 0;
                }
                if (q->asksLeft > 0) {
                    --q->asksLeft;
                }
                return 100;
            }
        } queue{c.asksUntilEmpty};
        DWORD before = clock.Ticks();
        EXPECT_EQ(platform::comm::WaitForDrain(1000, &Queue::Queued, &queue), c.drained);
        DWORD waited = clock.Ticks() - before;
        EXPECT_GE(waited, c.leastMs);
        EXPECT_LE(waited, c.mostMs);
    }
}

TEST_F(CommDriver, FlushReceiveDiscardsInput) {
    int16_t id = OpenAndSet();
    WriteMaster("abc");
    char b;
    // Let one byte into the driver's queue, the rest stay with it or the kernel.
    ASSERT_EQ(ReadPort(id, 1, 1), "a");
    EXPECT_EQ(FlushComm(id, 1), 0);
    EXPECT_EQ(ReadComm(id, &b, 1), 0);
    WriteMaster("d");
    EXPECT_EQ(ReadPort(id, 1, 1), "d");
}

// True once the kernel holds at least `bytes` of input for the open port
// (written at the far end, not read by the driver yet), within a generous
// deadline.
bool KernelHolds(int16_t id, int bytes) {
    platform::comm::Port* p = platform::comm::FindPort(id);
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         p != nullptr && std::chrono::steady_clock::now() < deadline;) {
        int held = 0;
        if (ioctl(p->Fd(), FIONREAD, &held) == 0 && held >= bytes) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// Input the driver has not read yet, waiting in the kernel, is discarded
// too; so is input that came after the driver's last read once a wait has
// passed since.
TEST_F(CommDriver, FlushReceiveDiscardsWhatTheKernelHolds) {
    int16_t id = OpenAndSet();
    // Read a byte at a time (through the ring) and into a buffer as large as
    // the ring (straight from the device).
    for (int16_t chunk : {1, 1024}) {
        SCOPED_TRACE("reads of " + std::to_string(chunk));
        char b[1024];
        EXPECT_EQ(ReadComm(id, b, chunk), 0);  // a wait passes since the last read
        WriteMaster("xyz");
        ASSERT_TRUE(KernelHolds(id, 3));
        EXPECT_EQ(FlushComm(id, 1), 0);
        EXPECT_EQ(ReadComm(id, b, chunk), 0);

        WriteMaster("a");
        ASSERT_EQ(ReadPort(id, 1, chunk), "a");  // the kernel is empty after this read
        EXPECT_EQ(ReadComm(id, b, chunk), 0);    // a wait passes
        WriteMaster("late");
        ASSERT_TRUE(KernelHolds(id, 4));
        EXPECT_EQ(FlushComm(id, 1), 0);
        EXPECT_EQ(ReadComm(id, b, chunk), 0);
        WriteMaster("d");
        EXPECT_EQ(ReadPort(id, 1, chunk), "d");
    }
}

TEST_F(CommDriver, LastAnswerReachesTheFarEndThroughFlushAndClose) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int16_t id = OpenAndSet();
        ASSERT_EQ(TransmitCommChar(id, static_cast<char>(ACK)), 0);
        FlushComm(id, 0);
        FlushComm(id, 1);
        CloseComm(id);
        ASSERT_EQ(ReadMaster(1), std::string(1, static_cast<char>(ACK)));
    }
    // A whole frame written just before the disconnect arrives too.
    int16_t id = OpenAndSet();
    const char frame[] = {0x1A, 0x0D, 0x27};
    ASSERT_EQ(WriteComm(id, frame, 3), 3);
    FlushComm(id, 0);
    FlushComm(id, 1);
    CloseComm(id);
    EXPECT_EQ(ReadMaster(3), std::string(frame, 3));
}

TEST_F(CommDriver, SecondOpenOfAnOpenPortFails) {
    int16_t id = OpenAndSet();
    EXPECT_EQ(OpenComm("com1", 1024, 256), IE_OPEN);

    // Another port name for the same device: the device lock refuses it.
    setenv("TAVRO_COM2", slave_.c_str(), 1);
    diagnostics_.texts.clear();
    EXPECT_EQ(OpenComm("com2", 1024, 256), IE_OPEN);
    std::string reason = platform::CommLastOpenError();
    EXPECT_NE(reason.find(slave_), std::string::npos) << reason;
    ASSERT_EQ(diagnostics_.texts.size(), 1u);
    EXPECT_EQ(diagnostics_.texts[0], reason);

    // Another process.
    int exitCode = RunInChild([] { return OpenComm("com2", 1024, 256) == IE_OPEN ? 0 : 1; });
    EXPECT_EQ(exitCode, 0) << "the child could open";

    // Closed, the port opens again.
    EXPECT_EQ(CloseComm(id), 0);
    EXPECT_EQ(OpenComm("com2", 1024, 256), 1) << platform::CommLastOpenError();
}

TEST_F(CommDriver, LockFileNamesTheHolder) {
    std::string lockDir = platform::comm::LockDirectory();
    if (lockDir.empty()) {
        GTEST_SKIP() << "no writable lock directory";
    }
    std::string lockPath = lockDir + "/" + platform::comm::LockFileName(slave_);
    EXPECT_EQ(platform::comm::LockFileName(slave_),
              "LCK.." + slave_.substr(5).replace(slave_.substr(5).find('/'), 1, "_"));

    int16_t id = OpenAndSet();
    std::string content = ReadWholeFile(lockPath);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(getpid()));
    EXPECT_EQ(content, expected);
    CloseComm(id);
    EXPECT_FALSE(std::filesystem::exists(lockPath));

    auto writeLock = [&](pid_t pid) {
        std::ofstream out(lockPath);
        out << std::string(10 - std::to_string(pid).size(), ' ') << pid << "\n";
    };
    // A live holder (another program using the device by its lock file only).
    ChildProcess holder = ChildProcess::Fork([] {
        pause();
        return 0;
    });
    ASSERT_TRUE(holder.started());
    writeLock(holder.pid());
    EXPECT_EQ(OpenComm("com1", 1024, 256), IE_OPEN);
    EXPECT_NE(std::string(platform::CommLastOpenError()).find(std::to_string(holder.pid())),
              std::string::npos)
        << platform::CommLastOpenError();
    EXPECT_TRUE(std::filesystem::exists(lockPath)) << "another's lock file was removed";

    // Its process gone: the lock file is stale, removed and taken.
    holder.Kill();
    EXPECT_EQ(OpenComm("com1", 1024, 256), 0) << platform::CommLastOpenError();
    std::string now = ReadWholeFile(lockPath);
    EXPECT_EQ(now, expected);
    CloseComm(0);
    EXPECT_FALSE(std::filesystem::exists(lockPath));
}

TEST_F(CommDriver, MissingDeviceAndNonTerminalFailWithAReason) {
    struct Case {
        std::string path;
        const char* reasonPart;
    };
    const Case cases[] = {
        {dir_ + "/no-such-tty", "No such file"},
        {"/dev/null", "not a serial device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        setenv("TAVRO_COM1", c.path.c_str(), 1);
        diagnostics_.texts.clear();
        EXPECT_EQ(OpenComm("com1", 1024, 256), IE_HARDWARE);
        std::string reason = platform::CommLastOpenError();
        EXPECT_NE(reason.find(c.path), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        ASSERT_EQ(diagnostics_.texts.size(), 1u);
        EXPECT_EQ(diagnostics_.texts[0], reason);
    }
}

TEST_F(CommDriver, NoPermissionFailsWithTheDialoutHint) {
    // As root, a child drops to an unprivileged user; otherwise the device
    // is made unreadable for its owner.
    bool root = geteuid() == 0;
    if (!root) {
        ASSERT_EQ(chmod(slave_.c_str(), 0), 0);
    }
    Pipe said;
    ASSERT_TRUE(said.ok());
    ChildProcess child = ChildProcess::Fork([&] {
        said.CloseRead();
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) {
            return 2;
        }
        int16_t r = OpenComm("com1", 1024, 256);
        std::string reason = platform::CommLastOpenError();
        ssize_t ignored = write(said.write, reason.data(), reason.size());
        (void)ignored;
        return r < 0 ? 0 : 1;
    });
    std::string reason = said.ReadAll();
    int exitCode = child.Wait();
    ASSERT_GE(exitCode, 0);
    ASSERT_LT(exitCode, 128) << "the child did not exit";
    ASSERT_NE(exitCode, 2) << "cannot drop privileges";
    EXPECT_EQ(exitCode, 0) << "opened without permission";
    EXPECT_NE(reason.find(slave_), std::string::npos) << reason;
    EXPECT_NE(reason.find("dialout"), std::string::npos) << reason;
}

// Low latency is asked of USB adapters unless the settings say 0; a pty is
// no USB device, so opening one asks nothing of it.
TEST_F(CommDriver, LowLatencyKeyAndUsbDevices) {
    struct Setting {
        const char* text;  // nullptr: no key
        bool wanted;
    };
    for (Setting c : {Setting{nullptr, true}, Setting{"1", true}, Setting{"0", false},
                      Setting{"00", false}, Setting{"", true}, Setting{"no", true}}) {
        SCOPED_TRACE(c.text ? c.text : "(no key)");
        {
            std::ofstream ini(dir_ + "/vuk.ini");
            ini << "[ports]\n";
            if (c.text != nullptr) {
                ini << "LowLatency=" << c.text << "\n";
            }
        }
        EXPECT_EQ(platform::comm::LowLatencyWanted(), c.wanted);
    }
    struct Path {
        const char* resolved;
        bool usb;
    };
    for (Path c :
         {Path{"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0", true},
          Path{"/sys/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.0/tty/ttyACM0", true},
          Path{"/sys/devices/platform/serial8250/tty/ttyS0", false},
          Path{"/sys/devices/pnp0/00:04/tty/ttyS0", false},
          Path{"/sys/devices/virtual/tty/ptmx", false}, Path{"", false}}) {
        SCOPED_TRACE(c.resolved);
        EXPECT_EQ(platform::comm::IsUsbSysfsPath(c.resolved), c.usb);
    }
    int slave = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    EXPECT_FALSE(platform::comm::IsUsbDevice(slave));
    close(slave);
}

TEST_F(CommDriver, PortsSectionOfTheSettingsFileNamesTheDevice) {
    {
        std::ofstream ini(dir_ + "/vuk.ini");
        ini << "[ports]\ncom3=" << slave_ << "\ncom4=" << dir_ << "/elsewhere\n";
    }
    EXPECT_EQ(OpenComm("com3", 1024, 256), 2) << platform::CommLastOpenError();
    CloseComm(2);
    // The environment overrides the file.
    EXPECT_EQ(OpenComm("com4", 1024, 256), IE_HARDWARE);
    EXPECT_NE(std::string(platform::CommLastOpenError()).find("elsewhere"), std::string::npos);
    setenv("TAVRO_COM4", slave_.c_str(), 1);
    EXPECT_EQ(OpenComm("com4", 1024, 256), 3) << platform::CommLastOpenError();
}

// `stty -a` on the device, through a descriptor of the test's own (the
// driver's exclusive mode refuses new opens of the slave to non-root users).
std::set<std::string> SttyWords(int fd, std::string* text) {
    Pipe out;
    if (!out.ok()) {
        return {};
    }
    ChildProcess child = ChildProcess::Fork([&] {
        dup2(fd, 0);
        dup2(out.write, 1);
        execlp("stty", "stty", "-a", static_cast<char*>(nullptr));
        return 127;
    });
    *text += out.ReadAll();
    child.Wait();
    std::set<std::string> words;
    std::string t = *text;
    for (char& c : t) {
        if (c == ';' || c == '\n') {
            c = ' ';
        }
    }
    std::istringstream in(t);
    std::string w;
    while (in >> w) {
        words.insert(w);
    }
    return words;
}

TEST_F(CommDriver, SettingsReachTheDevice) {
    int held = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct Case {
        DWORD rate;
        BYTE stopBits;
        bool ctsFlow;
        const char* speed;
        bool standard;
    };
    const Case cases[] = {
        {9600, ONESTOPBIT, true, "9600", true},
        {19200, TWOSTOPBITS, true, "19200", true},
        {12345, TWOSTOPBITS, false, "12345", false},
        {300, ONESTOPBIT, false, "300", true},
        {57600, ONESTOPBIT, true, "57600", true},
        // Past 16 bits: Linux's constants where it has one, so stty shows
        // the rate; any other rate exactly through termios2.
        {115200, ONESTOPBIT, true, "115200", true},
        {250000, ONESTOPBIT, false, "250000", false},
        {921600, ONESTOPBIT, true, "921600", true},
        {4000000, TWOSTOPBITS, true, "4000000", true},
    };
    int16_t id = OpenComm("com1", 1024, 256);
    ASSERT_EQ(id, 0) << platform::CommLastOpenError();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("rate ") + c.speed);
        DCB d = ProgramDcb(0);
        d.BaudRate = c.rate;
        d.StopBits = c.stopBits;
        d.fOutxCtsFlow = c.ctsFlow;
        d.fRtsflow = c.ctsFlow;
        ASSERT_EQ(SetCommState(&d), 0);
        std::string text;
        std::set<std::string> words = SttyWords(held, &text);
        SCOPED_TRACE(text);
        if (c.standard) {
            EXPECT_TRUE(text.find(std::string("speed ") + c.speed + " baud") != std::string::npos);
        } else {
            // stty reads the rate through the C library, which (here) knows
            // only the standard constants; ask the kernel's record instead.
            uint32_t rate = 0;
            ASSERT_TRUE(platform::comm::ReadRate(held, &rate));
            EXPECT_EQ(rate, c.rate);
        }
        EXPECT_EQ(words.count(c.stopBits ? "cstopb" : "-cstopb"), 1u);
        EXPECT_EQ(words.count(c.ctsFlow ? "crtscts" : "-crtscts"), 1u);
        for (const char* w : {"-icanon", "-echo", "-isig", "-iexten", "-opost", "-icrnl", "-ixon",
                              "-ixoff", "-inpck", "-parmrk", "-ignpar", "clocal", "cread", "cs8",
                              "min", "=", "1", "time", "0"}) {
            EXPECT_EQ(words.count(w), 1u) << w;
        }
        DCB back{};
        EXPECT_EQ(GetCommState(id, &back), 0);
        EXPECT_EQ(back.BaudRate, c.rate);
        EXPECT_EQ(back.StopBits, c.stopBits);
    }
    // A pty keeps no data bits or parity of its own; the record is accepted.
    DCB seven = ProgramDcb(0);
    seven.ByteSize = 7;
    seven.Parity = EVENPARITY;
    EXPECT_EQ(SetCommState(&seven), 0);
    close(held);
}

TEST_F(CommDriver, RefusedSettingsChangeNothing) {
    int16_t id = OpenAndSet();
    termios before{};
    ASSERT_EQ(tcgetattr(master_, &before), 0);  // a pty master reports its slave's record
    // Each refusal of an open port names the port, its device and what it
    // did not take (`reason`); a port not open is refused without a word.
    struct Case {
        const char* what;
        void (*change)(DCB*);
        int16_t result;
        const char* reason;
    };
    const Case cases[] = {
        {"rate 0", [](DCB* d) { d->BaudRate = 0; }, IE_BAUDRATE, "does not take the rate 0 bit/s"},
        {"6 data bits", [](DCB* d) { d->ByteSize = 6; }, IE_BYTESIZE, "does not take 6 data bits"},
        {"parity 7", [](DCB* d) { d->Parity = 7; }, IE_DEFAULT,
         "does not take the port parameters"},
        {"port not open", [](DCB* d) { d->Id = 2; }, IE_NOPEN, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        diagnostics_.texts.clear();
        DCB d = ProgramDcb(0);
        d.BaudRate = 2400;
        c.change(&d);
        EXPECT_EQ(SetCommState(&d), c.result);
        if (c.reason) {
            ASSERT_EQ(diagnostics_.texts.size(), 1u);
            EXPECT_EQ(diagnostics_.texts[0], "COM1 (" + slave_ + ") " + c.reason);
        } else {
            EXPECT_TRUE(diagnostics_.texts.empty());
        }
        termios after{};
        ASSERT_EQ(tcgetattr(master_, &after), 0);
        EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
        EXPECT_EQ(after.c_cflag, before.c_cflag);
    }
    (void)id;
}

TEST_F(CommDriver, CloseRestoresTheEarlierSettings) {
    termios before{};
    ASSERT_EQ(tcgetattr(master_, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u) << "a new pty starts cooked";
    int16_t id = OpenAndSet();
    DCB d = ProgramDcb(0);
    d.BaudRate = 12345;
    d.StopBits = TWOSTOPBITS;
    ASSERT_EQ(SetCommState(&d), 0);
    EXPECT_EQ(CloseComm(id), 0);
    termios after{};
    ASSERT_EQ(tcgetattr(master_, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
}

TEST_F(CommDriver, VanishedDeviceIsReportedOnceThenQuiet) {
    int16_t id = OpenAndSet();
    WriteMaster("xy");
    ASSERT_EQ(ReadPort(id, 1, 1), "x");
    // The far side goes away mid-read (an unplugged adapter).
    pty_.CloseMaster();
    master_ = -1;

    char b;
    WORD seen = 0;
    for (int i = 0; i < 10 && !(seen & CE_IOE); ++i) {
        int16_t n = ReadComm(id, &b, 1);
        if (n <= 0) {
            seen |= static_cast<WORD>(GetCommError(id, nullptr));
        }
    }
    EXPECT_EQ(seen & CE_IOE, CE_IOE);

    // From now on every call fails quietly, and a reader polling the dead
    // port is held by the idle wait instead of spinning.
    int calls = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < end) {
        EXPECT_LE(ReadComm(id, &b, 1), 0);
        EXPECT_EQ(GetCommError(id, nullptr), 0);
        ++calls;
    }
    EXPECT_LT(calls, 200);
    EXPECT_LE(WriteComm(id, "abc", 3), 0);
    EXPECT_NE(TransmitCommChar(id, static_cast<char>(ACK)), 0);
    DCB d = ProgramDcb(0);
    EXPECT_NE(SetCommState(&d), 0);
    EXPECT_EQ(FlushComm(id, 0), 0);
    EXPECT_EQ(FlushComm(id, 1), 0);
    EXPECT_EQ(GetCommError(id, nullptr), 0);
    EXPECT_EQ(CloseComm(id), 0);
}

TEST_F(CommDriver, CallsOnAPortThatIsNotOpen) {
    char b;
    EXPECT_LT(ReadComm(1, &b, 1), 0);
    EXPECT_LT(WriteComm(1, "a", 1), 0);
    EXPECT_NE(TransmitCommChar(1, 'a'), 0);
    EXPECT_LT(CloseComm(1), 0);
    EXPECT_LT(CloseComm(-1), 0);
    EXPECT_LT(FlushComm(7, 0), 0);
    EXPECT_EQ(GetCommError(1, nullptr), 0);
}

}  // namespace
