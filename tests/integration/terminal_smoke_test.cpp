// The real tavro binary with the full-screen terminal front-end, driven in a
// tmux session: what the screen shows, the menu and the window by keys, a
// terminal made smaller, the Settings dialog, a transfer's progress line, a
// port pulled and plugged back, and a clean exit.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "tests/integration/receiving_end.h"
#include "tests/integration/shell_quoted.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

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
    }
    // Starts tavro full screen in a 100 x 30 tmux window, with `args` on its
    // command line and `env` (NAME=value ...) before it.
    void Start(const std::string& args = "", const std::string& env = "",
               const std::string& term = "xterm-256color") {
        std::string inner = "cd " + ShellQuoted(dir.string()) + " && " + env + " TERM=" + term +
                            " TAVRO_UI=terminal TAVRO_DIR=" + ShellQuoted(dir.string()) + " " +
                            ShellQuoted(TAVRO_BIN) + " " + args + "; echo EXIT=$?; sleep 60";
        std::string start = tmux + "new-session -d -s smoke -x 100 -y 30 " + ShellQuoted(inner);
        ASSERT_EQ(system(start.c_str()), 0);
    }
    // The row and column where `text` shows first, or -1, -1.
    std::pair<int, int> Where(const std::string& text) {
        std::istringstream lines(Screen());
        std::string line;
        for (int row = 0; std::getline(lines, line); ++row) {
            size_t at = line.find(text);
            if (at != std::string::npos) {
                return {row, static_cast<int>(at)};
            }
        }
        return {-1, -1};
    }
    void TearDown() override {
        if (!tmux.empty()) {
            RunCommand(tmux + "kill-server 2>/dev/null");
        }
    }

    std::string Screen() { return RunCommand(tmux + "capture-pane -p -t smoke"); }
    std::string PaneTitle() { return RunCommand(tmux + "display -p -t smoke '#{pane_title}'"); }
    void Send(const std::string& keys) {
        ASSERT_EQ(system((tmux + "send-keys -t smoke " + keys).c_str()), 0);
    }
    // Waits (up to a few seconds) until the screen shows `text`, or no
    // longer shows it with `present` false.
    bool WaitFor(const std::string& text, bool present = true) {
        return WaitUntil([&] { return (Screen().find(text) != std::string::npos) == present; }, 10s,
                         50ms);
    }
    // Sends `keys`, then waits as WaitFor does; a failure shows the screen.
    ::testing::AssertionResult Press(const std::string& keys, const std::string& text,
                                     bool present = true) {
        Send(keys);
        if (WaitFor(text, present)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "after " << keys << ", \"" << text << "\" "
                                             << (present ? "never showed" : "stayed") << "\n"
                                             << Screen();
    }
    // Alt+F opens the File menu, x is its Exit; the pane's shell then shows
    // the program's exit status.
    ::testing::AssertionResult ExitByTheFileMenu() {
        ::testing::AssertionResult menu = Press("M-f", "Select a File Name...");
        return menu ? Press("x", "EXIT=0") : menu;
    }
};

TEST_F(TerminalSmokeTest, ShowsTheWindowOpensTheMenuAndExitsByItsMnemonic) {
    Start();
    ASSERT_TRUE(WaitFor("Orvane Dorvik")) << Screen();
    EXPECT_NE(Screen().find("File  Options  Help"), std::string::npos) << Screen();

    ASSERT_TRUE(Press("F10", "Select a File Name..."));
    ASSERT_TRUE(Press("Escape", "Select a File Name...", false));

    // Alt+X is no accelerator: it does nothing; Alt+F, x is Exit.
    Send("M-x");
    // Keys are taken in order: once the menu F10 opens is shown, Alt+X has
    // been handled, and the program is still there.
    ASSERT_TRUE(Press("F10", "Select a File Name...")) << Screen();
    EXPECT_EQ(Screen().find("EXIT="), std::string::npos) << Screen();
    ASSERT_TRUE(Press("Escape", "Select a File Name...", false));
    ASSERT_TRUE(ExitByTheFileMenu());
    // The close steps ran: the settings were written.
    EXPECT_TRUE(fs::exists(dir / "vuk.ini"));
    // The terminal was given back: the window is gone from the screen.
    EXPECT_EQ(Screen().find("File  Options  Help"), std::string::npos) << Screen();
}

// Help > Contents opens the viewer on the manual the build tree holds; a
// link leads on, Esc closes the viewer and the main window takes the keys
// again.
TEST_F(TerminalSmokeTest, HelpContentsShowsTheManualsFirstTopic) {
    Start();
    ASSERT_TRUE(WaitFor("File  Options  Help")) << Screen();
    ASSERT_TRUE(Press("M-h", "Search for Help on..."));
    ASSERT_TRUE(Press("c", "TAVRO Help Contents"));
    EXPECT_NE(Screen().find("Help: tavro.hlp"), std::string::npos) << Screen();
    EXPECT_NE(Screen().find("Getting started"), std::string::npos) << Screen();
    ASSERT_TRUE(Press("Tab Enter", "A transfer needs two machines"));
    ASSERT_TRUE(Press("Escape", "A transfer needs two machines", false));
    ASSERT_TRUE(ExitByTheFileMenu());
}

TEST_F(TerminalSmokeTest, ExitItemOfTheFileMenuEndsTheProgram) {
    Start();
    ASSERT_TRUE(WaitFor("File  Options  Help")) << Screen();
    ASSERT_TRUE(Press("M-f", "Select a File Name..."));
    ASSERT_TRUE(Press("Up Enter", "EXIT=0"));  // up from the first item wraps to Exit
}

// In a UTF-8 locale, characters typed into the file dialog's name field
// show as themselves on the real terminal (wide curses, the cells' rule), a
// wide one in its two columns; Esc closes the dialog, and a signal ends the
// program from it.
TEST_F(TerminalSmokeTest, TypedUtf8ShowsAsItselfAndASignalEndsTheDialog) {
    Start("", "LANG=C.UTF-8");
    ASSERT_TRUE(WaitFor("File  Options  Help")) << Screen();
    ASSERT_TRUE(Press("M-f", "Select a File Name..."));
    ASSERT_TRUE(Press("Enter", "File Name:"));
    ASSERT_TRUE(
        Press("-l 'Gr\xc3\xbc\xc3\x9f"
              "e \xe2\x80\x94 \xc3\x9c \xe6\x97\xa5.txt'",
              "Gr\xc3\xbc\xc3\x9f"
              "e \xe2\x80\x94 \xc3\x9c \xe6\x97\xa5.txt"));
    ASSERT_TRUE(Press("Escape", "File Name:", false));
    ASSERT_TRUE(Press("M-f", "Select a File Name..."));
    ASSERT_TRUE(Press("Enter", "File Name:"));
    std::string pid = RunCommand(tmux + "list-panes -t smoke -F '#{pane_pid}'");
    ASSERT_FALSE(pid.empty());
    // The program is the pane's shell's only child.
    std::string child = RunCommand("pgrep -P " + pid.substr(0, pid.find('\n')));
    ASSERT_FALSE(child.empty());
    ASSERT_EQ(kill(static_cast<pid_t>(std::stol(child)), SIGTERM), 0);
    EXPECT_TRUE(WaitFor("EXIT=0")) << Screen();
}

TEST_F(TerminalSmokeTest, FatalSignalGivesTheTerminalBack) {
    Start();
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

TEST_F(TerminalSmokeTest, MovesTheWindowWithTheKeyboard) {
    Start("/o80,64,480,320");
    ASSERT_TRUE(WaitFor("Orvane Dorvik")) << Screen();
    std::pair<int, int> before = Where("Orvane Dorvik");
    ASSERT_TRUE(Press("M-Space", "Maximize"));
    Send("m");
    Send("Right Right Right Right Down Down Enter");
    ASSERT_TRUE(WaitUntil([&] { return Where("Orvane Dorvik").first == before.first + 2; }, 5s))
        << Screen();
    EXPECT_EQ(Where("Orvane Dorvik").second, before.second + 4) << Screen();
    // The moved window is where the settings say at the end.
    ASSERT_TRUE(ExitByTheFileMenu());
    EXPECT_NE(ReadWholeFile(dir / "vuk.ini").find("Position=112 96 480 320"), std::string::npos)
        << ReadWholeFile(dir / "vuk.ini");
}

TEST_F(TerminalSmokeTest, ATerminalMadeSmallerKeepsTheTitleBarOnScreen) {
    Start("/o0,0,800,464");
    ASSERT_TRUE(WaitFor("Orvane Dorvik")) << Screen();
    RunCommand(tmux + "resize-window -t smoke -x 60 -y 16");
    // The title bar and its buttons within the 60 columns.
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::pair<int, int> close = Where("[x]");
            return close.first == 0 && close.second > 0 && close.second + 3 <= 60;
        },
        5s))
        << Screen();
    EXPECT_GE(Where("Orvane Dorvik").second, 0) << Screen();
    ASSERT_TRUE(ExitByTheFileMenu());
    // Where the user left it, not where the smaller terminal showed it.
    EXPECT_NE(ReadWholeFile(dir / "vuk.ini").find("Position=0 0 800 464"), std::string::npos)
        << ReadWholeFile(dir / "vuk.ini");
}

TEST_F(TerminalSmokeTest, TheSettingsDialogIsDrawnWhole) {
    Start();
    ASSERT_TRUE(WaitFor("File  Options  Help")) << Screen();
    ASSERT_TRUE(Press("M-o", "Settings..."));
    ASSERT_TRUE(Press("s", "Communications Settings"));
    std::string screen = Screen();
    // Each option whole and the group frames around them (the frames' line
    // pieces show as letters in a capture: x is a vertical line).
    for (const char* text :
         {"Baud rate", "( ) 19200", "(*) 9600", "( ) Com1", "(*) Com2", "( ) 2 Bits", "(*) None",
          "( ) Even", "[ Connect ]", "[ Ok ]", "[ Cancel ]"}) {
        EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    }
    EXPECT_NE(screen.find("x( ) 19200  x"), std::string::npos) << screen;
    EXPECT_NE(screen.find("x( ) 2 Bitsx"), std::string::npos) << screen;
    ASSERT_TRUE(Press("Escape", "Communications Settings", false));
}

// The bottom line names the open port's device while connected; while the
// Settings dialog is open, the device of the Com button with the focus.
TEST_F(TerminalSmokeTest, TheStatusLineNamesThePortsDevice) {
    Pty line(kPortLine);
    ASSERT_TRUE(line.ok());
    const std::string com1 = "COM1 = " + line.slavePath() + ", a pseudo-terminal";
    const std::string com2 = "COM2 = " + (dir / "no-such-device").string() + ", not there";
    Start("/p1c", "TAVRO_COM1=" + ShellQuoted(line.slavePath()) +
                      " TAVRO_COM2=" + ShellQuoted((dir / "no-such-device").string()));
    ASSERT_TRUE(WaitFor(com1)) << Screen();
    EXPECT_EQ(Where(com1).first, 29) << Screen();
    // Disconnected: nothing to name.
    ASSERT_TRUE(Press("M-o", "Settings..."));
    ASSERT_TRUE(Press("c", com1, false));
    ASSERT_TRUE(Press("M-o", "Settings..."));
    ASSERT_TRUE(Press("s", "Communications Settings"));
    ASSERT_TRUE(WaitFor(com1)) << Screen();
    // Down moves the focus (and the mark) to Com2.
    ASSERT_TRUE(Press("Down", com2));
    ASSERT_TRUE(Press("Up", com1));
    ASSERT_TRUE(Press("Escape", com1, false));
    ASSERT_TRUE(ExitByTheFileMenu());
}

TEST_F(TerminalSmokeTest, SendingAFileShowsItsProgress) {
    {
        std::ofstream in(dir / "in.txt", std::ios::binary);
        for (int i = 0; i < 300; ++i) {
            in << "line " << i << " of the file that is sent while the screen shows how far\r\n";
        }
    }
    // A cable paced at 38400 bit/s: about five seconds for the file.
    ReceivingEnd far;
    ASSERT_TRUE(StartReceivingEnd(dir, {"--rate", "38400"}, &far));
    Start("in.txt /p1 /s /x", "TAVRO_COM1=" + ShellQuoted(far.senderPort()));
    // The bottom line: the file, the lines, the share and the rate.
    ASSERT_TRUE(WaitFor("Sending in.txt: ")) << Screen();
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::string screen = Screen();
            return screen.find("%), ") != std::string::npos &&
                   screen.find("/s") != std::string::npos &&
                   screen.find("left") != std::string::npos;
        },
        5s))
        << Screen();
    std::pair<int, int> progress = Where("Sending in.txt: ");
    EXPECT_EQ(progress.first, 29) << Screen();  // the bottom line, outside the window
    ASSERT_TRUE(WaitFor("EXIT=0")) << Screen();
    EXPECT_EQ(far.receiver.Wait(10s), 0);
    EXPECT_EQ(ReadWholeFile(dir / "rx" / "out.txt"), ReadWholeFile(dir / "in.txt"));
}

// A port pulled and plugged back in while connected (the cable unplugs the
// side behind a link, as an adapter behind its stable name): the port is
// closed as a hang-up, the pane and the bottom line say so, and once the
// device is back Connect from the menu opens it again, no restart.
TEST_F(TerminalSmokeTest, APortPulledAndPluggedBackConnectsAgain) {
    Cable cable;
    fs::path link = dir / "com1";
    fs::create_directories(dir / "cable");
    ASSERT_TRUE(StartCableIn(dir / "cable", {"--link-a", link.string()}, &cable));
    // A window as wide as the terminal, so the device paths show whole.
    Start("/p1c /o0,0,800,400", "TAVRO_COM1=" + ShellQuoted(link.string()));
    std::string opened = "Communications port opened: COM1 (" + link.string() + ")";
    ASSERT_TRUE(WaitFor(opened)) << Screen();

    cable.process.Signal(SIGUSR1);
    std::string hungUp = "COM1 (" + link.string() + ") hung up";
    ASSERT_TRUE(WaitFor("--- " + hungUp)) << Screen();
    ASSERT_TRUE(WaitFor("Communications port closed.")) << Screen();
    // The bottom line, outside the window, says it too.
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::istringstream lines(Screen());
            std::string line;
            for (int row = 0; row < 30 && std::getline(lines, line); ++row) {
                if (row == 29) {
                    return line.find(hungUp) != std::string::npos;
                }
            }
            return false;
        },
        10s))
        << Screen();

    cable.process.Signal(SIGUSR1);
    ASSERT_TRUE(WaitUntil([&] { return fs::is_symlink(link); }, 10s)) << "not plugged back in";
    auto count = [&](const std::string& text) {
        std::string screen = Screen();
        int n = 0;
        for (size_t at = screen.find(text); at != std::string::npos;
             at = screen.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    ASSERT_TRUE(Press("M-o", "Connect"));
    Send("c");
    ASSERT_TRUE(WaitUntil([&] { return count(opened) == 2; }, 10s)) << Screen();
    ASSERT_TRUE(ExitByTheFileMenu());
    cable.process.Signal(SIGTERM);
    EXPECT_EQ(cable.process.Wait(), 0);
}

// The terminal's own title is the window's while the program runs and what
// it was before afterwards.
TEST_F(TerminalSmokeTest, TheTerminalsTitleIsSetAndGivenBack) {
    Start();
    ASSERT_TRUE(WaitFor("File  Options  Help")) << Screen();
    ASSERT_TRUE(WaitUntil([&] { return PaneTitle() == "Orvane Dorvik\n"; }, 5s)) << PaneTitle();
    ASSERT_TRUE(ExitByTheFileMenu());
    EXPECT_NE(PaneTitle(), "Orvane Dorvik\n");
}

// Terminals of other kinds: one that cannot place the cursor runs the
// console with a note; one without dim shows grayed items in brackets; one
// without an alternate screen is cleared at exit, so the last picture does
// not stay behind.
TEST_F(TerminalSmokeTest, DumbAndVt100Terminals) {
    Start("/c", "", "dumb");
    ASSERT_TRUE(WaitFor("communications port")) << Screen();
    EXPECT_NE(Screen().find("the full-screen terminal cannot be used (TERM=dumb cannot place"),
              std::string::npos)
        << Screen();
    // A server of its own for the second part: one still going away must
    // not be reused.
    RunCommand(tmux + "kill-server 2>/dev/null");
    tmux = tmux.substr(0, tmux.size() - 1) + "-vt100 ";

    Start("", "", "vt100");
    ASSERT_TRUE(WaitFor("File  Options  Help")) << Screen();
    ASSERT_TRUE(Press("M-f", "Select a File Name..."));
    EXPECT_NE(Screen().find("[Send]"), std::string::npos) << Screen();
    ASSERT_TRUE(Press("x", "EXIT=0"));
    EXPECT_EQ(Screen().find("Orvane Dorvik"), std::string::npos) << Screen();
}

// A terminal with colours gets them: the active title bar white on blue,
// the menu bar black on cyan (as tmux reports the cells it shows).
TEST_F(TerminalSmokeTest, AColourTerminalShowsColours) {
    Start();
    ASSERT_TRUE(WaitFor("File  Options  Help")) << Screen();
    std::string cells = RunCommand(tmux + "capture-pane -e -p -t smoke");
    EXPECT_NE(cells.find("\x1b[44m"), std::string::npos) << "no blue title bar";
    EXPECT_NE(cells.find("\x1b[46m"), std::string::npos) << "no cyan menu bar";
}

}  // namespace
