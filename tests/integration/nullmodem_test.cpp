// The nullmodem tool as a real process: two linked ptys, bytes both ways,
// pacing, faults, unplugging, links and the exit on a signal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/api/clock_api.h"
#include "platform/api/comm_api.h"
#include "platform/testing/platform_testing.h"
#include "platform/testing/serial_testing.h"
#include "tests/platform/serial/program_dcb.h"
#include "tests/support/cable_ends.h"
#include "tests/support/child_process.h"
#include "tests/support/pipe.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Pattern(size_t length, unsigned seed) {
    std::string s(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        s[i] = static_cast<char>((i * 131 + seed + i / 256) & 0xFF);
    }
    return s;
}

// The tool with `args`, standard output (and with `withErrors` standard
// error) into `out`.
ChildProcess StartNullModem(const std::vector<std::string>& args, const Pipe& out,
                            bool withErrors = false) {
    std::vector<std::string> argv = {NULLMODEM_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    ExecOptions options;
    options.outputFd = out.write;
    options.errorFd = withErrors ? out.write : -1;
    return ChildProcess::Exec(argv, options);
}

class NullModem {
public:
    // Starts the tool and waits for its "A path" and "B path" lines.
    bool Start(const std::vector<std::string>& args) {
        if (!out_.ok()) {
            return false;
        }
        process_ = StartNullModem(args, out_);
        out_.CloseWrite();
        std::string text;
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline) {
            pollfd p{out_.read, POLLIN, 0};
            poll(&p, 1, 50);
            char buffer[256];
            ssize_t n = read(out_.read, buffer, sizeof buffer);
            if (n <= 0) {
                if (n == 0) {
                    return false;
                }
                continue;
            }
            text.append(buffer, static_cast<size_t>(n));
            CableEnds ends;
            if (ParseCableEnds(text, &ends)) {
                pathA = ends.a;
                pathB = ends.b;
                return true;
            }
        }
        return false;
    }

    // Sends a signal and returns the exit code (128 + the signal when one
    // ended it).
    int Stop(int signo) {
        process_.Signal(signo);
        return process_.Wait();
    }

    void Signal(int signo) { process_.Signal(signo); }

    // What the tool printed after its side paths, up to its end (call after Stop).
    std::string RestOfOutput() { return out_.ReadAll(); }

    // Waits for the tool to print a side's path again ("A path" once side A
    // is plugged back in); the path, or "" when none came within 10 s.
    std::string NextPath(char side) {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (line.size() > 2 && line[0] == side && line[1] == ' ') {
                    return line.substr(2);
                }
                continue;
            }
            pollfd p{out_.read, POLLIN, 0};
            poll(&p, 1, 50);
            char buffer[256];
            ssize_t n = read(out_.read, buffer, sizeof buffer);
            if (n == 0) {
                return "";
            }
            if (n > 0) {
                pending_.append(buffer, static_cast<size_t>(n));
            }
        }
        return "";
    }

    // CPU seconds the tool has used so far (-1 when they cannot be read).
    double CpuSeconds() const { return process_.CpuSeconds(); }

    // Starts the tool, then opens both ends as a program would; false unless
    // it started and both ends opened.
    bool StartWithEnds(const std::vector<std::string>& args, int* a, int* b);

    std::string pathA;
    std::string pathB;

private:
    Pipe out_;
    ChildProcess process_;
    std::string pending_;
};

int OpenEnd(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool NullModem::StartWithEnds(const std::vector<std::string>& args, int* a, int* b) {
    if (!Start(args)) {
        return false;
    }
    *a = OpenEnd(pathA);
    *b = OpenEnd(pathB);
    return *a >= 0 && *b >= 0;
}

// Sets the line of an end to `speed` both ways, as a program would.
bool SetSpeed(int fd, speed_t speed) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return false;
    }
    cfsetospeed(&t, speed);
    cfsetispeed(&t, speed);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Writes `ab` into end a and `ba` into end b at once and collects what
// arrives at the other ends: until both are complete (untilQuiet false) or
// until `quietMs` pass without a byte.
struct Exchange {
    std::string atB;
    std::string atA;
};
Exchange Transfer(int a, int b, const std::string& ab, const std::string& ba,
                  bool untilQuiet = false, int quietMs = 2000) {
    Exchange got;
    size_t sentAB = 0;
    size_t sentBA = 0;
    auto lastByte = Clock::now();
    while (Clock::now() - lastByte < std::chrono::milliseconds(quietMs)) {
        if (got.atB.size() >= ab.size() && got.atA.size() >= ba.size() && sentAB == ab.size() &&
            sentBA == ba.size() && !untilQuiet) {
            break;
        }
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (sentAB < ab.size()) {
            fds[0].events |= POLLOUT;
        }
        if (sentBA < ba.size()) {
            fds[1].events |= POLLOUT;
        }
        poll(fds, 2, 20);
        char buffer[8192];
        if (sentAB < ab.size()) {
            ssize_t n = write(a, ab.data() + sentAB, std::min<size_t>(ab.size() - sentAB, 4096));
            sentAB += n > 0 ? static_cast<size_t>(n) : 0;
        }
        if (sentBA < ba.size()) {
            ssize_t n = write(b, ba.data() + sentBA, std::min<size_t>(ba.size() - sentBA, 4096));
            sentBA += n > 0 ? static_cast<size_t>(n) : 0;
        }
        ssize_t n = read(b, buffer, sizeof buffer);
        if (n > 0) {
            got.atB.append(buffer, static_cast<size_t>(n));
            lastByte = Clock::now();
        }
        n = read(a, buffer, sizeof buffer);
        if (n > 0) {
            got.atA.append(buffer, static_cast<size_t>(n));
            lastByte = Clock::now();
        }
    }
    return got;
}

TEST(NullModem, BytesPassBothWaysUnchanged) {
    NullModem cable;
    int a = -1;
    int b = -1;
    ASSERT_TRUE(cable.StartWithEnds({}, &a, &b));
    std::string ab = Pattern(300 * 1024, 1);
    std::string ba = Pattern(300 * 1024, 2);
    Exchange got = Transfer(a, b, ab, ba);
    EXPECT_EQ(got.atB.size(), ab.size());
    EXPECT_EQ(got.atA.size(), ba.size());
    EXPECT_TRUE(got.atB == ab);
    EXPECT_TRUE(got.atA == ba);

    // A program may close its end and open it again: the cable stays.
    close(a);
    a = OpenEnd(cable.pathA);
    ASSERT_GE(a, 0);
    got = Transfer(a, b, "again", "back");
    EXPECT_EQ(got.atB, "again");
    EXPECT_EQ(got.atA, "back");
    close(a);
    close(b);
    EXPECT_EQ(cable.Stop(SIGTERM), 0);
}

TEST(NullModem, LinksAreMadeAndRemovedOnExit) {
    TempDir temp("tavro-nullmodem");
    ASSERT_TRUE(temp.ok());
    std::filesystem::path dir = temp.path();
    for (int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signo));
        NullModem cable;
        std::string linkA = dir / "ttyA";
        std::string linkB = dir / "ttyB";
        ASSERT_TRUE(cable.Start({"--link-a", linkA, "--link-b", linkB}));
        EXPECT_EQ(std::filesystem::read_symlink(linkA), cable.pathA);
        EXPECT_EQ(std::filesystem::read_symlink(linkB), cable.pathB);
        int a = OpenEnd(linkA);
        int b = OpenEnd(linkB);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        Exchange got = Transfer(a, b, "ping", "pong");
        EXPECT_EQ(got.atB, "ping");
        EXPECT_EQ(got.atA, "pong");
        close(a);
        close(b);
        EXPECT_EQ(cable.Stop(signo), 0);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(linkA)));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(linkB)));
    }
}

TEST(NullModem, PacingHoldsADirectionToItsRate) {
    NullModem cable;
    int a = -1;
    int b = -1;
    ASSERT_TRUE(cable.StartWithEnds({"--pace"}, &a, &b));
    ASSERT_TRUE(SetSpeed(a, B9600));

    // 480 bytes at 10 bits each take 0.5 s at 9600 bit/s.
    std::string payload = Pattern(480, 3);
    auto start = Clock::now();
    Exchange got = Transfer(a, b, payload, "");
    auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(got.atB == payload);
    EXPECT_GE(seconds, 0.25) << "not paced";
    close(a);
    close(b);
    EXPECT_EQ(cable.Stop(SIGTERM), 0);
}

// Writes `payload` into `from` at once and reads it at `to`; returns the
// seconds from the write to the last byte (-1 when it did not all arrive
// within a generous deadline: a busy machine delays the bytes, it never
// makes them come sooner).
double TimedBurst(int from, int to, const std::string& payload, std::string* got) {
    got->clear();
    auto start = Clock::now();
    if (write(from, payload.data(), payload.size()) != static_cast<ssize_t>(payload.size())) {
        return -1;
    }
    *got = ReadLength(to, payload.size(), std::chrono::seconds(30));
    if (got->size() < payload.size()) {
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A paced direction passes a burst no faster than its line time, at slow
// rates too, and without spinning while it waits for the next byte's time.
// A burst after the line has stood idle takes its line time too: idle time
// is not saved up and spent on the next burst. Only lower bounds are timed
// (a loaded machine can only make a burst slower); how close to the line
// time a burst comes is measured by the benchmarks.
TEST(NullModem, PacingPassesABurstInItsLineTimeAtLowCpu) {
    struct Case {
        speed_t speed;
        int rate;
        size_t bytes;
    };
    for (Case c :
         {Case{B50, 50, 4}, Case{B300, 300, 20}, Case{B1200, 1200, 20}, Case{B9600, 9600, 200}}) {
        SCOPED_TRACE(c.rate);
        NullModem cable;
        int a = -1;
        int b = -1;
        ASSERT_TRUE(cable.StartWithEnds({"--pace"}, &a, &b));
        ASSERT_TRUE(SetSpeed(a, c.speed));

        double lineTime = static_cast<double>(c.bytes) * 10.0 / c.rate;  // 8N1: 10 bits a byte
        for (int burst = 0; burst < 2; ++burst) {
            SCOPED_TRACE(burst == 0 ? "first burst" : "burst after an idle line");
            if (burst > 0) {
                usleep(static_cast<useconds_t>(lineTime * 1e6));
            }
            std::string payload = Pattern(c.bytes, static_cast<unsigned>(burst));
            std::string got;
            double cpuBefore = cable.CpuSeconds();
            double seconds = TimedBurst(a, b, payload, &got);
            double cpu = cable.CpuSeconds() - cpuBefore;
            ASSERT_GT(seconds, 0) << got.size() << " of " << c.bytes << " bytes arrived";
            EXPECT_TRUE(got == payload);
            EXPECT_GE(seconds, lineTime * 0.9) << "faster than the line";
            ASSERT_GE(cpuBefore, 0);
            EXPECT_LT(cpu, lineTime * 0.2) << "the cable spins while it paces";
        }
        close(a);
        close(b);
        EXPECT_EQ(cable.Stop(SIGTERM), 0);
    }
}

// A fixed rate paces whatever the sides set, and the statistics on exit
// tell how many bytes passed each way and over what time.
TEST(NullModem, FixedRateAndStatisticsOnExit) {
    NullModem cable;
    int a = -1;
    int b = -1;
    ASSERT_TRUE(cable.StartWithEnds({"--rate", "1200", "--stats"}, &a, &b));
    termios t{};
    ASSERT_EQ(tcgetattr(a, &t), 0);
    cfsetospeed(&t, B57600);
    ASSERT_EQ(tcsetattr(a, TCSANOW, &t), 0);

    std::string payload = Pattern(20, 9);
    std::string got;
    double seconds = TimedBurst(a, b, payload, &got);
    double lineTime = 20 * 10.0 / 1200;
    // At the side's 57600 bit/s the burst would take 3.5 ms.
    EXPECT_GE(seconds, lineTime * 0.9) << "paced at the side's rate, not the fixed one";
    EXPECT_GT(TimedBurst(b, a, "back", &got), 0);
    close(a);
    close(b);
    EXPECT_EQ(cable.Stop(SIGTERM), 0);

    std::string stats = cable.RestOfOutput();
    long long passed[2] = {-1, -1};
    double first[2] = {};
    double last[2] = {};
    for (int i = 0; i < 2; ++i) {
        const char* name = i == 0 ? "a2b" : "b2a";
        SCOPED_TRACE(name);
        const char* at = std::strstr(stats.c_str(), name);
        ASSERT_NE(at, nullptr) << stats;
        long long read = -1;
        char readHash[17] = {};
        char passedHash[17] = {};
        ASSERT_EQ(std::sscanf(at + 3,
                              " bytes %lld first %lf last %lf read %lld hash %16s passed-hash %16s",
                              &passed[i], &first[i], &last[i], &read, readHash, passedHash),
                  6)
            << stats;
        // Without faults, what was read is what passed.
        EXPECT_EQ(read, passed[i]);
        EXPECT_STREQ(readHash, passedHash);
    }
    EXPECT_EQ(passed[0], 20);
    EXPECT_EQ(passed[1], 4);
    // The first byte and the last of the burst lie at least 19 byte times
    // apart (more when the machine held the cable up).
    EXPECT_GE(last[0] - first[0], lineTime * 19 / 20 * 0.9);
    EXPECT_GE(first[1], last[0]);
}

// With a receive FIFO the far side gets the bytes in groups of the FIFO's
// size as they cross, and what is left over once the line has been quiet
// for four byte times; a lone byte waits out that timeout too.
TEST(NullModem, ReceiveFifoHandsOverGroupsAndTheRestAfterQuiet) {
    NullModem cable;
    int a = -1;
    int b = -1;
    ASSERT_TRUE(cable.StartWithEnds({"--rate", "1200", "--fifo", "8"}, &a, &b));
    const double byteTime = 10.0 / 1200;

    struct Case {
        size_t bytes;
        double atLeastByteTimes;  // until the last byte is handed over
    };
    for (Case c : {Case{20, 20 + 4}, Case{16, 16}, Case{1, 1 + 4}}) {
        SCOPED_TRACE(c.bytes);
        std::string payload = Pattern(c.bytes, 5);
        auto start = Clock::now();
        ASSERT_EQ(write(a, payload.data(), payload.size()), static_cast<ssize_t>(payload.size()));
        std::string got;
        std::vector<size_t> reads;
        auto deadline = start + std::chrono::seconds(5);
        while (got.size() < payload.size() && Clock::now() < deadline) {
            pollfd p{b, POLLIN, 0};
            poll(&p, 1, 100);
            char buffer[64];
            ssize_t n = read(b, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
                reads.push_back(static_cast<size_t>(n));
            }
        }
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ASSERT_TRUE(got == payload) << got.size() << " of " << c.bytes << " bytes";
        for (size_t i = 0; i + 1 < reads.size(); ++i) {
            EXPECT_EQ(reads[i] % 8, 0u) << "read " << i << " took " << reads[i] << " bytes";
        }
        EXPECT_GE(seconds, c.atLeastByteTimes * byteTime * 0.95);
    }
    close(a);
    close(b);
    EXPECT_EQ(cable.Stop(SIGTERM), 0);
}

// With a latency timer a byte reaches the far side that long after it has
// crossed the line, in each direction.
TEST(NullModem, LatencyHoldsEachByteAfterItCrossed) {
    NullModem cable;
    int a = -1;
    int b = -1;
    ASSERT_TRUE(cable.StartWithEnds({"--rate", "9600", "--latency", "200"}, &a, &b));
    const double byteTime = 10.0 / 9600;
    for (auto [from, to, name] : {std::tuple{a, b, "a2b"}, std::tuple{b, a, "b2a"}}) {
        SCOPED_TRACE(name);
        std::string got;
        double seconds = TimedBurst(from, to, "xy", &got);
        ASSERT_EQ(got, "xy");
        EXPECT_GE(seconds, (2 * byteTime + 0.2) * 0.95);
    }
    close(a);
    close(b);
    EXPECT_EQ(cable.Stop(SIGTERM), 0);
}

std::string FaultRun(const std::vector<std::string>& args, const std::string& payload,
                     std::string* backAtA) {
    NullModem cable;
    EXPECT_TRUE(cable.Start(args));
    int a = OpenEnd(cable.pathA);
    int b = OpenEnd(cable.pathB);
    // Faults may drop bytes, so the end is found by silence.
    Exchange got = Transfer(a, b, payload, "untouched way back", true, 300);
    *backAtA = got.atA;
    close(a);
    close(b);
    EXPECT_EQ(cable.Stop(SIGTERM), 0);
    return got.atB;
}

TEST(NullModem, FaultsWithASeedAreReproducible) {
    std::string payload = Pattern(20000, 4);
    std::vector<std::string> args = {"--drop", "0.01",   "--flip", "0.01",        "--insert",
                                     "0.01",   "--seed", "7",      "--direction", "a2b"};
    std::string backA;
    std::string first = FaultRun(args, payload, &backA);
    EXPECT_EQ(backA, "untouched way back");
    std::string second = FaultRun(args, payload, &backA);
    EXPECT_TRUE(first == second) << "the same seed gave different faults";
    EXPECT_FALSE(first == payload) << "no fault happened";

    args[7] = "8";
    std::string other = FaultRun(args, payload, &backA);
    EXPECT_FALSE(other == first) << "another seed gave the same faults";

    // Dropping only: what arrives is the payload with bytes missing.
    std::string dropped = FaultRun({"--drop", "0.1", "--seed", "3"}, payload, &backA);
    EXPECT_LT(dropped.size(), payload.size());
    EXPECT_GT(dropped.size(), payload.size() / 2);
    size_t j = 0;
    for (size_t i = 0; i < payload.size() && j < dropped.size(); ++i) {
        if (payload[i] == dropped[j]) {
            ++j;
        }
    }
    EXPECT_EQ(j, dropped.size()) << "bytes were changed, not only dropped";
}

bool HungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) {
        return false;
    }
    char b;
    ssize_t n = read(fd, &b, 1);
    return (p.revents & POLLHUP) != 0 || n == 0 || (n < 0 && errno == EIO);
}

TEST(NullModem, UnplugAfterAByteCountOrOnASignal) {
    NullModem cable;
    int a = -1;
    int b = -1;
    ASSERT_TRUE(cable.StartWithEnds({"--hangup-after", "1000", "--hangup-side", "a"}, &a, &b));
    std::string payload = Pattern(5000, 5);
    Exchange got = Transfer(b, a, payload, "", true, 300);
    EXPECT_EQ(got.atB.size(), 1000u) << "the cable was cut at the wrong byte";
    EXPECT_TRUE(got.atB == payload.substr(0, 1000));
    EXPECT_TRUE(HungUp(a));
    EXPECT_FALSE(HungUp(b));
    close(a);
    close(b);
    EXPECT_EQ(cable.Stop(SIGTERM), 0);

    NullModem second;
    ASSERT_TRUE(second.Start({}));
    b = OpenEnd(second.pathB);
    ASSERT_GE(b, 0);
    second.Signal(SIGUSR2);
    EXPECT_TRUE(HungUp(b));
    close(b);
    EXPECT_EQ(second.Stop(SIGTERM), 0);
}

// The serial driver on one end of the cable sees the cut as a vanished
// device: every byte before it, then CE_IOE once.
TEST(NullModem, DriverSeesTheCutAsAVanishedDevice) {
    NullModem cable;
    ASSERT_TRUE(cable.Start({"--hangup-after", "100", "--hangup-side", "a"}));
    setenv("TAVRO_COM1", cable.pathA.c_str(), 1);
    int16_t id = OpenComm("com1", 1024, 256);
    ASSERT_EQ(id, 0) << platform::CommLastOpenError();
    DCB d = ProgramDcb(0);
    ASSERT_EQ(SetCommState(&d), 0);
    int b = OpenEnd(cable.pathB);
    ASSERT_GE(b, 0);
    std::string payload = Pattern(300, 6);
    ASSERT_EQ(write(b, payload.data(), payload.size()), static_cast<ssize_t>(payload.size()));

    std::string got;
    WORD errors = 0;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!(errors & CE_IOE) && Clock::now() < deadline) {
        char c;
        int16_t n = ReadComm(id, &c, 1);
        if (n == 1) {
            got += c;
        } else {
            errors |= static_cast<WORD>(GetCommError(id, nullptr));
        }
    }
    EXPECT_EQ(errors, CE_IOE);
    EXPECT_TRUE(got == payload.substr(0, 100)) << got.size() << " bytes before the cut";
    char c;
    EXPECT_LE(ReadComm(id, &c, 1), 0);
    EXPECT_EQ(GetCommError(id, nullptr), 0) << "reported more than once";
    EXPECT_EQ(CloseComm(id), 0);
    close(b);
    unsetenv("TAVRO_COM1");
    EXPECT_EQ(cable.Stop(SIGTERM), 0);
}

// A side unplugged and plugged back in: the driver sees the hangup, the
// device is gone under its link meanwhile, and once it is back under the
// same link the port opens again and carries bytes both ways.
TEST(NullModem, UnpluggedAndPluggedBackTheLinkLeadsToTheNewDevice) {
    TempDir dir;
    std::string link = dir.path() + "/com1";
    NullModem cable;
    ASSERT_TRUE(cable.Start({"--link-a", link}));
    setenv("TAVRO_COM1", link.c_str(), 1);
    int b = OpenEnd(cable.pathB);
    ASSERT_GE(b, 0);
    int16_t id = OpenComm("com1", 1024, 256);
    ASSERT_EQ(id, 0) << platform::CommLastOpenError();
    DCB d = ProgramDcb(0);
    ASSERT_EQ(SetCommState(&d), 0);

    cable.Signal(SIGUSR1);
    WORD errors = 0;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(errors & CE_IOE) && Clock::now() < deadline) {
        char c;
        if (ReadComm(id, &c, 1) <= 0) {
            errors |= static_cast<WORD>(GetCommError(id, nullptr));
        }
    }
    EXPECT_EQ(errors, CE_IOE);
    EXPECT_EQ(CloseComm(id), 0);
    EXPECT_LT(OpenComm("com1", 1024, 256), 0) << "opened while unplugged";

    cable.Signal(SIGUSR1);
    std::string replugged = cable.NextPath('A');
    ASSERT_FALSE(replugged.empty()) << "side A was not plugged back in";
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), replugged);
    id = OpenComm("com1", 1024, 256);
    ASSERT_EQ(id, 0) << platform::CommLastOpenError();
    ASSERT_EQ(SetCommState(&d), 0);
    ASSERT_EQ(WriteComm(id, "ping", 4), 4);
    ASSERT_EQ(write(b, "pong", 4), 4);
    std::string atB;
    std::string atA;
    deadline = Clock::now() + std::chrono::seconds(10);
    while ((atA.size() < 4 || atB.size() < 4) && Clock::now() < deadline) {
        char c;
        if (ReadComm(id, &c, 1) == 1) {
            atA += c;
        }
        char buffer[16];
        ssize_t n = read(b, buffer, sizeof buffer);
        if (n > 0) {
            atB.append(buffer, static_cast<size_t>(n));
        }
    }
    EXPECT_EQ(atA, "pong");
    EXPECT_EQ(atB, "ping");
    EXPECT_EQ(CloseComm(id), 0);
    close(b);
    unsetenv("TAVRO_COM1");
    EXPECT_EQ(cable.Stop(SIGTERM), 0);
}

// A frame larger than the line's queues take at once (the pty's buffer and
// the cable's) is written as the paced line drains them, within the
// caller's deadline: all of it queued, no CE_TXFULL, every byte across in
// its order.
TEST(NullModem, DriverWritesALargeFrameAsThePacedLineDrains) {
    NullModem cable;
    ASSERT_TRUE(cable.Start({"--rate", "115200"}));
    setenv("TAVRO_COM1", cable.pathA.c_str(), 1);
    int16_t id = OpenComm("com1", 1024, 256);
    ASSERT_EQ(id, 0) << platform::CommLastOpenError();
    DCB d = ProgramDcb(0);
    d.BaudRate = 115200;
    ASSERT_EQ(SetCommState(&d), 0);
    int b = OpenEnd(cable.pathB);
    ASSERT_GE(b, 0);

    std::string frame = Pattern(32000, 9);
    // The far end reads as a peer does, while the write waits: what the
    // queues on the way hold depends on how the machine's speed chunks the
    // bytes, so the write must not rely on them holding all of the rest.
    std::string got;
    std::thread peer([&] {
        auto deadline = Clock::now() + std::chrono::seconds(60);
        while (got.size() < frame.size() && Clock::now() < deadline) {
            pollfd p{b, POLLIN, 0};
            poll(&p, 1, 100);
            char buffer[4096];
            ssize_t r = read(b, buffer, sizeof buffer);
            if (r > 0) {
                got.append(buffer, static_cast<size_t>(r));
            }
        }
    });
    WakeAfter(30000);
    int16_t n = WriteComm(id, frame.data(), static_cast<int16_t>(frame.size()));
    CancelWake();
    EXPECT_EQ(n, static_cast<int16_t>(frame.size()));
    EXPECT_EQ(GetCommError(id, nullptr) & CE_TXFULL, 0);
    // Waits move the transmit queue on until the peer has everything.
    COMSTAT stat{};
    GetCommError(id, &stat);
    for (auto deadline = Clock::now() + std::chrono::seconds(30);
         stat.cbOutQue > 0 && Clock::now() < deadline; GetCommError(id, &stat)) {
        char c;
        ReadComm(id, &c, 1);
    }
    peer.join();
    EXPECT_EQ(got.size(), frame.size());
    EXPECT_TRUE(got == frame) << "bytes lost or out of order";
    EXPECT_EQ(CloseComm(id), 0);
    close(b);
    unsetenv("TAVRO_COM1");
    EXPECT_EQ(cable.Stop(SIGTERM), 0);
}

TEST(NullModem, HelpAndUsageErrors) {
    auto run = [](const std::vector<std::string>& args, std::string* out) {
        Pipe pipe;
        EXPECT_TRUE(pipe.ok());
        ChildProcess tool = StartNullModem(args, pipe, true);
        *out += pipe.ReadAll();
        return tool.Wait();
    };
    std::string out;
    EXPECT_EQ(run({"--help"}, &out), 0);
    for (const char* option : {"--link-a", "--link-b", "--pace", "--rate", "--fifo", "--latency",
                               "--stats", "--drop", "--flip", "--insert", "--seed", "--direction",
                               "--hangup-after", "--hangup-side", "SIGUSR1", "SIGTERM"}) {
        EXPECT_NE(out.find(option), std::string::npos) << option;
    }
    for (std::vector<std::string> bad :
         std::vector<std::vector<std::string>>{{"--bogus"},
                                               {"--drop", "2"},
                                               {"--drop"},
                                               {"--direction", "up"},
                                               {"--seed", "x"},
                                               {"--rate", "0"},
                                               {"--rate", "fast"},
                                               {"--fifo", "0"},
                                               {"--fifo", "257"},
                                               {"--latency", "1001"},
                                               {"--latency", "-1"}}) {
        SCOPED_TRACE(bad[0]);
        out.clear();
        EXPECT_EQ(run(bad, &out), 2);
    }
}

}  // namespace
