// Every signal that ends the program, in every state it can be in: idle,
// connected, transmitting with a long answer timeout, receiving, and with a
// dialog open in the full-screen front-end. Each ends the run at once (well
// within the timeouts it was waiting on) with the status the state gives,
// without a sanitizer report, with the terminal given back as it was, the
// port free for the next copy and the file being received untouched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/integration/processes.h"
#include "tests/integration/transfer_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/pty.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace {

enum class State { Idle, Connected, Transmitting, Receiving, InADialog };

struct SignalCase {
    int signo;
    State state;
};

const char* SignalName(int signo) {
    switch (signo) {
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "SIGTERM";
    }
}

const char* StateName(State state) {
    switch (state) {
        case State::Idle:
            return "idle";
        case State::Connected:
            return "connected";
        case State::Transmitting:
            return "transmitting";
        case State::Receiving:
            return "receiving";
        case State::InADialog:
            return "in a dialog";
    }
    return "?";
}

// Whether the process has a handler of its own for signo (SigCgt in its
// status): from then on the signal is the program's to honour.
bool Catches(pid_t pid, int signo) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signo - 1)) & 1;
        }
    }
    return false;
}

// What a sanitizer prints when it finds a fault.
bool HasSanitizerReport(const std::string& errors) {
    for (const char* mark :
         {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"}) {
        if (errors.find(mark) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool SameTerminalModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag;
}

// The full-screen front-end on a terminal of its own, whose output the test
// reads.
class Screen {
public:
    Screen() {
        struct winsize size {};
        size.ws_row = 24;
        size.ws_col = 80;
        ioctl(terminal_.master(), TIOCSWINSZ, &size);
        tcgetattr(terminal_.slave(), &before_);
    }

    bool ok() const { return terminal_.ok(); }

    ChildProcess Start(const fs::path& dir, const std::vector<std::string>& args) {
        return StartTerminalTavro(terminal_, dir, args);
    }

    // Reads what the program drew until `text` is among it.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
        return WaitUntil(
            [&] {
                Drain();
                return shown_.find(text) != std::string::npos;
            },
            timeout);
    }

    void Type(const std::string& keys) { terminal_.Write(keys); }
    const std::string& Shown() const { return shown_; }

    // Takes in what the program has drawn so far, without waiting.
    void Drain() { shown_ += ReadWaiting(terminal_.master(), 0, 0); }

    // The terminal modes as the program found them, and the alternate
    // screen it drew on left again.
    bool Restored() {
        Drain();
        termios after{};
        if (tcgetattr(terminal_.slave(), &after) != 0 || !SameTerminalModes(before_, after)) {
            return false;
        }
        size_t entered = shown_.rfind("\x1b[?1049h");
        return entered == std::string::npos ||
               shown_.find("\x1b[?1049l", entered) != std::string::npos;
    }

private:
    Pty terminal_{PtyOptions{.openSlave = true}};
    termios before_{};
    std::string shown_;
};

class SignalTableTest : public TransferTest {
protected:
    // Whether a new copy can open the port the ended one used.
    bool PortFreeAgain(const std::string& port) {
        fs::path dir = Dir("after-" + std::to_string(++afterRuns_));
        ChildProcess next = StartTavro(dir, {"/p1c"}, {{"TAVRO_COM1", port}});
        bool opened = WaitForText(dir / "stdout.log", "Communications port opened", 10s);
        next.Signal(SIGINT);
        next.Wait(10s);
        return opened;
    }

    int afterRuns_ = 0;
};

TEST_F(SignalTableTest, EverySignalEndsTheRunAtOnceInEveryState) {
    const std::string before = "the copy that was there before\r\n";
    int n = 0;
    for (int signo : {SIGINT, SIGHUP, SIGTERM}) {
        for (State state : {State::Idle, State::Connected, State::Transmitting, State::Receiving,
                            State::InADialog}) {
            SignalCase c{signo, state};
            std::string name = std::string(SignalName(c.signo)) + " " + StateName(c.state);
            SCOPED_TRACE(name);
            fs::path dir = Dir("copy-" + std::to_string(++n));
            ScriptedPeer silentPeer(0);
            Pty receivePort(kPortLine);
            ASSERT_TRUE(silentPeer.ok() && receivePort.ok());
            Screen screen;
            ASSERT_TRUE(screen.ok());
            std::string port;
            ChildProcess copy;
            int expected = 0;

            switch (c.state) {
                case State::Idle:
                    copy = StartTavro(dir, {}, {});
                    break;
                case State::Connected:
                    port = silentPeer.port();
                    copy = StartTavro(dir, {"/p1c"}, {{"TAVRO_COM1", port}});
                    ASSERT_TRUE(WaitForText(dir / "stdout.log", "Communications port opened", 10s))
                        << Errors(dir);
                    break;
                case State::Transmitting:
                    // The peer never answers: the sender waits up to 60 s.
                    port = silentPeer.port();
                    WriteWholeFile(dir / "in.txt", "AB\r\nC\r\n");
                    copy = StartTavro(dir, {"in.txt", "/p1", "/d60"}, {{"TAVRO_COM1", port}});
                    ASSERT_TRUE(WaitUntil([&] { return silentPeer.framesSeen() >= 1; }, 10s))
                        << Log(dir) << Errors(dir);
                    expected = 130;
                    break;
                case State::Receiving: {
                    port = receivePort.slavePath();
                    WriteWholeFile(dir / "out.txt", before);
                    copy = StartTavro(dir, {"out.txt", "/p1r", "/d60"}, {{"TAVRO_COM1", port}});
                    ASSERT_TRUE(WaitForText(dir / "stdout.log", "Waiting for file", 10s))
                        << Errors(dir);
                    ASSERT_TRUE(receivePort.Write("AB\r\x90"));
                    ASSERT_EQ(receivePort.ReadByte(10s), 0x06) << Log(dir) << Errors(dir);
                    expected = 130;
                    break;
                }
                case State::InADialog:
                    copy = screen.Start(dir, {});
                    ASSERT_TRUE(screen.WaitFor("Orvane Dorvik", 10s)) << Errors(dir);
                    screen.Type("\x1bh");  // Alt+H: the Help menu
                    ASSERT_TRUE(screen.WaitFor("bout Dorvik", 10s)) << Errors(dir);
                    screen.Type("a");  // its About item
                    ASSERT_TRUE(screen.WaitFor("Version 4.40", 10s)) << Errors(dir);
                    break;
            }
            ASSERT_TRUE(copy.started());
            ASSERT_TRUE(WaitUntil([&] { return Catches(copy.pid(), c.signo); }, 10s));

            copy.Signal(c.signo);
            // At once: far inside every timeout the copy was waiting on.
            auto sent = Clock::now();
            int status = copy.Wait(5s);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            std::printf("%-22s exit %3d after %6.1f ms\n", name.c_str(), status, ms);
            EXPECT_EQ(status, expected) << Log(dir) << Errors(dir);
            EXPECT_FALSE(HasSanitizerReport(Errors(dir))) << Errors(dir);
            if (expected == 130) {
                EXPECT_NE(Errors(dir).find("interrupted"), std::string::npos) << Errors(dir);
            }
            if (c.state == State::Receiving) {
                EXPECT_EQ(ReadWholeFile(dir / "out.txt"), before) << "the target was changed";
                EXPECT_EQ(ReadWholeFile(dir / "out.txt.part"), "AB\r\n");
                EXPECT_NE(Log(dir).find("kept in \"out.txt.part\""), std::string::npos) << Log(dir);
            }
            if (c.state == State::InADialog) {
                EXPECT_TRUE(screen.Restored()) << "the terminal was not given back as it was";
            }
            if (!port.empty() && status != -1) {
                EXPECT_TRUE(PortFreeAgain(port)) << "the port was not given back";
            }
        }
    }
}

}  // namespace
