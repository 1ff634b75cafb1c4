// The end-to-end tests' fixture: real tavro processes on real
// pseudo-terminals, joined by the nullmodem cable, by the test itself, or
// facing a scripted peer; each copy in a directory of its own (its working
// and settings directory, with its standard output and error as logs).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/integration/background_thread.h"
#include "tests/integration/processes.h"
#include "tests/support/child_process.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// CR LF lines of printable characters, 0 to 253 bytes each, until at least
// `size` bytes; the same text for the same seed.
inline std::string TextOfSize(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(0, 253);
    std::uniform_int_distribution<int> printable(0x20, 0x7E);
    std::string text;
    while (text.size() < size) {
        int n = length(random);
        for (int i = 0; i < n; ++i) {
            text += static_cast<char>(printable(random));
        }
        text += "\r\n";
    }
    return text;
}

inline size_t FileSize(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<size_t>(size);
}

// A peer on a pty of its own: reads the frames tavro sends and answers
// each with what `answers` gives for it (frames counted from 1; nothing when
// that is empty).
class ScriptedPeer {
public:
    using Answers = std::function<std::string(int frame)>;
    explicit ScriptedPeer(Answers answers) : answers_(std::move(answers)) {}
    // Answers every frame with `answer` (or never, when answer is 0); with
    // `answers` given, only that many frames, the later ones not at all.
    explicit ScriptedPeer(char answer, int answers = -1)
        : ScriptedPeer([answer, answers](int frame) {
              bool answered = answer != 0 && (answers < 0 || frame <= answers);
              return answered ? std::string(1, answer) : std::string();
          }) {}

    bool ok() const { return pty_.ok(); }
    const std::string& port() const { return pty_.slavePath(); }
    int framesSeen() const { return frames_; }
    std::string firstFrame() {
        std::lock_guard lock(mutex_);
        return firstFrame_;
    }

private:
    void Run(const std::atomic<bool>& stop) {
        std::string frame;
        bool afterCr = false;
        while (!stop) {
            int b = pty_.ReadByte(20ms);
            if (b < 0) {
                continue;
            }
            frame += static_cast<char>(b);
            if (afterCr) {
                EndFrame(frame);
                frame.clear();
                afterCr = false;
            } else if (b == '\r') {
                afterCr = true;
            }
        }
    }

    void EndFrame(const std::string& frame) {
        {
            std::lock_guard lock(mutex_);
            if (frames_ == 0) {
                firstFrame_ = frame;
            }
        }
        pty_.Write(answers_(++frames_));
    }

    Pty pty_{kPortLine};
    Answers answers_;
    std::atomic<int> frames_ = 0;
    std::mutex mutex_;
    std::string firstFrame_;
    BackgroundThread thread_{[this](const std::atomic<bool>& stop) { Run(stop); }};
};

// Two ptys joined by the test: every byte from one master goes to the other.
class JoinedPtys {
public:
    bool ok() const { return a_.ok() && b_.ok(); }
    const std::string& portA() const { return a_.slavePath(); }
    const std::string& portB() const { return b_.slavePath(); }

private:
    // Moves what `from` has to `to`, waiting while `to` is full.
    static void Forward(const Pty& from, const Pty& to) {
        char buf[4096];
        ssize_t n = read(from.master(), buf, sizeof buf);
        if (n > 0) {
            to.Write(std::string(buf, static_cast<size_t>(n)));
        }
    }

    void Run(const std::atomic<bool>& stop) {
        while (!stop) {
            pollfd p[2] = {{a_.master(), POLLIN, 0}, {b_.master(), POLLIN, 0}};
            int ready = poll(p, 2, 20);
            bool moved = false;
            if (ready > 0 && (p[0].revents & POLLIN)) {
                Forward(a_, b_);
                moved = true;
            }
            if (ready > 0 && (p[1].revents & POLLIN)) {
                Forward(b_, a_);
                moved = true;
            }
            if (!moved) {
                // Hang-up while a side has no slave open: look again later.
                std::this_thread::sleep_for(2ms);
            }
        }
    }

    Pty a_{kPortLine};
    Pty b_{kPortLine};
    BackgroundThread thread_{[this](const std::atomic<bool>& stop) { Run(stop); }};
};

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.ok()); }

    void TearDown() override {
        if (HasFailure()) {
            temp_.Keep();
            std::cerr << "logs kept in " << root_ << "\n";
        }
    }

    // A new working directory (also the settings directory) for one copy.
    fs::path Dir(const std::string& name) {
        fs::path dir = root_ / name;
        fs::create_directories(dir);
        return dir;
    }

    // One case of a table, over a cable of its own: the cable started, the
    // two copies' directories (named for the case) made and the file to send
    // written into the transmitting one. Fails when the cable does not start.
    ::testing::AssertionResult StartCase(const std::string& name, const std::string& fileName,
                                         const std::string& content, Cable* cable, fs::path* rx,
                                         fs::path* tx) {
        ::testing::AssertionResult started = StartCable(cable);
        if (!started) {
            return started;
        }
        *rx = Dir("rx-" + name);
        *tx = Dir("tx-" + name);
        WriteWholeFile(*tx / fileName, content);
        return started;
    }

    ChildProcess StartTavro(const fs::path& dir, const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& ports) {
        return StartTavroIn(dir, dir, args, ports);
    }

    // A copy working in `workDir` with its settings and logs in `dir`.
    ChildProcess StartTavroIn(const fs::path& workDir, const fs::path& dir,
                              const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& ports) {
        return StartConsoleTavro(workDir, dir, args, ports);
    }

    // Starts a cable in a directory of its own.
    ::testing::AssertionResult StartCable(Cable* cable,
                                          const std::vector<std::string>& options = {}) {
        return StartCableIn(Dir("cable-" + std::to_string(++cables_)), options, cable);
    }

    static std::string Log(const fs::path& dir) { return ReadWholeFile(dir / "stdout.log"); }
    static std::string Errors(const fs::path& dir) { return ReadWholeFile(dir / "stderr.log"); }

    // Receiver on port A, then, once it waits, sender on port B; both with
    // /x. Expects both to finish with exit code 0.
    void RunTransfer(const std::string& portA, const std::string& portB,
                     const std::string& receiveOption, const fs::path& rx, const fs::path& tx) {
        ChildProcess receiver =
            StartTavro(rx, {"out.txt", "/p1" + receiveOption, "/x"}, {{"TAVRO_COM1", portA}});
        ASSERT_TRUE(WaitForText(rx / "stdout.log", "Waiting for file \"out.txt\"", 10s))
            << Log(rx) << Errors(rx);
        ChildProcess sender = StartTavro(tx, {"in.txt", "/p1", "/x"}, {{"TAVRO_COM1", portB}});

        EXPECT_EQ(sender.Wait(60s), 0) << Log(tx) << Errors(tx);
        EXPECT_EQ(receiver.Wait(30s), 0) << Log(rx) << Errors(rx);
        EXPECT_NE(Log(tx).find("File \"in.txt\" transmitted."), std::string::npos) << Log(tx);
        EXPECT_NE(Log(rx).find("File \"out.txt\" received."), std::string::npos) << Log(rx);
    }

    TempDir temp_{"tavro-e2e"};
    const fs::path root_ = temp_.path();
    int cables_ = 0;
};
