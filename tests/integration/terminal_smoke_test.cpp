// The real tavro binary with the full-screen terminal front-end, driven in a
// tmux session: what the screen shows, the menu by keys, and a clean exit.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// One tmux server of its own per test, so nothing else's sessions interfere.
class TerminalSmokeTest : public ::testing::Test {
protected:
    TempDir temp{"tavro-terminal"};
    fs::path dir;
    std::string tmux;

    void SetUp() override {
        if (system("command -v tmux >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "tmux is not installed";
        }
        ASSERT_TRUE(temp.ok());
        dir = temp.path();
        // A socket per test: a server still going away must not be reused.
        static int serial = 0;
        tmux = "tmux -L tavro-smoke-" + std::to_string(getpid()) + "-" + std::to_string(++serial) +
               " ";
        std::string inner = "cd " + Quote(dir.string()) +
                            " && TAVRO_UI=terminal TAVRO_DIR=" + Quote(dir.string()) + " " +
                            Quote(TAVRO_BIN) + "; echo EXIT=$?; sleep 60";
        std::string start = tmux + "new-session -d -s smoke -x 100 -y 30 " + Quote(inner);
        ASSERT_EQ(system(start.c_str()), 0);
    }
    void TearDown() override {
        if (!tmux.empty()) {
            RunCommand(tmux + "kill-server 2>/dev/null");
        }
    }

    std::string Screen() { return RunCommand(tmux + "capture-pane -p -t smoke"); }
    void Send(const std::string& keys) {
        ASSERT_EQ(system((tmux + "send-keys -t smoke " + keys).c_str()), 0);
    }
    // Waits (up to a few seconds) until the screen shows `text`, or no
    // longer shows it with `present` false.
    bool WaitFor(const std::string& text, bool present = true) {
        return WaitUntil([&] { return (Screen().find(text) != std::string::npos) == present; }, 10s,
                         50ms);
    }
};

TEST_F(TerminalSmokeTest, ShowsTheWindowOpensTheMenuAndExitsByItsMnemonic) {
    ASSERT_TRUE(WaitFor("Orvane Dorvik")) << Screen();
    EXPECT_NE(Screen().find("File  Options  Help"), std::string::npos) << Screen();

    Send("F10");
    ASSERT_TRUE(WaitFor("Select a File Name...")) << Screen();
    Send("Escape");
    ASSERT_TRUE(WaitFor("Select a File Name...", false)) << Screen();

    // Alt+X is no accelerator: it does nothing; Alt+F, x is Exit.
    Send("M-x");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Screen().find("EXIT="), std::string::npos) << Screen();
    Send("M-f");
    ASSERT_TRUE(WaitFor("Select a File Name...")) << Screen();
    Send("x");
    ASSERT_TRUE(WaitFor("EXIT=0")) << Screen();
    // The close steps ran: the settings were written.
    EXPECT_TRUE(fs::exists(dir / "vuk.ini"));
    // The terminal was given back: the window is gone from the screen.
    EXPECT_EQ(Screen().find("File  Options  Help"), std::string::npos) << Screen();
}

TEST_F(TerminalSmokeTest, ExitItemOfTheFileMenuEndsTheProgram) {
    ASSERT_TRUE(WaitFor("File  Options  Help")) << Screen();
    Send("M-f");
    ASSERT_TRUE(WaitFor("Select a File Name...")) << Screen();
    Send("Up Enter");  // up from the first item wraps to Exit
    ASSERT_TRUE(WaitFor("EXIT=0")) << Screen();
}

TEST_F(TerminalSmokeTest, FatalSignalGivesTheTerminalBack) {
    ASSERT_TRUE(WaitFor("File  Options  Help")) << Screen();
    std::string pid = RunCommand(tmux + "list-panes -t smoke -F '#{pane_pid}'");
    ASSERT_FALSE(pid.empty());
    // The program is the pane's shell's only child.
    std::string child = RunCommand("pgrep -P " + pid.substr(0, pid.find('\n')));
    ASSERT_FALSE(child.empty());
    ASSERT_EQ(kill(static_cast<pid_t>(std::stol(child)), SIGSEGV), 0);
    ASSERT_TRUE(WaitFor("EXIT=139")) << Screen();
    // Out of the full screen: the window is no longer shown.
    EXPECT_EQ(Screen().find("File  Options  Help"), std::string::npos) << Screen();
    // The terminal's mode came back: the shell echoes what is typed again.
    Send("-l 'echo typed-back'");
    Send("Enter");
    EXPECT_TRUE(WaitFor("typed-back")) << Screen();
}

}  // namespace
