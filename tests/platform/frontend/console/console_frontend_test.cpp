// The console front-end over pipes and real pseudo-terminals: pane text on
// the output with CR LF as newlines, the title only to a terminal, questions
// on a terminal or cancelled without one; and the choice of front-end.
#include "platform/frontend/console/console_frontend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/event_wait.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/frontend_choice.h"
#include "platform/testing/platform_testing.h"
#include "tests/fakes/driven_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/pipe.h"
#include "tests/support/pty.h"
#include "tests/support/scoped_locale.h"
#include "tests/support/wait_for_text.h"

namespace {

using platform::ConsoleFrontEnd;

// A pseudo-terminal: the test plays the user on the master side. Echo is
// off so the master reads exactly what the front-end wrote.
constexpr PtyOptions kUserTerminal{.openSlave = true, .echo = false};

// ---- Pane text ---------------------------------------------------------------

struct AppendCase {
    const char* name;
    // Each append has an entry at the same index in outputs, which holds all the text written so
    // far and not just what that append added.
    std::vector<std::string> appends;
    // What the output holds after each append.
    std::vector<std::string> outputs;
};

// A CR at the end of an append is held back, since the next append may begin with the LF that
// makes it a newline. "a\r" therefore writes only "a"; a following "\nb" adds "\nb" and drops the
// CR, while a following "b" adds "\rb". An empty append decides nothing, so the CR stays held.
TEST(ConsoleFrontEndTest, AppendedTextWithCrLfAsNewline) {
    const AppendCase cases[] = {
        {"plain text", {"abc"}, {"abc"}},
        {"CR LF in one append", {"a\r\nb"}, {"a\nb"}},
        {"status line", {"\r\n --- Opened. ---\r\n\r\n"}, {"\n --- Opened. ---\n\n"}},
        {"CR LF split across appends", {"a\r", "\nb"}, {"a", "a\nb"}},
        {"CR alone then text", {"a\rb"}, {"a\rb"}},
        {"CR at end then text", {"a\r", "b"}, {"a", "a\rb"}},
        {"CR CR LF", {"\r\r\n"}, {"\r\n"}},
        {"CR, CR, LF in three appends", {"\r", "\r", "\n"}, {"", "\r", "\r\n"}},
        {"bare LF", {"x\ny"}, {"x\ny"}},
        {"empty append keeps a held CR", {"a\r", "", "\n"}, {"a", "a", "a\n"}},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pipe out;
        Pipe err;
        ConsoleFrontEnd frontEnd(out.write, err.write, "");
        std::string written;
        for (size_t i = 0; i < c.appends.size(); ++i) {
            const std::string& text = c.appends[i];
            frontEnd.TextInserted(1, 0, text.data(), text.size(), true);
            // The output is read after each append, not once at the end, because the point at
            // which a held CR appears is part of what is tested.
            written += ReadWaiting(out.read, 20);
            EXPECT_EQ(written, c.outputs[i]) << "after append " << i;
        }
        EXPECT_EQ(ReadWaiting(err.read, 0), "");
    }
}

// On a terminal no byte of the pane's text reaches it as a control: C0
// bytes but tab and the line end in caret notation, C1 controls (a byte, or
// UTF-8 encoded) as \x9b, bytes that are no character of the locale as
// \xNN; characters of the locale as themselves. A pipe or file gets every
// byte unchanged.
TEST(ConsoleFrontEndTest, ControlBytesShowSafelyOnATerminal) {
    struct Case {
        const char* name;
        std::string text;
        std::string inUtf8;   // on a terminal, in a UTF-8 locale
        std::string inAscii;  // on a terminal, in the C locale
    };
    const Case cases[] = {
        {"plain line", "abc\tdef\r\n", "abc\tdef\n", "abc\tdef\n"},
        {"escape sequence", "\x1b[2J\x1b]0;x\a\r\n", "^[[2J^[]0;x^G\n", "^[[2J^[]0;x^G\n"},
        {"C1 CSI",
         "\x9b"
         "31m\r\n",
         "\\x9b31m\n", "\\x9b31m\n"},
        {"UTF-8 CSI",
         "\xc2\x9b"
         "31m",
         "\\x9b31m", "\\xc2\\x9b31m"},
        {"UTF-8 letters", "\xc3\xa9t\xc2\xa0\xe2\x82\xac\r\n", "\xc3\xa9t\xc2\xa0\xe2\x82\xac\n",
         "\\xc3\\xa9t\\xc2\\xa0\\xe2\\x82\\xac\n"},
        {"a wide character and a combining mark",
         "\xe6\x97\xa5"
         "e\xcc\x81",
         "\xe6\x97\xa5"
         "e\\u0301",
         "\\xe6\\x97\\xa5"
         "e\\xcc\\x81"},
        {"lone CR, DEL, NUL-free controls", "a\rb\x7f\x01\x1f", "a^Mb^?^A^_", "a^Mb^?^A^_"},
        {"8-bit text that is no UTF-8", "\xe9\xff\xa0", "\\xe9\\xff\\xa0", "\\xe9\\xff\\xa0"},
        {"a character cut short at the end", "ab\xe2\x82", "ab\\xe2\\x82", "ab\\xe2\\x82"},
    };
    constexpr PtyOptions kRawTerminal{.openSlave = true, .echo = false, .raw = true};
    for (const char* locale : {"C.UTF-8", "C"}) {
        ScopedCtypeLocale ctype(locale);
        ASSERT_TRUE(ctype.ok()) << locale;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + locale);
            Pty pty(kRawTerminal);
            ASSERT_GE(pty.slave(), 0);
            {
                ConsoleFrontEnd frontEnd(pty.slave(), -1, "");
                frontEnd.TextInserted(1, 0, c.text.data(), c.text.size(), true);
            }
            EXPECT_EQ(ReadWaiting(pty.master(), 50),
                      std::string(locale) == "C" ? c.inAscii : c.inUtf8);

            Pipe out;
            {
                ConsoleFrontEnd frontEnd(out.write, -1, "");
                frontEnd.TextInserted(1, 0, c.text.data(), c.text.size(), true);
            }
            std::string plain = c.text;
            for (size_t at = plain.find("\r\n"); at != std::string::npos; at = plain.find("\r\n")) {
                plain.erase(at, 1);
            }
            EXPECT_EQ(ReadWaiting(out.read, 50), plain);
        }
    }
}

// A character split across two appends (an echoed line written in pieces)
// is shown whole.
TEST(ConsoleFrontEndTest, ACharacterSplitAcrossAppendsShowsWhole) {
    ScopedCtypeLocale ctype("C.UTF-8");
    ASSERT_TRUE(ctype.ok());
    Pty pty({.openSlave = true, .echo = false, .raw = true});
    ASSERT_GE(pty.slave(), 0);
    ConsoleFrontEnd frontEnd(pty.slave(), -1, "");
    frontEnd.TextInserted(1, 0, "\xe2\x82", 2, true);
    frontEnd.TextInserted(1, 0, "\xac!", 2, true);
    EXPECT_EQ(ReadWaiting(pty.master(), 50), "\xe2\x82\xac!");
}

TEST(ConsoleFrontEndTest, HeldCrIsWrittenAtTheEnd) {
    Pipe out;
    {
        // The inner scope sets the moment of destruction. While the front-end lives the final CR
        // is held, as an LF could still follow; its destructor writes the CR because nothing can
        // follow any more.
        ConsoleFrontEnd frontEnd(out.write, -1, "");
        frontEnd.TextInserted(1, 0, "a\r", 2, true);
        EXPECT_EQ(ReadWaiting(out.read, 20), "a");
    }
    EXPECT_EQ(ReadWaiting(out.read), "\r");
}

// The last argument of TextInserted says whether the text went in at the end of the pane. Output
// already written to a stream cannot be changed, so only text added at the end is printed.
TEST(ConsoleFrontEndTest, InsertionsNotAtTheEndAndRemovalsPrintNothing) {
    Pipe out;
    ConsoleFrontEnd frontEnd(out.write, -1, "");
    frontEnd.TextInserted(1, 0, "middle", 6, false);
    frontEnd.TextRemoved(1, 0, 10);
    EXPECT_EQ(ReadWaiting(out.read, 20), "");
    // The insertion at the end shows that the earlier calls left nothing behind: neither "middle"
    // nor a held character comes out with it.
    frontEnd.TextInserted(1, 10, "end\r\n", 5, true);
    EXPECT_EQ(ReadWaiting(out.read), "end\n");
}

// ---- Title, diagnostics, message boxes ----------------------------------------

TEST(ConsoleFrontEndTest, TitleGoesToATerminalAsItsTitle) {
    ScopedCtypeLocale ctype("C.UTF-8");
    ASSERT_TRUE(ctype.ok());
    Pty pty(kUserTerminal);
    ASSERT_GE(pty.slave(), 0);
    Pipe out;
    ConsoleFrontEnd frontEnd(out.write, pty.slave(), "");
    frontEnd.TitleChanged(1, "Transmitting [notes.txt]");
    EXPECT_EQ(ReadWaiting(pty.master()), "\x1b]0;Transmitting [notes.txt]\a");
    // Control characters cannot end the sequence or start another; they
    // show as in the pane.
    frontEnd.TitleChanged(1, "a\a\x1b]0;b\n\xc2\x9b");
    EXPECT_EQ(ReadWaiting(pty.master()), "\x1b]0;a^G^[]0;b^J\\x9b\a");
    // A UTF-8 name shows as itself where the locale is UTF-8.
    frontEnd.TitleChanged(1,
                          "Transmitting [Gr\xc3\xbc\xc3\x9f"
                          "e \xe2\x80\x94 \xc3\x9c.txt]");
    EXPECT_EQ(ReadWaiting(pty.master()),
              "\x1b]0;Transmitting [Gr\xc3\xbc\xc3\x9f"
              "e \xe2\x80\x94 \xc3\x9c.txt]\a");
    EXPECT_EQ(ReadWaiting(out.read, 0), "");
}

TEST(ConsoleFrontEndTest, TitleIsNotWrittenWhenErrorOutputIsNoTerminal) {
    Pipe out;
    Pipe err;
    ConsoleFrontEnd frontEnd(out.write, err.write, "");
    frontEnd.TitleChanged(1, "Orvane Dorvik");
    EXPECT_EQ(ReadWaiting(err.read, 20), "");
    EXPECT_EQ(ReadWaiting(out.read, 0), "");
}

TEST(ConsoleFrontEndTest, DiagnosticsAndMessageBoxesGoToErrorOutput) {
    Pipe out;
    Pipe err;
    ConsoleFrontEnd frontEnd(out.write, err.write, "");
    frontEnd.Diagnostic("cannot open /dev/ttyS0: No such file or directory");
    EXPECT_EQ(ReadWaiting(err.read), "tavro: cannot open /dev/ttyS0: No such file or directory\n");

    // The box does not wait for the user: it is written as "title: text" and answered at once. A
    // box with only OK returns IDOK, and one with Retry and Cancel returns IDCANCEL, so a caller
    // that retries in a loop comes to an end.
    EXPECT_EQ(frontEnd.ShowMessageBox(1, "No help directory.", "How to Use Help",
                                      MB_OK | MB_ICONEXCLAMATION),
              IDOK);
    EXPECT_EQ(ReadWaiting(err.read), "How to Use Help: No help directory.\n");
    EXPECT_EQ(frontEnd.ShowMessageBox(1, "x", "y", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(ReadWaiting(err.read), "y: x\n");
    EXPECT_EQ(ReadWaiting(out.read, 0), "");
    EXPECT_FALSE(frontEnd.CanShowDialogs());
}

// ---- Questions ----------------------------------------------------------------

TEST(ConsoleFrontEndTest, QuestionsWithoutATerminalAreCancelled) {
    // Among these, /dev/null can be opened but is no terminal, and the last path cannot be opened
    // at all. They must lead to the same result: each question returns false.
    for (const char* path : {"", "/dev/null", "/nonexistent/tty"}) {
        SCOPED_TRACE(path);
        ConsoleFrontEnd frontEnd(-1, -1, path);
        // The buffer starts with known text, so the check below shows that a cancelled question
        // leaves the caller's answer as it was.
        char out[16] = "unchanged";
        EXPECT_FALSE(frontEnd.AskText("File to Transmit", "notes.txt", out, sizeof out));
        EXPECT_STREQ(out, "unchanged");
        EXPECT_FALSE(frontEnd.AskYesNo("Replace notes.txt?"));
        EXPECT_FALSE(frontEnd.AskRetryCancel("Cannot find notes.txt."));
        EXPECT_FALSE(frontEnd.AskFont(nullptr));
    }
}

// The program's own front-end, in a process that has no controlling terminal
// (as under CI): every question cancels instead of waiting.
TEST(ConsoleFrontEndTest, ProgramFrontEndWithoutControllingTerminalCancels) {
    // The work runs in a child process because setsid cannot be undone; the test program itself
    // keeps its session and its terminal.
    int exitCode = RunInChild([&] {
        setsid();  // leaves the controlling terminal behind
        std::unique_ptr<platform::FrontEnd> frontEnd = platform::MakeConsoleFrontEnd();
        char out[16];
        // The first question that returns true ends the chain and gives exit code 1, so 0 means
        // that all three were cancelled.
        bool asked = frontEnd->AskText("File to Transmit", "notes.txt", out, sizeof out) ||
                     frontEnd->AskYesNo("Replace?") || frontEnd->AskRetryCancel("Missing.");
        return asked ? 1 : 0;
    });
    EXPECT_EQ(exitCode, 0);
}

struct TextCase {
    const char* name;
    const char* prompt;
    const char* initial;
    // The user's input with the key that ends it: "\n" for Enter, or "\x04", which is Ctrl-D and
    // means end of input at the start of a line.
    std::string typed;
    size_t outSize;
    bool expected;
    // Null stands for the long answer of 600 characters, which the test builds itself.
    const char* answer;  // when expected
    std::string shown;   // on the terminal
};

// Answers must fit the buffer with their closing NUL. With 8 bytes "abcdefghijkl" becomes
// "abcdefg", and with 5 bytes the offered name becomes "abcd", though the prompt still shows that
// name in full.
TEST(ConsoleFrontEndTest, AskTextOnATerminal) {
    const TextCase cases[] = {
        {"typed name", "File to Transmit", "notes.txt", "other.txt\n", 64, true, "other.txt",
         "File to Transmit [notes.txt]: "},
        {"Enter takes the offered name", "File to Transmit", "notes.txt", "\n", 64, true,
         "notes.txt", "File to Transmit [notes.txt]: "},
        {"Enter with nothing offered cancels", "File to Receive", "", "\n", 64, false, "",
         "File to Receive: "},
        {"no offer given", "File to Receive", nullptr, "in.txt\n", 64, true, "in.txt",
         "File to Receive: "},
        {"end of input cancels", "File to Transmit", "notes.txt", "\x04", 64, false, "",
         "File to Transmit [notes.txt]: \r\n"},
        {"long answer is cut to the buffer", "File", "", "abcdefghijkl\n", 8, true, "abcdefg",
         "File: "},
        {"offered name is cut too", "File", "abcdefghijkl", "\n", 5, true, "abcd",
         "File [abcdefghijkl]: "},
        {"line longer than one read", "File", "", std::string(600, 'x') + "\n", 1024, true, nullptr,
         "File: "},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty(kUserTerminal);
        ASSERT_GE(pty.slave(), 0);
        // The typing is sent before the question is asked and waits in the terminal, so AskText
        // finds a complete line and the test needs no second thread.
        ASSERT_TRUE(pty.Write(c.typed));
        ConsoleFrontEnd frontEnd(-1, -1, pty.slavePath());
        // The buffer is filled with "#" up to a closing NUL, which makes it a valid string to save
        // and to compare when the question is cancelled.
        std::vector<char> out(c.outSize, '#');
        out[c.outSize - 1] = '\0';
        std::string before(out.data());
        EXPECT_EQ(frontEnd.AskText(c.prompt, c.initial, out.data(), out.size()), c.expected);
        if (!c.expected) {
            EXPECT_EQ(std::string(out.data()), before);
        } else if (c.answer != nullptr) {
            EXPECT_STREQ(out.data(), c.answer);
        } else {
            // The 600 characters show that the front-end goes on reading until the line ends, and
            // does not take the first piece for the whole answer.
            EXPECT_EQ(std::string(out.data()), std::string(600, 'x'));
        }
        // Echo is off, so only the front-end's own output is here. After Ctrl-D the cursor still
        // stands behind the prompt, and the front-end ends that line, which the master sees as CR
        // LF.
        EXPECT_EQ(ReadWaiting(pty.master()), c.shown);
    }
}

struct ChoiceCase {
    // One typed answer with the result expected from each question. At most one of the two is
    // true, because "y" does not mean retry and "r" does not mean yes.
    std::string typed;
    bool yesNo;
    bool retryCancel;
};

// Only a clear yes or retry counts, in either case of letter, as a whole word or after a space. An
// empty line, another letter or end of input gives false, the choice that changes nothing.
TEST(ConsoleFrontEndTest, YesNoAndRetryCancelOnATerminal) {
    const ChoiceCase cases[] = {
        {"y\n", true, false},  {"Y\n", true, false},   {"yes\n", true, false},
        {" y\n", true, false}, {"n\n", false, false},  {"\n", false, false},
        {"r\n", false, true},  {"R\n", false, true},   {"retry\n", false, true},
        {"c\n", false, false}, {"\x04", false, false},
    };
    // Each question is asked on a terminal of its own, with the same typing.
    const struct {
        // Pointers to members let one loop run both questions: ask picks the method to call and
        // answer picks the field of ChoiceCase that holds its expected result.
        bool (ConsoleFrontEnd::*ask)(const char*);
        const char* text;
        const char* prompt;  // how the terminal shows it
        bool ChoiceCase::*answer;
    } questions[] = {
        {&ConsoleFrontEnd::AskYesNo, "Replace notes.txt?", "Replace notes.txt? [y/N] ",
         &ChoiceCase::yesNo},
        {&ConsoleFrontEnd::AskRetryCancel, "Cannot find notes.txt.",
         "Cannot find notes.txt. Retry? [r/C] ", &ChoiceCase::retryCancel},
    };
    for (const ChoiceCase& c : cases) {
        for (const auto& q : questions) {
            SCOPED_TRACE("typed: " + c.typed + " at: " + q.text);
            Pty pty(kUserTerminal);
            ASSERT_GE(pty.slave(), 0);
            ASSERT_TRUE(pty.Write(c.typed));
            ConsoleFrontEnd frontEnd(-1, -1, pty.slavePath());
            EXPECT_EQ((frontEnd.*q.ask)(q.text), c.*q.answer);
            std::string shown = ReadWaiting(pty.master());
            // Searching backwards from position 0 can match only at the start, so this tests a
            // prefix. What follows the prompt is left open, as end of input may add a line end.
            EXPECT_EQ(shown.rfind(q.prompt, 0), 0u) << shown;
        }
    }
}

// A signal at the prompt (Ctrl-C) cancels it instead of waiting for a line.
TEST(ConsoleFrontEndTest, SignalCancelsAPrompt) {
    Pty pty(kUserTerminal);
    ASSERT_GE(pty.slave(), 0);
    ConsoleFrontEnd frontEnd(-1, -1, pty.slavePath());
    // The signal is raised before the question, so it is already pending when the prompt begins to
    // wait. Nothing is typed, so a prompt that ignored it would wait for ever.
    platform::RaiseSignalForTest(SIGINT);
    char out[16] = "unchanged";
    EXPECT_FALSE(frontEnd.AskText("File to Transmit", "notes.txt", out, sizeof out));
    EXPECT_STREQ(out, "unchanged");
    // The signal is still there for the window system to turn into a message.
    platform::DispatchPendingSignals();
    platform::ResetPlatform();
}

// ---- Choice of front-end ----------------------------------------------------------

class FrontEndChoiceTest : public ::testing::Test {
protected:
    // The old value is copied into a string, because the pointer from getenv may no longer be
    // valid once a test calls setenv. The flag keeps a variable that was unset apart from one that
    // was set but empty.
    void SetUp() override {
        const char* old = std::getenv("TAVRO_UI");
        hadOld_ = old != nullptr;
        if (hadOld_) {
            old_ = old;
        }
    }
    void TearDown() override {
        if (hadOld_) {
            setenv("TAVRO_UI", old_.c_str(), 1);
        } else {
            unsetenv("TAVRO_UI");
        }
    }
    // The expected default is worked out from the test program's own streams, so these tests pass
    // both at a terminal and under CI. It takes both standard input and standard output to get the
    // terminal front-end.
    static platform::FrontEndKind Automatic() {
        return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? platform::FrontEndKind::Terminal
                                                             : platform::FrontEndKind::Console;
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(FrontEndChoiceTest, NamedFrontEndIsTaken) {
    setenv("TAVRO_UI", "console", 1);
    EXPECT_EQ(platform::ChooseFrontEndKind(), platform::FrontEndKind::Console);
    setenv("TAVRO_UI", "terminal", 1);
    EXPECT_EQ(platform::ChooseFrontEndKind(), platform::FrontEndKind::Terminal);
}

TEST_F(FrontEndChoiceTest, UnsetOrEmptyFollowsTheStandardStreams) {
    unsetenv("TAVRO_UI");
    EXPECT_EQ(platform::ChooseFrontEndKind(), Automatic());
    setenv("TAVRO_UI", "", 1);
    EXPECT_EQ(platform::ChooseFrontEndKind(), Automatic());
}

TEST_F(FrontEndChoiceTest, UnknownNameFallsBackWithADiagnostic) {
    // A name that is not known is no error: the choice goes on as if the variable were unset, and
    // the message on standard error quotes the value.
    setenv("TAVRO_UI", "fancy", 1);
    testing::internal::CaptureStderr();
    platform::FrontEndKind kind = platform::ChooseFrontEndKind();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(kind, Automatic());
    EXPECT_NE(err.find("tavro: TAVRO_UI=fancy"), std::string::npos) << err;
}

// Without terminals on standard input and output the default is the console.
TEST_F(FrontEndChoiceTest, PipesChooseTheConsole) {
    // dup2 replaces the standard streams of the whole process, so this is done in a child, where
    // the test program's own output is not affected.
    int exitCode = RunInChild([&] {
        unsetenv("TAVRO_UI");
        Pipe pipe;
        if (!pipe.ok()) {
            // Exit code 2 tells a pipe that could not be made from a wrong choice, which gives 1.
            return 2;
        }
        dup2(pipe.read, STDIN_FILENO);
        dup2(pipe.write, STDOUT_FILENO);
        return platform::ChooseFrontEndKind() == platform::FrontEndKind::Console ? 0 : 1;
    });
    EXPECT_EQ(exitCode, 0);
}

// And with terminals on both, the terminal front-end.
TEST_F(FrontEndChoiceTest, TerminalsChooseTheTerminal) {
    // The terminal is opened before the child starts, so the child inherits the slave descriptor
    // and can put it in place of its standard streams.
    Pty pty(kUserTerminal);
    ASSERT_GE(pty.slave(), 0);
    int exitCode = RunInChild([&] {
        unsetenv("TAVRO_UI");
        dup2(pty.slave(), STDIN_FILENO);
        dup2(pty.slave(), STDOUT_FILENO);
        return platform::ChooseFrontEndKind() == platform::FrontEndKind::Terminal ? 0 : 1;
    });
    EXPECT_EQ(exitCode, 0);
}

}  // namespace

namespace {

// ---- Progress ------------------------------------------------------------------

platform::TransferProgress Progress(uint32_t lines) {
    platform::TransferProgress p;
    p.active = true;
    p.transmit = false;
    p.name = "in.txt";
    p.lines = lines;
    p.bytes = lines * 10u;
    return p;
}

// On a terminal's standard error the progress is one line rewritten in
// place, at most four times a second, taken away before pane text and at
// the end; standard output never gets any of it.
TEST(ConsoleFrontEndTest, ProgressIsOneLineOnAStandardErrorTerminal) {
    DrivenClock clock;
    Pty terminal(kUserTerminal);
    Pipe out;
    ASSERT_TRUE(terminal.ok());
    {
        ConsoleFrontEnd fe(out.write, terminal.slave(), "");
        fe.ProgressChanged(Progress(1));
        fe.ProgressChanged(Progress(2));  // too soon: not drawn
        // Four drawings a second means one every 250 ms, so after 300 ms the next report is drawn.
        // The second report is never shown, as the third already includes its lines.
        clock.Advance(300);
        fe.ProgressChanged(Progress(3));
        fe.TextInserted(0, 0, "x\r\n", 3, true);
        // This default value stands for the end of the transfer. The pane text has already removed
        // the progress line, so there is nothing left to erase.
        platform::TransferProgress end;
        fe.ProgressChanged(end);
    }
    // Each drawing starts with CR to return to the first column and ends with ESC [K, which clears
    // the rest of the line, so a shorter text leaves no remains. The last entry is the erasing
    // before the pane text; it appears once, since the end of the transfer adds no second one.
    EXPECT_EQ(ReadWaiting(terminal.master()),
              "\rReceiving in.txt: 1 line, 10 B\x1b[K"
              "\rReceiving in.txt: 3 lines, 30 B\x1b[K"
              "\r\x1b[K");
    EXPECT_EQ(out.ReadAll(), "x\n");
}

// The device of a port that opened is said on a terminal's standard error,
// never on a file or pipe a script reads.
TEST(ConsoleFrontEndTest, PortDeviceIsSaidOnAStandardErrorTerminal) {
    Pty terminal(kUserTerminal);
    Pipe out, err;
    ASSERT_TRUE(terminal.ok());
    {
        ConsoleFrontEnd onTerminal(out.write, terminal.slave(), "");
        onTerminal.PortDeviceChanged("COM1 = /dev/ttyUSB0, FT232R USB UART, serial A50285BI");
        onTerminal.PortDeviceChanged("");
        ConsoleFrontEnd onPipe(out.write, err.write, "");
        onPipe.PortDeviceChanged("COM1 = /dev/ttyUSB0, FT232R USB UART, serial A50285BI");
    }
    EXPECT_EQ(ReadWaiting(terminal.master()),
              "tavro: COM1 = /dev/ttyUSB0, FT232R USB UART, serial A50285BI\r\n");
    EXPECT_EQ(err.ReadAll(), "");
    EXPECT_EQ(out.ReadAll(), "");
}

TEST(ConsoleFrontEndTest, NoProgressWhenStandardErrorIsNoTerminal) {
    Pipe out, err;
    {
        ConsoleFrontEnd fe(out.write, err.write, "");
        // Neither the drawing nor the end of the progress may write anything, so that an error log
        // in a file or pipe holds no control sequences.
        fe.ProgressChanged(Progress(1));
        fe.ProgressChanged(platform::TransferProgress{});
    }
    EXPECT_EQ(err.ReadAll(), "");
    EXPECT_EQ(out.ReadAll(), "");
}

}  // namespace
