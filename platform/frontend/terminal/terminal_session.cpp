// The full-screen session: raw mode, signals, standard error held and
// replayed, and the terminal given back on every way out.
#include "platform/frontend/terminal/terminal_session.h"

#include <curses.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/file_io.h"

namespace platform {
namespace {

// ---- State the signal handlers need (async-signal-safe use only) ----------------

volatile sig_atomic_t g_wakeFd = -1;
// Both descriptors stay at -1 unless standard error is redirected; OnFatal tests this one before
// it puts standard error back and replays.
volatile sig_atomic_t g_savedStderr = -1;
volatile sig_atomic_t g_errLogFd = -1;
volatile sig_atomic_t g_terminalTaken = 0;
volatile sig_atomic_t g_mouseOn = 0;
volatile sig_atomic_t g_titleSaved = 0;
// Filled before newterm changes the mode; OnFatal reads it only while g_terminalTaken is set.
struct termios g_savedTermios;
struct sigaction g_oldWinch;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// The colour pairs the front-end defines (the cell colours 1 to 5).
constexpr int kColourPairsUsed = 5;

// Mode 1002 reports presses, releases and drags, 1006 selects the SGR encoding of those reports;
// the off string undoes them in reverse order.
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l";
constexpr char kTitlePush[] = "\x1b[22;0t";
constexpr char kTitlePop[] = "\x1b[23;0t";

// The session RestoreAtExit has to close, or nullptr. The session is not owned here; Close clears
// the pointer.
TerminalSession* g_live = nullptr;

// Runs the handler that was installed before, then makes wakeFd_ readable so that a wait on it
// ends. The new size is not read here but later, in Resized.
void OnWinch(int signo) {
    int savedErrno = errno;
    // A handler installed with SA_SIGINFO takes three arguments, so it must not be called through
    // sa_handler.
    if ((g_oldWinch.sa_flags & SA_SIGINFO) == 0 && g_oldWinch.sa_handler != SIG_DFL &&
        g_oldWinch.sa_handler != SIG_IGN && g_oldWinch.sa_handler != nullptr) {
        g_oldWinch.sa_handler(signo);
    }
    int fd = g_wakeFd;
    if (fd >= 0) {
        // An eventfd accepts only 8-byte values and adds them to its counter. It is non-blocking,
        // so the handler cannot hang here.
        uint64_t one = 1;
        ssize_t ignored = write(fd, &one, sizeof one);
        (void)ignored;
    }
    // The interrupted code may be about to look at errno, which write can change.
    errno = savedErrno;
}

// What standard error got during the session, written to the real one.
void ReplayErrors(int log, int to) {
    // Writes through standard error moved the offset they share with this descriptor to the end,
    // so reading has to start over from 0.
    if (log < 0 || lseek(log, 0, SEEK_SET) != 0) {
        return;
    }
    char buffer[1024];
    ssize_t n;
    while ((n = read(log, buffer, sizeof buffer)) > 0) {
        WriteAll(to, buffer, static_cast<size_t>(n));
    }
}

// A fatal signal: the terminal back the way it was (mode, mouse, title,
// alternate screen, cursor) and standard error, then die of the signal.
void OnFatal(int signo) {
    if (g_terminalTaken) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
        if (g_mouseOn) {
            WriteAll(STDOUT_FILENO, kMouseOff, sizeof kMouseOff - 1);
        }
        // Plain bytes, because curses calls are not allowed in a signal handler: attributes off,
        // cursor shown, alternate screen left, then a fresh line.
        static const char reset[] = "\x1b[0m\x1b[?25h\x1b[?1049l\r\n";
        WriteAll(STDOUT_FILENO, reset, sizeof reset - 1);
        if (g_titleSaved) {
            WriteAll(STDOUT_FILENO, kTitlePop, sizeof kTitlePop - 1);
        }
    }
    if (g_savedStderr >= 0) {
        // Has to precede the replay: with standard error still on the log, the text would be
        // written back into the file being read.
        dup2(g_savedStderr, STDERR_FILENO);
        ReplayErrors(g_errLogFd, STDERR_FILENO);
    }
    signal(signo, SIG_DFL);
    // The signal is blocked while its handler runs, so it takes its default action on return and
    // the parent sees the real cause of death.
    raise(signo);
}

void RestoreAtExit() {
    if (g_live != nullptr) {
        g_live->Close();
    }
}

// tigetstr gives nullptr for an absent capability and (char*)-1 for a name that is not a string
// capability. It asks the current terminal, so setupterm or newterm must have run.
bool HasString(const char* capability) {
    char* value = tigetstr(const_cast<char*>(capability));
    return value != nullptr && value != reinterpret_cast<char*>(-1) && value[0] != '\0';
}

// Terminals that keep a window title: the xterm family and the
// multiplexers; a console or a hardware terminal would show the sequence.
bool KeepsTitle(const char* term) {
    static const char* const kFamilies[] = {"xterm", "rxvt",  "screen", "tmux",  "alacritty",
                                            "foot",  "kitty", "vte",    "gnome", "konsole"};
    // Prefixes are compared, so "xterm-256color" matches "xterm" while "linux" matches nothing.
    for (const char* family : kFamilies) {
        if (std::strncmp(term, family, std::strlen(family)) == 0) {
            return true;
        }
    }
    return false;
}

// The terminal must at least place the cursor: without that no picture can
// be drawn (TERM=dumb, or a name the terminal database does not know).
bool CanAddressCursor(std::string* error) {
    const char* term = std::getenv("TERM");
    int status = 0;
    if (term == nullptr || *term == '\0' ||
        setupterm(const_cast<char*>(term), STDOUT_FILENO, &status) != OK) {
        *error = std::string("TERM=") + (term ? term : "") + " is not a known terminal";
        return false;
    }
    bool ok = HasString("cup");
    // Frees the entry loaded just for this probe, after the last lookup in it; newterm loads its
    // own.
    del_curterm(cur_term);
    if (!ok) {
        *error = std::string("TERM=") + term + " cannot place the cursor";
    }
    return ok;
}

// Points standard error at a nameless temporary file so that messages do not land in the picture.
// On failure the outputs keep their values and messages go on to the terminal.
void HoldStandardError(int* errLogFd, int* savedStderr) {
    // Not every file system supports O_TMPFILE; the fallback unlinks a named file at once, and its
    // data lives as long as the descriptor.
    int log = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (log < 0) {
        char path[] = "/tmp/tavro-stderr-XXXXXX";
        log = mkostemp(path, O_CLOEXEC);
        if (log >= 0) {
            unlink(path);
        }
    }
    if (log < 0) {
        return;
    }
    fflush(stderr);
    // The minimum of 3 keeps the copy clear of the standard descriptors.
    int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved < 0 || dup2(log, STDERR_FILENO) < 0) {
        if (saved >= 0) {
            close(saved);
        }
        close(log);
        return;
    }
    *errLogFd = log;
    *savedStderr = saved;
    g_savedStderr = saved;
    g_errLogFd = log;
}

}  // namespace

// Every failing return comes before open_ is set. Calling it on an open session changes nothing
// and succeeds.
bool TerminalSession::Open(std::string* error) {
    if (open_) {
        return true;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        *error = "standard input and output are not a terminal";
        return false;
    }
    if (!CanAddressCursor(error)) {
        return false;
    }
    if (tcgetattr(STDIN_FILENO, &g_savedTermios) != 0) {
        *error = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
        return false;
    }
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        *error = std::string("cannot make an eventfd: ") + std::strerror(errno);
        return false;
    }
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        const char* term = std::getenv("TERM");
        *error = std::string("cannot initialise the terminal (TERM=") + (term ? term : "") + ")";
        close(wakeFd_);
        wakeFd_ = -1;
        return false;
    }
    screen_ = screen;
    set_term(screen);
    open_ = true;
    g_terminalTaken = 1;
    raw();
    noecho();
    nonl();
    // Input is read from the descriptor directly; ncurses must neither
    // translate keys nor look at pending input while it draws.
    keypad(stdscr, FALSE);
    typeahead(-1);
    struct termios mode;
    if (tcgetattr(STDIN_FILENO, &mode) == 0) {
        // Without ISIG, Ctrl+C and Ctrl+Z arrive as bytes instead of signals; without IXON so do
        // Ctrl+S and Ctrl+Q; without ICRNL, Enter stays a carriage return, distinct from Ctrl+J.
        mode.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
        mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        // Makes this the mode ncurses returns to whenever it restores its program mode.
        def_prog_mode();
    }

    const char* term = std::getenv("TERM");
    abilities_.mouse = HasString("kmous");
    abilities_.title = term != nullptr && KeepsTitle(term);
    abilities_.dim = HasString("dim");
    abilities_.alternateScreen = HasString("smcup") && HasString("rmcup");
    // COLORS is known only once colours are started.
    if (has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS > kColourPairsUsed) {
        abilities_.colour = true;
        use_default_colors();
    }

    HoldStandardError(&errLogFd_, &savedStderr_);

    // Set before the handler is installed, so that the first resize signal already finds it.
    g_wakeFd = wakeFd_;
    struct sigaction winch = {};
    winch.sa_handler = OnWinch;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    // Comes after newterm so that g_oldWinch catches a handler ncurses installed, which OnWinch
    // then calls.
    sigaction(SIGWINCH, &winch, &g_oldWinch);
    struct sigaction fatal = {};
    fatal.sa_handler = OnFatal;
    sigemptyset(&fatal.sa_mask);
    // The action falls back to the default on entry, so the same fault inside OnFatal kills the
    // process instead of looping.
    fatal.sa_flags = SA_RESETHAND;
    for (int signo : kFatalSignals) {
        sigaction(signo, &fatal, nullptr);
    }
    g_live = this;
    static bool atExitInstalled = false;
    if (!atExitInstalled) {
        atExitInstalled = true;
        std::atexit(RestoreAtExit);
    }

    if (abilities_.title) {
        WriteRaw(kTitlePush);
        g_titleSaved = 1;
    }
    if (abilities_.mouse) {
        WriteRaw(kMouseOn);
        g_mouseOn = 1;
    }
    rows_ = LINES;
    cols_ = COLS;
    return true;
}

void TerminalSession::Close() {
    if (g_live == this) {
        g_live = nullptr;
    }
    if (!open_) {
        return;
    }
    open_ = false;
    // Cleared long before the descriptor is closed, so a late signal cannot write to a reused
    // number.
    g_wakeFd = -1;
    sigaction(SIGWINCH, &g_oldWinch, nullptr);
    if (abilities_.mouse) {
        WriteRaw(kMouseOff);
        g_mouseOn = 0;
    }
    if (!abilities_.alternateScreen) {
        // Without an alternate screen the picture would stay behind.
        attrset(A_NORMAL);
        erase();
        refresh();
    }
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
    screen_ = nullptr;
    if (abilities_.title) {
        WriteAll(STDOUT_FILENO, kTitlePop, sizeof kTitlePop - 1);
        g_titleSaved = 0;
    }
    // After endwin, so that the mode saved in Open has the last word over the one ncurses
    // restores.
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
    g_terminalTaken = 0;
    for (int signo : kFatalSignals) {
        signal(signo, SIG_DFL);
    }
    if (savedStderr_ >= 0) {
        // Text still buffered belongs in the log and must get there before the descriptor is
        // switched, or it would overtake the replay.
        fflush(stderr);
        dup2(savedStderr_, STDERR_FILENO);
        g_savedStderr = -1;
        g_errLogFd = -1;
        close(savedStderr_);
        savedStderr_ = -1;
        ReplayErrors(errLogFd_, STDERR_FILENO);
    }
    if (errLogFd_ >= 0) {
        close(errLogFd_);
        errLogFd_ = -1;
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
}

void TerminalSession::DrainWake() {
    uint64_t count;
    // One read returns the whole counter and resets it, so three signals cost one read; the next
    // read fails with EAGAIN and ends the loop.
    while (wakeFd_ >= 0 && read(wakeFd_, &count, sizeof count) > 0) {
    }
}

// True once per change: going from 24x80 to 30x100 gives true, the next call false. A size of zero
// counts as unknown and is ignored.
bool TerminalSession::Resized() {
    if (!open_) {
        return false;
    }
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
        return false;
    }
    if (ws.ws_row == rows_ && ws.ws_col == cols_) {
        return false;
    }
    resizeterm(ws.ws_row, ws.ws_col);
    rows_ = LINES;
    cols_ = COLS;
    // The terminal may have rearranged its contents, so the next refresh repaints everything
    // rather than just the differences.
    clearok(curscr, TRUE);
    return true;
}

void TerminalSession::WriteRaw(std::string_view bytes) {
    if (!open_) {
        return;
    }
    // Output still buffered in stdout goes first, which keeps the bytes in order.
    fflush(stdout);
    WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

void TerminalSession::SetTitle(std::string_view title) {
    if (!open_ || !abilities_.title) {
        return;
    }
    // The title comes shown by the front-ends' one rule (ShownText); a C0
    // control or DEL, which could end the sequence, is refused once more.
    std::string sequence = "\x1b]0;";
    for (char ch : title) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and turn into "?".
        // A title "a\nb" is sent as "a?b".
        unsigned char c = static_cast<unsigned char>(ch);
        sequence += (c < 0x20 || c == 0x7f) ? '?' : ch;
    }
    sequence += '\a';
    WriteRaw(sequence);
}

}  // namespace platform
