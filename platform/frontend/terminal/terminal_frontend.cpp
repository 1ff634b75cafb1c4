// The terminal front-end: painting and the input pump over a terminal
// session (terminal_session.h). The picture is drawn by terminal_render.cpp
// into a cell grid, input is decoded by key_decoder.cpp and applied by
// terminal_input.cpp, prompts run with prompt_controller.cpp.
//
// Painting: every change the window system reports marks the picture dirty
// and asks the paint pacer for a slot; a timerfd among the idle wait's
// descriptors fires at that slot, so the screen is painted at most about 30
// times a second, between the program's steps, never inside them. A paint
// renders the grid and hands ncurses only the cells that differ from the
// last paint.
#include "platform/frontend/terminal/terminal_frontend.h"

#include <curses.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/event_wait.h"
#include "platform/base/unique_fd.h"
#include "platform/frontend/terminal/cell_grid.h"
#include "platform/frontend/terminal/key_decoder.h"
#include "platform/frontend/terminal/paint_pacer.h"
#include "platform/frontend/terminal/prompt_controller.h"
#include "platform/frontend/terminal/prompting_frontend.h"
#include "platform/frontend/terminal/terminal_input.h"
#include "platform/frontend/terminal/terminal_render.h"
#include "platform/frontend/terminal/terminal_session.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

// How long an ESC waits for the rest of a sequence before it is the Escape
// key (or Alt with the byte after it).
constexpr int kEscapeDelayMs = 25;

uint64_t NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

chtype ToCurses(const Cell& cell, const TerminalAbilities& abilities) {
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
            // Characters above ASCII go through DrawCell's wide path; only
            // a glyph that is none (a tail on its own) gets here as '?'.
            ch = cell.glyph >= 0x20 && cell.glyph < 0x7F ? static_cast<chtype>(cell.glyph) : '?';
            break;
    }
    if (cell.attr & kAttrBold) {
        ch |= A_BOLD;
    }
    // A title bar or the status line in colour is highlighted by its colour;
    // reversed it would show the colours the wrong way round.
    bool colourHighlight =
        abilities.colour && (cell.colour == kColourTitle || cell.colour == kColourStatus);
    if ((cell.attr & kAttrReverse) && !colourHighlight) {
        ch |= A_REVERSE;
    }
    if (cell.attr & kAttrUnderline) {
        ch |= A_UNDERLINE;
    }
    if (cell.attr & kAttrItalic) {
        ch |= A_ITALIC;
    }
    if ((cell.attr & kAttrDim) && abilities.dim) {
        ch |= A_DIM;
    }
    if (abilities.colour && cell.colour != kColourDefault) {
        ch |= COLOR_PAIR(cell.colour);
    }
    return ch;
}

// Writes one cell at (r, c): ASCII and the line pieces as a chtype, any
// other character as a wide character in the locale's encoding (it takes
// its wcwidth cells); a wide character's second cell is written with its
// first.
void DrawCell(int r, int c, const Cell& cell, const TerminalAbilities& abilities) {
    if (cell.glyph == kGlyphWideTail) {
        return;
    }
    if (cell.glyph < 0x80 || cell.glyph >= 0x110000) {
        mvaddch(r, c, ToCurses(cell, abilities));
        return;
    }
    chtype look = ToCurses(Cell{' ', cell.attr, cell.colour}, abilities);
    wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), L'\0'};
    cchar_t wide;
    if (setcchar(&wide, text, look & (A_ATTRIBUTES & ~A_COLOR),
                 static_cast<short>(PAIR_NUMBER(look)), nullptr) != OK) {
        mvaddch(r, c, '?' | (look & A_ATTRIBUTES));
        return;
    }
    mvadd_wch(r, c, &wide);
}

// The colour pairs of the cell roles.
void InitColours() {
    init_pair(kColourTitle, COLOR_WHITE, COLOR_BLUE);
    init_pair(kColourMenu, COLOR_BLACK, COLOR_CYAN);
    init_pair(kColourDialog, COLOR_BLACK, COLOR_WHITE);
    init_pair(kColourGrayed, COLOR_BLUE, COLOR_CYAN);
    init_pair(kColourStatus, COLOR_BLACK, COLOR_GREEN);
}

// The title of the first top-level window that belongs to no other (the
// program's main window), empty when there is none.
std::string MainWindowTitle() {
    for (HWND h : AllWindows()) {
        WindowView v;
        if (ViewWindow(h, &v) && v.parent == 0 && v.owner == 0 && v.visible) {
            return v.text;
        }
    }
    return "";
}

std::string Base64(const std::string& in) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t v = (static_cast<unsigned char>(in[i]) << 16) |
                     (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    if (i + 1 == in.size()) {
        uint32_t v = static_cast<unsigned char>(in[i]) << 16;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        uint32_t v = (static_cast<unsigned char>(in[i]) << 16) |
                     (static_cast<unsigned char>(in[i + 1]) << 8);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

class TerminalFrontEnd : public PromptingFrontEnd {
public:
    TerminalFrontEnd() : grid_(24, 80), shown_(24, 80) {}
    ~TerminalFrontEnd() override { Restore(); }
    TerminalFrontEnd(const TerminalFrontEnd&) = delete;
    TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

    bool Open(std::string* error);
    void Restore();

    void TextInserted(HWND, size_t, const char*, size_t, bool) override { MarkDirty(); }
    void TextRemoved(HWND, size_t, size_t) override { MarkDirty(); }
    void WindowChanged(HWND) override { MarkDirty(); }
    void TitleChanged(HWND hwnd, const char* title) override;
    void Diagnostic(const char* text) override;
    bool CanShowDialogs() override { return true; }
    // The bottom line is the status line (progress, diagnostics): windows
    // have the rows above it.
    RECT ScreenRect() override {
        int rows = std::max(grid_.Rows() - 1, 1);
        return RECT{0, 0, static_cast<int16_t>(std::min(grid_.Cols() * kCellWidth, 32767)),
                    static_cast<int16_t>(std::min(rows * kCellHeight, 32767))};
    }
    void ProgressChanged(const TransferProgress& progress) override {
        progress_ = progress;
        MarkDirty();
    }
    // Shown on the status line while nothing else is.
    void PortDeviceChanged(const char* text) override {
        portText_ = text ? text : "";
        MarkDirty();
    }

private:
    static void OnInputReady(int fd, short revents, void* context);
    static void OnWakeReady(int fd, short revents, void* context);
    static void OnTimer(int fd, short revents, void* context);

    void MarkDirty();
    void ArmTimer();
    void Paint();
    void Compose();
    void Show();
    // Reads what standard input holds into decoded events; false when the
    // terminal is gone.
    bool ReadInput(std::vector<InputEvent>* events);
    void HandleEvents(const std::vector<InputEvent>& events);
    // Hands decoded input to the prompt that runs, else to the windows.
    void Deliver(const std::vector<InputEvent>& events);
    void Resized();
    void Copy(const std::string& text);
    int RunPrompt(PromptView* view) override;

    TerminalSession session_;
    bool open_ = false;
    CellGrid grid_;
    CellGrid shown_;  // what the terminal shows (the last paint)
    TerminalController controller_;
    KeyDecoder decoder_;
    PaintPacer pacer_;
    UniqueFd timer_;
    uint64_t escapeDue_ = 0;  // when held input is flushed, 0 for never
    // The prompt that runs (RunPrompt), and where its last drawing put its
    // buttons: its input comes from the one wait's handlers.
    PromptController* prompt_ = nullptr;
    ScreenLayout promptLayout_;
    bool inputGone_ = false;
    std::string status_;
    TransferProgress progress_;
    std::string portText_;  // the device of the port, when there is one to show
    std::string title_;     // the terminal's title as last written
};

bool TerminalFrontEnd::Open(std::string* error) {
    if (!session_.Open(error)) {
        return false;
    }
    timer_ = UniqueFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!timer_.IsOpen()) {
        *error = std::string("cannot make a timer: ") + std::strerror(errno);
        session_.Close();
        return false;
    }
    open_ = true;
    if (session_.Abilities().colour) {
        InitColours();
    }
    SetLook(RenderLook{session_.Abilities().colour, session_.Abilities().dim});
    grid_.Resize(session_.Rows(), session_.Cols());
    shown_.Resize(session_.Rows(), session_.Cols());
    clearok(curscr, TRUE);
    AddWaitFd(STDIN_FILENO, POLLIN, &OnInputReady, this);
    AddWaitFd(session_.WakeFd(), POLLIN, &OnWakeReady, this);
    AddWaitFd(timer_.Get(), POLLIN, &OnTimer, this);
    MarkDirty();
    return true;
}

void TerminalFrontEnd::Restore() {
    if (!open_) {
        return;
    }
    open_ = false;
    RemoveWaitFd(STDIN_FILENO);
    RemoveWaitFd(session_.WakeFd());
    RemoveWaitFd(timer_.Get());
    timer_.Close();
    SetLook(RenderLook{});
    session_.Close();
}

// ---- Painting ------------------------------------------------------------------------

void TerminalFrontEnd::ArmTimer() {
    if (!open_) {
        return;
    }
    uint64_t now = NowMs();
    int64_t delay = pacer_.Delay(now);
    if (escapeDue_ != 0) {
        int64_t escape = escapeDue_ > now ? static_cast<int64_t>(escapeDue_ - now) : 0;
        delay = delay < 0 ? escape : std::min(delay, escape);
    }
    ArmPaintTimer(timer_.Get(), delay);
}

void TerminalFrontEnd::MarkDirty() {
    // Changes while a paint is due cost nothing more (no clock read): a
    // transfer reports several a line.
    if (!open_ || pacer_.Pending()) {
        return;
    }
    if (pacer_.Changed(NowMs()) >= 0) {
        ArmTimer();
    }
}

void TerminalFrontEnd::OnTimer(int fd, short /*revents*/, void* context) {
    auto* self = static_cast<TerminalFrontEnd*>(context);
    uint64_t expirations;
    ssize_t ignored = read(fd, &expirations, sizeof expirations);
    (void)ignored;
    uint64_t now = NowMs();
    if (self->escapeDue_ != 0 && now >= self->escapeDue_) {
        self->escapeDue_ = 0;
        std::vector<InputEvent> events;
        self->decoder_.Flush(&events);
        self->Deliver(events);
    }
    if (self->pacer_.TakeDue(now)) {
        self->Paint();
    }
    self->ArmTimer();
}

void TerminalFrontEnd::Compose() {
    ScreenLayout layout;
    RenderScreen(grid_, controller_.Menu(), &layout);
    controller_.SetLayout(layout);
    std::string line = !status_.empty()   ? status_
                       : progress_.active ? ProgressText(progress_)
                                          : portText_;
    if (!line.empty() && grid_.Rows() > 1) {
        int row = grid_.Rows() - 1;
        grid_.SetColour(kColourStatus);
        grid_.Fill(CellRect{row, 0, row, grid_.Cols() - 1}, kAttrReverse);
        grid_.PutText(row, 0, " " + line, kAttrReverse);
        grid_.SetColour(kColourDefault);
    }
}

void TerminalFrontEnd::Show() {
    const TerminalAbilities& abilities = session_.Abilities();
    // After a resize the last paint says nothing about the screen: every
    // cell is written and the screen redrawn as a whole.
    bool all = shown_.Rows() != grid_.Rows() || shown_.Cols() != grid_.Cols();
    if (all) {
        clearok(curscr, TRUE);
    }
    for (int r = 0; r < grid_.Rows(); ++r) {
        for (int c = 0; c < grid_.Cols(); ++c) {
            const Cell& cell = grid_.At(r, c);
            if (all || !(cell == shown_.At(r, c))) {
                // The last cell of the screen is written too: ncurses knows
                // how to do it without scrolling.
                DrawCell(r, c, cell, abilities);
            }
        }
    }
    shown_.CopyCells(grid_);
    if (grid_.CursorVisible()) {
        curs_set(1);
        move(grid_.CursorRow(), grid_.CursorCol());
    } else {
        curs_set(0);
    }
    refresh();
    std::string title = MainWindowTitle();
    if (title != title_) {
        title_ = title;
        session_.SetTitle(ShownText(title_));
    }
}

void TerminalFrontEnd::Paint() {
    if (!open_) {
        return;
    }
    Compose();
    if (prompt_ != nullptr) {
        DrawPrompt(grid_, prompt_->View(), &promptLayout_);
    }
    Show();
}

// ---- Input ---------------------------------------------------------------------------

bool TerminalFrontEnd::ReadInput(std::vector<InputEvent>* events) {
    char buffer[4096];
    // One read per readiness: the descriptor is shared with standard output,
    // so it stays blocking and is read only when poll said it has input.
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return true;
    }
    if (n <= 0) {
        return false;
    }
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), events);
    escapeDue_ = decoder_.Pending() ? NowMs() + kEscapeDelayMs : 0;
    ArmTimer();
    return true;
}

void TerminalFrontEnd::Copy(const std::string& text) {
    // OSC 52: the terminal puts the text on its clipboard.
    session_.WriteRaw("\x1b]52;c;" + Base64(text) + "\a");
    status_ = "Copied " + std::to_string(text.size()) + " characters";
}

void TerminalFrontEnd::HandleEvents(const std::vector<InputEvent>& events) {
    for (const InputEvent& event : events) {
        bool changed = controller_.Handle(event);
        std::string copied = controller_.TakeCopied();
        if (!copied.empty()) {
            Copy(copied);
            changed = true;
        } else if (!status_.empty() && event.kind != InputKind::Mouse) {
            status_.clear();
            changed = true;
        }
        if (controller_.TakeInterrupt()) {
            // Ctrl+C with nothing to copy closes as an interrupt does.
            raise(SIGINT);
        }
        if (changed) {
            MarkDirty();
        }
    }
}

void TerminalFrontEnd::Deliver(const std::vector<InputEvent>& events) {
    if (prompt_ == nullptr) {
        HandleEvents(events);
        return;
    }
    for (const InputEvent& e : events) {
        if (!prompt_->Done()) {
            prompt_->Handle(e, promptLayout_);
        }
    }
    MarkDirty();
}

void TerminalFrontEnd::Resized() {
    if (!session_.Resized()) {
        return;
    }
    grid_.Resize(session_.Rows(), session_.Cols());
    controller_.CloseMenu();
    // The windows hear of it through the queue, between the program's steps.
    PostScreenChanged();
    MarkDirty();
}

void TerminalFrontEnd::OnWakeReady(int /*fd*/, short /*revents*/, void* context) {
    auto* self = static_cast<TerminalFrontEnd*>(context);
    self->session_.DrainWake();
    self->Resized();
}

void TerminalFrontEnd::OnInputReady(int /*fd*/, short revents, void* context) {
    auto* self = static_cast<TerminalFrontEnd*>(context);
    if (!self->open_) {
        return;
    }
    std::vector<InputEvent> events;
    if ((revents & (POLLHUP | POLLERR | POLLNVAL)) || !self->ReadInput(&events)) {
        // The terminal is gone; SIGHUP closes the program.
        RemoveWaitFd(STDIN_FILENO);
        self->inputGone_ = true;
        return;
    }
    self->Deliver(events);
}

// ---- Prompts -------------------------------------------------------------------------

int TerminalFrontEnd::RunPrompt(PromptView* view) {
    if (!open_ || inputGone_) {
        return -1;
    }
    PromptController* outer = prompt_;
    ScreenLayout outerLayout = promptLayout_;
    controller_.CloseMenu();
    PromptController prompt(*view);
    prompt_ = &prompt;
    decoder_ = KeyDecoder{};
    escapeDue_ = 0;
    // The prompt waits in the one wait: keys come through the input
    // handler (Deliver), a resize through the wake handler, a lone ESC
    // through the timer, and a signal ends the wait and cancels the prompt.
    while (!prompt.Done()) {
        Paint();
        IdleWait(kForever);
        if (SignalPending() || inputGone_ || !open_) {
            prompt.Cancel();  // a signal: the program is asked to close
        }
    }
    escapeDue_ = 0;
    *view = prompt.View();
    prompt_ = outer;
    promptLayout_ = outerLayout;
    MarkDirty();
    return prompt.Result();
}

void TerminalFrontEnd::Diagnostic(const char* text) {
    std::string line = std::string("tavro: ") + (text ? text : "") + "\n";
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
    status_ = text ? text : "";
    MarkDirty();
}

// The terminal's title follows the main window's and goes with the next
// paint: a line count in the title changes on every line, and the terminal
// is written at most at the paint rate.
void TerminalFrontEnd::TitleChanged(HWND /*hwnd*/, const char* /*title*/) {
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
