// The terminal front-end: ncurses copies the cell grid to the screen and
// reads keys and the mouse; the drawing and the input logic live in
// terminal_render.cpp and terminal_input.cpp.
//
// Painting is a dirty flag: every change the window system reports sets it
// and makes an eventfd readable once; that eventfd is one of the descriptors
// of the idle wait, so the screen is drawn at most once per idle look, when
// the program has nothing else to do.
#include "platform/frontend/terminal/terminal_frontend.h"

#include <curses.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/event_wait.h"
#include "platform/base/unique_fd.h"
#include "platform/frontend/terminal/cell_grid.h"
#include "platform/frontend/terminal/terminal_input.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "platform/winsys/window_view.h"

namespace platform {
namespace {

// ---- State the signal handlers need (async-signal-safe use only) ----------------

volatile sig_atomic_t g_wakeFd = -1;
volatile sig_atomic_t g_savedStderr = -1;
volatile sig_atomic_t g_errLogFd = -1;
volatile sig_atomic_t g_terminalTaken = 0;
struct termios g_savedTermios;
struct sigaction g_oldWinch;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

void WakeFromSignal() {
    int fd = g_wakeFd;
    if (fd >= 0) {
        uint64_t one = 1;
        ssize_t ignored = write(fd, &one, sizeof one);
        (void)ignored;
    }
}

void OnWinch(int signo) {
    int savedErrno = errno;
    // ncurses' own handler notes the new size; getch then reports KEY_RESIZE.
    if ((g_oldWinch.sa_flags & SA_SIGINFO) == 0 && g_oldWinch.sa_handler != SIG_DFL &&
        g_oldWinch.sa_handler != SIG_IGN && g_oldWinch.sa_handler != nullptr) {
        g_oldWinch.sa_handler(signo);
    }
    WakeFromSignal();
    errno = savedErrno;
}

// A fatal signal: put the terminal back the way it was (mode, alternate
// screen, mouse reporting, cursor) and standard error, then die of the
// signal as before.
void OnFatal(int signo) {
    if (g_terminalTaken) {
        tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
        static const char reset[] =
            "\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?25h\x1b[?1049l\r\n";
        ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
        (void)ignored;
    }
    if (g_savedStderr >= 0) {
        dup2(g_savedStderr, STDERR_FILENO);
        // What standard error got meanwhile may say why the program died.
        int log = g_errLogFd;
        if (log >= 0 && lseek(log, 0, SEEK_SET) == 0) {
            char buffer[1024];
            ssize_t n;
            while ((n = read(log, buffer, sizeof buffer)) > 0) {
                ssize_t ignored = write(STDERR_FILENO, buffer, static_cast<size_t>(n));
                (void)ignored;
            }
        }
    }
    signal(signo, SIG_DFL);
    raise(signo);
}

void WriteAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
}

chtype ToCurses(const Cell& cell) {
    chtype ch;
    switch (cell.glyph) {
        case kGlyphHLine:
            ch = ACS_HLINE;
            break;
        case kGlyphVLine:
            ch = ACS_VLINE;
            break;
        case kGlyphTopLeft:
            ch = ACS_ULCORNER;
            break;
        case kGlyphTopRight:
            ch = ACS_URCORNER;
            break;
        case kGlyphBottomLeft:
            ch = ACS_LLCORNER;
            break;
        case kGlyphBottomRight:
            ch = ACS_LRCORNER;
            break;
        case kGlyphTeeLeft:
            ch = ACS_LTEE;
            break;
        case kGlyphTeeRight:
            ch = ACS_RTEE;
            break;
        case kGlyphCheck:
            ch = ACS_DIAMOND;
            break;
        default:
            // Bytes above ASCII have no agreed form on an unknown terminal.
            ch = cell.glyph >= 0x20 && cell.glyph < 0x7F ? static_cast<chtype>(cell.glyph) : '?';
            break;
    }
    if (cell.attr & kAttrBold) {
        ch |= A_BOLD;
    }
    if (cell.attr & kAttrReverse) {
        ch |= A_REVERSE;
    }
    if (cell.attr & kAttrUnderline) {
        ch |= A_UNDERLINE;
    }
    if (cell.attr & kAttrDim) {
        ch |= A_DIM;
    }
    return ch;
}

MouseInput ToMouse(const MEVENT& ev, bool* ok) {
    MouseInput m;
    m.row = ev.y;
    m.col = ev.x;
    *ok = true;
    if (ev.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED)) {
        m.action = MouseAction::Press;
    } else if (ev.bstate & BUTTON1_RELEASED) {
        m.action = MouseAction::Release;
    } else if (ev.bstate & BUTTON4_PRESSED) {
        m.action = MouseAction::WheelUp;
#ifdef BUTTON5_PRESSED
    } else if (ev.bstate & BUTTON5_PRESSED) {
        m.action = MouseAction::WheelDown;
#endif
    } else if (ev.bstate & REPORT_MOUSE_POSITION) {
        m.action = MouseAction::Move;
    } else {
        *ok = false;
    }
    return m;
}

std::vector<std::string> SplitLines(const char* text) {
    std::vector<std::string> lines;
    std::string current;
    for (const char* p = text ? text : ""; *p != '\0'; ++p) {
        if (*p == '\r') {
            continue;
        }
        if (*p == '\n') {
            lines.push_back(current);
            current.clear();
            continue;
        }
        current += *p;
    }
    lines.push_back(current);
    return lines;
}

// The fonts the font box offers: the terminal draws with its own font, so
// the choice only tells the program what was picked.
const char* const kFontChoices[] = {"Courier", "Fixedsys", "Terminal"};

class TerminalFrontEnd : public FrontEnd {
public:
    TerminalFrontEnd() : grid_(24, 80) {}
    ~TerminalFrontEnd() override { Restore(); }
    TerminalFrontEnd(const TerminalFrontEnd&) = delete;
    TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

    bool Open(std::string* error);
    void Restore();

    void TextInserted(HWND, size_t, const char*, size_t, bool) override { MarkDirty(); }
    void TextRemoved(HWND, size_t, size_t) override { MarkDirty(); }
    void WindowChanged(HWND) override { MarkDirty(); }
    void TitleChanged(HWND hwnd, const char* title) override;
    bool AskText(const char* prompt, const char* initial, char* out, size_t outSize) override;
    bool AskYesNo(const char* question) override;
    bool AskRetryCancel(const char* text) override;
    bool AskFont(CHOOSEFONT* cf) override;
    int16_t ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    void Diagnostic(const char* text) override;
    bool CanShowDialogs() override { return true; }
    RECT ScreenRect() override {
        return RECT{0, 0, static_cast<int16_t>(std::min(grid_.Cols() * 8, 32767)),
                    static_cast<int16_t>(std::min(grid_.Rows() * 16, 32767))};
    }

private:
    static void OnInputReady(int fd, short revents, void* context);
    static void OnWakeReady(int fd, short revents, void* context);

    void MarkDirty();
    void DrainWake();
    void Draw();
    void Compose();
    void Show();
    std::vector<int> ReadKeys(std::vector<MEVENT>* mice);
    void HandleInput();
    void Resized();
    // Runs a prompt box until a button is chosen (its index) or it is
    // cancelled (-1). `view.input` holds the text typed.
    int RunPrompt(PromptView& view);

    SCREEN* screen_ = nullptr;
    bool open_ = false;
    CellGrid grid_;
    TerminalController controller_;
    UniqueFd wake_;
    UniqueFd errLog_;
    int savedStderr_ = -1;
    bool dirty_ = false;
    bool wakePending_ = false;
    bool inInput_ = false;
    std::string status_;
};

TerminalFrontEnd* g_live = nullptr;

void RestoreAtExit() {
    if (g_live != nullptr) {
        g_live->Restore();
    }
}

bool TerminalFrontEnd::Open(std::string* error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        *error = "standard input and output are not a terminal";
        return false;
    }
    if (tcgetattr(STDIN_FILENO, &g_savedTermios) != 0) {
        *error = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
        return false;
    }
    wake_ = UniqueFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake_.IsOpen()) {
        *error = std::string("cannot make an eventfd: ") + std::strerror(errno);
        return false;
    }
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        const char* term = std::getenv("TERM");
        *error = std::string("cannot initialise the terminal (TERM=") + (term ? term : "") + ")";
        return false;
    }
    set_term(screen_);
    open_ = true;
    g_terminalTaken = 1;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    // raw() turns signal keys off; Ctrl-C keeps closing the program the way
    // the window's Close does (SIGINT).
    struct termios mode;
    if (tcgetattr(STDIN_FILENO, &mode) == 0) {
        mode.c_lflag |= ISIG;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        def_prog_mode();
    }

    // Standard error into a temporary file for the session.
    errLog_ = UniqueFd(open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!errLog_.IsOpen()) {
        char path[] = "/tmp/tavro-stderr-XXXXXX";
        errLog_ = UniqueFd(mkostemp(path, O_CLOEXEC));
        if (errLog_.IsOpen()) {
            unlink(path);
        }
    }
    if (errLog_.IsOpen()) {
        fflush(stderr);
        savedStderr_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (savedStderr_ >= 0 && dup2(errLog_.Get(), STDERR_FILENO) >= 0) {
            g_savedStderr = savedStderr_;
            g_errLogFd = errLog_.Get();
        }
    }

    g_wakeFd = wake_.Get();
    struct sigaction winch = {};
    winch.sa_handler = OnWinch;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, &g_oldWinch);
    struct sigaction fatal = {};
    fatal.sa_handler = OnFatal;
    sigemptyset(&fatal.sa_mask);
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

    grid_.Resize(LINES, COLS);
    AddWaitFd(STDIN_FILENO, POLLIN, &OnInputReady, this);
    AddWaitFd(wake_.Get(), POLLIN, &OnWakeReady, this);
    MarkDirty();
    return true;
}

void TerminalFrontEnd::Restore() {
    if (g_live == this) {
        g_live = nullptr;
    }
    if (!open_) {
        return;
    }
    open_ = false;
    RemoveWaitFd(STDIN_FILENO);
    RemoveWaitFd(wake_.Get());
    g_wakeFd = -1;
    sigaction(SIGWINCH, &g_oldWinch, nullptr);
    mousemask(0, nullptr);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    g_terminalTaken = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
    for (int signo : kFatalSignals) {
        signal(signo, SIG_DFL);
    }
    if (savedStderr_ >= 0) {
        fflush(stderr);
        dup2(savedStderr_, STDERR_FILENO);
        g_savedStderr = -1;
        g_errLogFd = -1;
        close(savedStderr_);
        savedStderr_ = -1;
        // What was written to standard error meanwhile, now where it belongs.
        if (errLog_.IsOpen() && lseek(errLog_.Get(), 0, SEEK_SET) == 0) {
            char buffer[4096];
            ssize_t n;
            while ((n = read(errLog_.Get(), buffer, sizeof buffer)) > 0) {
                WriteAll(STDERR_FILENO, buffer, static_cast<size_t>(n));
            }
        }
    }
    errLog_.Close();
}

// ---- Painting ------------------------------------------------------------------------

void TerminalFrontEnd::MarkDirty() {
    dirty_ = true;
    if (open_ && !wakePending_) {
        wakePending_ = true;
        uint64_t one = 1;
        ssize_t ignored = write(wake_.Get(), &one, sizeof one);
        (void)ignored;
    }
}

void TerminalFrontEnd::DrainWake() {
    uint64_t count;
    while (read(wake_.Get(), &count, sizeof count) > 0) {
    }
    wakePending_ = false;
}

void TerminalFrontEnd::OnWakeReady(int /*fd*/, short /*revents*/, void* context) {
    auto* self = static_cast<TerminalFrontEnd*>(context);
    self->DrainWake();
    // The wake also carries SIGWINCH: ncurses reports it as KEY_RESIZE.
    self->HandleInput();
    if (self->dirty_) {
        self->Draw();
    }
}

void TerminalFrontEnd::Compose() {
    ScreenLayout layout;
    RenderScreen(grid_, controller_.Menu(), &layout);
    controller_.SetLayout(layout);
    if (!status_.empty() && grid_.Rows() > 0) {
        int row = grid_.Rows() - 1;
        grid_.Fill(CellRect{row, 0, row, grid_.Cols() - 1}, kAttrReverse);
        grid_.PutText(row, 0, " " + status_, kAttrReverse);
    }
}

void TerminalFrontEnd::Show() {
    for (int r = 0; r < grid_.Rows(); ++r) {
        for (int c = 0; c < grid_.Cols(); ++c) {
            mvaddch(r, c, ToCurses(grid_.At(r, c)));
        }
    }
    if (grid_.CursorVisible()) {
        curs_set(1);
        move(grid_.CursorRow(), grid_.CursorCol());
    } else {
        curs_set(0);
    }
    refresh();
}

void TerminalFrontEnd::Draw() {
    if (!open_) {
        return;
    }
    dirty_ = false;
    Compose();
    Show();
}

// ---- Input ---------------------------------------------------------------------------

std::vector<int> TerminalFrontEnd::ReadKeys(std::vector<MEVENT>* mice) {
    std::vector<int> keys;
    int k;
    while ((k = getch()) != ERR) {
        if (k == KEY_MOUSE) {
            MEVENT ev{};
            if (getmouse(&ev) != OK) {
                continue;
            }
            mice->push_back(ev);
        }
        keys.push_back(k);
    }
    return keys;
}

void TerminalFrontEnd::Resized() {
    grid_.Resize(LINES, COLS);
    controller_.CloseMenu();
    ScreenChanged();
    MarkDirty();
}

void TerminalFrontEnd::HandleInput() {
    // A window procedure run from here may wait again; ncurses must not be
    // read twice at once.
    if (inInput_ || !open_) {
        return;
    }
    inInput_ = true;
    std::vector<MEVENT> mice;
    std::vector<int> keys = ReadKeys(&mice);
    size_t nextMouse = 0;
    for (const InputEvent& event : TranslateKeys(keys)) {
        if (event.kind == InputKind::Resize) {
            Resized();
            continue;
        }
        bool changed = false;
        if (event.kind == InputKind::Mouse) {
            if (nextMouse >= mice.size()) {
                continue;
            }
            bool ok = false;
            MouseInput m = ToMouse(mice[nextMouse++], &ok);
            if (ok) {
                changed = controller_.HandleMouse(m);
            }
        } else {
            changed = controller_.HandleKey(event);
        }
        if (!status_.empty() && event.kind != InputKind::Mouse) {
            status_.clear();
            changed = true;
        }
        if (changed) {
            MarkDirty();
        }
    }
    inInput_ = false;
}

void TerminalFrontEnd::OnInputReady(int /*fd*/, short revents, void* context) {
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        return;  // the terminal is gone; SIGHUP closes the program
    }
    static_cast<TerminalFrontEnd*>(context)->HandleInput();
}

// ---- Prompts -------------------------------------------------------------------------

int TerminalFrontEnd::RunPrompt(PromptView& view) {
    if (!open_) {
        return -1;
    }
    bool wasInInput = inInput_;
    inInput_ = true;
    int result = -1;
    bool done = false;
    view.inputCaret = std::min(view.inputCaret, view.input.size());
    while (!done) {
        Compose();
        ScreenLayout layout;
        DrawPrompt(grid_, view, &layout);
        Show();

        pollfd fds[3] = {
            {STDIN_FILENO, POLLIN, 0}, {wake_.Get(), POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
        int count = fds[2].fd >= 0 ? 3 : 2;
        if (poll(fds, static_cast<nfds_t>(count), -1) < 0 && errno != EINTR) {
            break;
        }
        if (count == 3 && fds[2].revents != 0) {
            break;  // a signal: the program is asked to close; cancel
        }
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            break;
        }
        if (fds[1].revents != 0) {
            DrainWake();
        }
        std::vector<MEVENT> mice;
        size_t nextMouse = 0;
        bool inField = view.hasInput && view.selected < 0;
        int buttons = static_cast<int>(view.buttons.size());
        int lowest = view.hasInput ? -1 : 0;
        for (const InputEvent& e : TranslateKeys(ReadKeys(&mice))) {
            if (done) {
                break;
            }
            inField = view.hasInput && view.selected < 0;
            if (e.kind == InputKind::Resize) {
                grid_.Resize(LINES, COLS);
                ScreenChanged();
                continue;
            }
            if (e.kind == InputKind::Mouse) {
                bool ok = false;
                MouseInput m =
                    nextMouse < mice.size() ? ToMouse(mice[nextMouse++], &ok) : MouseInput{};
                const HitRegion* hit =
                    ok && m.action == MouseAction::Press ? HitTest(layout, m.row, m.col) : nullptr;
                if (hit != nullptr && hit->kind == HitKind::PromptButton) {
                    result = hit->index;
                    done = true;
                }
                continue;
            }
            if (e.kind == InputKind::KeyDown) {
                switch (e.code) {
                    case VK_ESCAPE:
                        result = -1;
                        done = true;
                        break;
                    case VK_RETURN:
                        result = std::max(view.selected, 0);
                        done = true;
                        break;
                    case VK_TAB: {
                        int span = buttons - lowest;
                        int step = (e.modifiers & kKeyShift) ? -1 : 1;
                        if (span > 0) {
                            view.selected =
                                lowest + ((view.selected - lowest + step) % span + span) % span;
                        }
                        break;
                    }
                    case VK_LEFT:
                        if (inField) {
                            view.inputCaret -= view.inputCaret > 0 ? 1 : 0;
                        } else if (view.selected > 0) {
                            --view.selected;
                        }
                        break;
                    case VK_RIGHT:
                        if (inField) {
                            view.inputCaret += view.inputCaret < view.input.size() ? 1 : 0;
                        } else if (view.selected + 1 < buttons) {
                            ++view.selected;
                        }
                        break;
                    case VK_HOME:
                        view.inputCaret = 0;
                        break;
                    case VK_END:
                        view.inputCaret = view.input.size();
                        break;
                    case VK_BACK:
                        if (inField && view.inputCaret > 0) {
                            view.input.erase(--view.inputCaret, 1);
                        }
                        break;
                    case VK_DELETE:
                        if (inField && view.inputCaret < view.input.size()) {
                            view.input.erase(view.inputCaret, 1);
                        }
                        break;
                    default:
                        break;
                }
                continue;
            }
            int letter = e.code;
            if (e.kind == InputKind::Char && inField) {
                if (letter >= 0x20 && letter != 0x7F && letter <= 0xFF &&
                    view.input.size() < 4095) {
                    view.input.insert(view.inputCaret++, 1, static_cast<char>(letter));
                }
                continue;
            }
            // A button's mnemonic (with Alt while typing in the field).
            if (e.kind == InputKind::Char || e.kind == InputKind::Alt) {
                if (letter < 0x80) {
                    letter = std::tolower(letter);
                }
                for (int i = 0; i < buttons; ++i) {
                    if (MnemonicOf(view.buttons[static_cast<size_t>(i)]) == letter) {
                        result = i;
                        done = true;
                        break;
                    }
                }
            }
        }
    }
    inInput_ = wasInInput;
    MarkDirty();
    return result;
}

bool TerminalFrontEnd::AskText(const char* prompt, const char* initial, char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return false;
    }
    PromptView view;
    view.caption = prompt ? prompt : "";
    view.lines = {"File name:"};
    view.hasInput = true;
    view.input = initial ? initial : "";
    view.inputCaret = view.input.size();
    view.buttons = {"&Ok", "&Cancel"};
    view.selected = -1;
    if (RunPrompt(view) != 0) {
        return false;
    }
    size_t len = std::min(view.input.size(), outSize - 1);
    std::memcpy(out, view.input.data(), len);
    out[len] = '\0';
    return true;
}

bool TerminalFrontEnd::AskYesNo(const char* question) {
    PromptView view;
    view.caption = "Question";
    view.lines = SplitLines(question);
    view.buttons = {"&Yes", "&No"};
    view.selected = 1;
    return RunPrompt(view) == 0;
}

bool TerminalFrontEnd::AskRetryCancel(const char* text) {
    PromptView view;
    view.caption = "File not found";
    view.lines = SplitLines(text);
    view.buttons = {"&Retry", "&Cancel"};
    view.selected = 0;
    return RunPrompt(view) == 0;
}

int16_t TerminalFrontEnd::ShowMessageBox(HWND /*owner*/, const char* text, const char* caption,
                                         UINT type) {
    PromptView view;
    view.caption = caption ? caption : "";
    view.lines = SplitLines(text);
    bool retry = (type & 0x000F) == MB_RETRYCANCEL;
    view.buttons =
        retry ? std::vector<std::string>{"&Retry", "&Cancel"} : std::vector<std::string>{"&Ok"};
    int chosen = RunPrompt(view);
    if (!retry) {
        return IDOK;
    }
    return chosen == 0 ? IDRETRY : IDCANCEL;
}

bool TerminalFrontEnd::AskFont(CHOOSEFONT* cf) {
    if (cf == nullptr || cf->lpLogFont == nullptr) {
        return false;
    }
    PromptView view;
    view.caption = "Font";
    view.lines = {"The terminal draws every text in its own font.",
                  "The choice is kept for the display pane."};
    int current = 0;
    for (size_t i = 0; i < std::size(kFontChoices); ++i) {
        view.buttons.push_back(kFontChoices[i]);
        if (std::strcmp(cf->lpLogFont->lfFaceName, kFontChoices[i]) == 0) {
            current = static_cast<int>(i);
        }
    }
    view.buttons.push_back("&Cancel");
    view.selected = current;
    int chosen = RunPrompt(view);
    if (chosen < 0 || chosen >= static_cast<int>(std::size(kFontChoices))) {
        return false;
    }
    LOGFONT& lf = *cf->lpLogFont;
    lf = LOGFONT{};
    lf.lfHeight = 16;
    lf.lfWidth = 8;
    lf.lfWeight = 400;
    lf.lfPitchAndFamily = 0x31;  // fixed pitch, modern family
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", kFontChoices[chosen]);
    cf->iPointSize = 120;
    status_ = std::string("Font: ") + kFontChoices[chosen] + " (the terminal keeps its own font)";
    MarkDirty();
    return true;
}

void TerminalFrontEnd::Diagnostic(const char* text) {
    std::string line = std::string("tavro: ") + (text ? text : "") + "\n";
    WriteAll(STDERR_FILENO, line.data(), line.size());
    status_ = text ? text : "";
    MarkDirty();
}

void TerminalFrontEnd::TitleChanged(HWND /*hwnd*/, const char* title) {
    if (open_) {
        std::string sequence = "\x1b]0;";
        for (const char* p = title ? title : ""; *p != '\0'; ++p) {
            unsigned char c = static_cast<unsigned char>(*p);
            sequence += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
        }
        sequence += '\a';
        fflush(stdout);
        WriteAll(STDOUT_FILENO, sequence.data(), sequence.size());
    }
    MarkDirty();
}

}  // namespace

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(std::string* error) {
    std::string ignored;
    std::string* reason = error ? error : &ignored;
    auto frontEnd = std::make_unique<TerminalFrontEnd>();
    if (!frontEnd->Open(reason)) {
        return nullptr;
    }
    return frontEnd;
}

}  // namespace platform
