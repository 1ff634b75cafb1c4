// The help viewer's text on the console: as it stands into a pipe or file,
// through the pager when the output is a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/base/event_wait.h"
#include "platform/frontend/console/console_frontend.h"
#include "tests/support/pipe.h"
#include "tests/support/pty.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace {

using platform::ConsoleFrontEnd;

constexpr PtyOptions kTerminal{.openSlave = true, .echo = false, .raw = true};

// Sets PAGER for one test and puts back what was there.
class PagerVariable {
public:
    explicit PagerVariable(const std::optional<std::string>& value) {
        const char* old = std::getenv("PAGER");
        if (old != nullptr) {
            saved_ = old;
        }
        Set(value);
    }
    ~PagerVariable() { Set(saved_); }

private:
    static void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv("PAGER", value->c_str(), 1);
        } else {
            unsetenv("PAGER");
        }
    }
    std::optional<std::string> saved_;
};

const char kText[] = "Contents\n========\n\nGetting started\n";

TEST(ConsoleHelpText, IntoAPipeItIsWrittenAsItStands) {
    PagerVariable pager(std::string("false"));  // must not run
    Pipe out, err;
    {
        ConsoleFrontEnd frontEnd(out.write, err.write, "");
        frontEnd.ShowHelpText(kText);
    }
    EXPECT_EQ(ReadWaiting(out.read, 50), kText);
    EXPECT_EQ(ReadWaiting(err.read, 20), "");
}

TEST(ConsoleHelpText, OnATerminalItGoesThroughThePager) {
    TempDir dir("tavro-pager");
    ASSERT_TRUE(dir.ok());
    std::string paged = (dir / "paged.txt").string();
    // The pager reads the text on its input and writes to the terminal.
    PagerVariable pager("cat > '" + paged + "'; echo PAGER-RAN");
    Pty pty(kTerminal);
    ASSERT_GE(pty.slave(), 0);
    Pipe err;
    {
        ConsoleFrontEnd frontEnd(pty.slave(), err.write, "");
        frontEnd.ShowHelpText(kText);
    }
    EXPECT_EQ(ReadWholeFile(paged), kText);
    EXPECT_EQ(ReadWaiting(pty.master(), 200), "PAGER-RAN\n")
        << "the pager's output on the terminal";
    EXPECT_EQ(ReadWaiting(err.read, 20), "");
}

TEST(ConsoleHelpText, APagerThatQuitsEarlyEndsTheShowing) {
    // A pager that reads a little and quits: the rest of a long text meets a
    // closed pipe, which must neither kill the program nor hang it.
    PagerVariable pager(std::string("head -c 10 > /dev/null"));
    std::string longText(1 << 20, 'x');
    Pty pty(kTerminal);
    ASSERT_GE(pty.slave(), 0);
    Pipe err;
    {
        ConsoleFrontEnd frontEnd(pty.slave(), err.write, "");
        frontEnd.ShowHelpText(longText.c_str());
    }
    EXPECT_EQ(ReadWaiting(pty.master(), 50), "");
    EXPECT_EQ(ReadWaiting(err.read, 20), "");
}

TEST(ConsoleHelpText, APagerThatCannotRunIsNamedAndTheTextShownAsItStands) {
    PagerVariable pager(std::string("/nonexistent/pager"));
    Pty pty(kTerminal);
    ASSERT_GE(pty.slave(), 0);
    Pipe err;
    {
        ConsoleFrontEnd frontEnd(pty.slave(), err.write, "");
        frontEnd.ShowHelpText(kText);
    }
    std::string shown = ReadWaiting(pty.master(), 200);
    EXPECT_NE(shown.find("Getting started"), std::string::npos) << shown;
    std::string said = ReadWaiting(err.read, 50);
    EXPECT_NE(said.find("tavro: the pager \"/nonexistent/pager\" cannot be run"), std::string::npos)
        << said;
}

// The pager runs beside the program: showing the help returns at once, and
// what the program writes meanwhile reaches the terminal after the pager.
TEST(ConsoleHelpText, TheProgramGoesOnWhileThePagerShowsTheHelp) {
    TempDir dir("tavro-pager");
    ASSERT_TRUE(dir.ok());
    std::string gate = (dir / "gate").string();
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // It shows the help until the test opens and closes the gate.
    PagerVariable pager("cat > /dev/null; echo PAGER-START; cat '" + gate +
                        "' > /dev/null; echo PAGER-END");
    Pty pty(kTerminal);
    ASSERT_GE(pty.slave(), 0);
    Pipe err;
    std::string shown;
    {
        ConsoleFrontEnd frontEnd(pty.slave(), err.write, "");
        frontEnd.ShowHelpText(kText);
        frontEnd.TextInserted(1, 0, "a line of the log\r\n", 19, true);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shown.find("PAGER-START") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            shown += ReadWaiting(pty.master(), 50);
        }
        int opened = open(gate.c_str(), O_WRONLY | O_CLOEXEC);  // the pager waits on it
        ASSERT_GE(opened, 0);
        close(opened);
        while (shown.find("a line") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            platform::IdleWait(50);
            shown += ReadWaiting(pty.master(), 0);
        }
    }
    EXPECT_EQ(shown, "PAGER-START\nPAGER-END\na line of the log\n");
    EXPECT_EQ(ReadWaiting(err.read, 20), "");
}

}  // namespace
