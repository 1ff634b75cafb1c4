// System calls per frame of a real tavro on a real pty, counted with strace
// (not timed): the sender writes the frame, waits, reads the answer; the
// receiver waits, reads the frame, writes the line to its file and the ACK.
// Fixed costs (start-up, the end) cancel out: two transfers of different
// lengths are counted and the difference is divided by the extra frames.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/line_frame.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace {

using namespace std::chrono_literals;

const std::string kData(62, 'x');

// The sanitizer build's leak checker cannot run under strace, and the
// sanitizers make calls of their own: the counts are for the plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Where strace is, or empty when it is not installed or may not trace here.
std::string Strace() {
    static std::string path = [] {
        for (const char* candidate : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
            std::string command = std::string(candidate) + " -o /dev/null -f true > /dev/null 2>&1";
            if (access(candidate, X_OK) == 0 && system(command.c_str()) == 0) {
                return std::string(candidate);
            }
        }
        return std::string();
    }();
    return path;
}

// The calls column of `strace -c`, by system call.
std::map<std::string, long> Counts(const std::string& path) {
    std::map<std::string, long> counts;
    std::istringstream lines(ReadWholeFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string percent, seconds, usecs, calls, fourth, name;
        if (!(fields >> percent >> seconds >> usecs >> calls)) {
            continue;
        }
        std::string rest;
        std::getline(fields, rest);
        std::istringstream tail(rest);
        std::string last;
        while (tail >> fourth) {
            last = fourth;
        }
        if (last.empty() || !std::isdigit(static_cast<unsigned char>(percent[0])) ||
            last == "total") {
            continue;
        }
        counts[last] = std::stol(calls);
    }
    return counts;
}

bool ReadExactly(const Pty& line, std::string* out, size_t n) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (out->size() < n && std::chrono::steady_clock::now() < deadline) {
        int b = line.ReadByte(100ms);
        if (b >= 0) {
            out->push_back(static_cast<char>(b));
        }
    }
    return out->size() == n;
}

// One transfer of `frames` lines with the test as the peer; the counts of
// the tavro process.
std::map<std::string, long> CountTransfer(bool sender, int frames) {
    Pty line(kPortLine);
    TempDir dir("tavro-syscalls");
    EXPECT_TRUE(line.ok());
    std::string lineText = kData + "\r\n";
    std::string text;
    for (int i = 0; i < frames; ++i) {
        text += lineText;
    }
    std::vector<std::string> args = {Strace(), "-f", "-qq", "-c", "-o", dir.path() + "/strace.txt",
                                     TAVRO_BIN};
    if (sender) {
        WriteWholeFile(dir.path() + "/in.txt", text);
        args.insert(args.end(), {"in.txt", "/p1", "/x"});
    } else {
        args.insert(args.end(), {"out.txt", "/p1", "/r", "/x"});
    }
    ChildProcess run = SpawnProcess(
        args,
        {{"TAVRO_COM1", line.slavePath()}, {"TAVRO_DIR", dir.path()}, {"TAVRO_UI", "console"}},
        dir.path(), dir / "stdout.log", dir / "stderr.log");

    const std::string frame = FrameOf(kData);
    if (sender) {
        for (int i = 0; i <= frames; ++i) {  // the lines, then the end of the file
            std::string got;
            size_t want = i < frames ? frame.size() : 3;
            if (!ReadExactly(line, &got, want)) {
                ADD_FAILURE() << "frame " << i << " did not come";
                return {};
            }
            EXPECT_TRUE(line.Write("\x06"));
        }
    } else {
        // The receiver waits for the file once it has opened the port.
        if (!WaitForText(dir / "stdout.log", "Waiting for file", 30s)) {
            ADD_FAILURE() << "the receiver never waited for the file";
            return {};
        }
        for (int i = 0; i <= frames; ++i) {
            EXPECT_TRUE(line.Write(i < frames ? frame : std::string("\x1A\r\x27")));
            std::string answer;
            if (!ReadExactly(line, &answer, 1) || answer != "\x06") {
                ADD_FAILURE() << "no ACK for frame " << i;
                return {};
            }
        }
    }
    EXPECT_EQ(run.Wait(20s), 0) << ReadWholeFile(dir.path() + "/stderr.log");
    if (!sender) {
        EXPECT_EQ(ReadWholeFile(dir.path() + "/out.txt"), text);
    }
    return Counts(dir.path() + "/strace.txt");
}

struct PerFrame {
    std::map<std::string, double> calls;
    double total = 0;
};

PerFrame CountPerFrame(bool sender) {
    constexpr int kShort = 100;
    constexpr int kLong = 500;
    std::map<std::string, long> few = CountTransfer(sender, kShort);
    std::map<std::string, long> many = CountTransfer(sender, kLong);
    PerFrame result;
    for (const auto& [name, calls] : many) {
        double extra = static_cast<double>(calls - few[name]) / (kLong - kShort);
        if (extra > 0.02) {
            result.calls[name] = extra;
            result.total += extra;
        }
    }
    return result;
}

std::string Describe(const PerFrame& perFrame) {
    std::ostringstream text;
    for (const auto& [name, calls] : perFrame.calls) {
        text << name << " " << calls << "  ";
    }
    return text.str();
}

// Both counts need the plain build and a working strace; without them the
// tests are skipped, not failed.
class SyscallsPerFrame : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) {
            GTEST_SKIP() << "counted in the plain build only";
        }
        if (Strace().empty()) {
            GTEST_SKIP() << "strace is not installed or may not trace here";
        }
    }
};

TEST_F(SyscallsPerFrame, SenderWritesWaitsAndReads) {
    PerFrame perFrame = CountPerFrame(true);
    SCOPED_TRACE(Describe(perFrame));
    EXPECT_NEAR(perFrame.calls["write"], 1.0, 0.05);
    EXPECT_NEAR(perFrame.calls["poll"], 1.0, 0.05);
    EXPECT_NEAR(perFrame.calls["read"], 1.0, 0.05) << "no read on an empty queue";
    EXPECT_LE(perFrame.total, 3.1);
}

TEST_F(SyscallsPerFrame, ReceiverWaitsReadsWritesTheLineAndTheAck) {
    PerFrame perFrame = CountPerFrame(false);
    SCOPED_TRACE(Describe(perFrame));
    EXPECT_NEAR(perFrame.calls["poll"], 1.0, 0.1);
    EXPECT_NEAR(perFrame.calls["read"], 1.0, 0.1) << "no read on an empty queue";
    EXPECT_NEAR(perFrame.calls["write"], 2.0, 0.05) << "the line into the file, the ACK";
    // Where the line starts (kept so that a short write can be cut back)
    // is the file handle's own record: no lseek.
    EXPECT_EQ(perFrame.calls.count("lseek"), 0u);
    EXPECT_LE(perFrame.total, 4.1);
}

}  // namespace
