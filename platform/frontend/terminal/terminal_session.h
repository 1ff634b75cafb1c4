// The terminal taken over for a full-screen session, and given back.
//
// Open puts the terminal in raw mode (no signal keys: Ctrl+C is a key the
// front-end reads), starts ncurses for the output only (standard input is
// read by the front-end itself), asks for mouse reports with button-event
// motion in SGR form where the terminal has a mouse, saves the terminal's
// title where it has one, and sends standard error to a temporary file so
// nothing written there lands on the screen.
//
// Close gives everything back in the reverse order: mouse reporting off, the
// screen cleared or the alternate screen left, the mode and the title as
// they were, and standard error restored with what it got meanwhile written
// to it. It runs from the destructor, at exit() and (the async-signal-safe
// part) on a fatal signal.
//
// SIGWINCH makes WakeFd() readable; Resized() then reads the new size.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct TerminalAbilities {
    bool mouse = false;   // xterm mouse reports
    bool title = false;   // the window title can be set (OSC 0) and saved
    bool colour = false;  // at least 8 colours
    bool dim = false;     // a dim (half-bright) attribute
    bool alternateScreen = false;
};

class TerminalSession {
public:
    TerminalSession() = default;
    ~TerminalSession() { Close(); }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Takes over standard input and output. False with the reason in *error
    // when they are no terminal, the terminal cannot address the cursor
    // (TERM=dumb or unknown) or cannot be initialised; everything is then as
    // it was.
    bool Open(std::string* error);
    void Close();
    bool IsOpen() const { return open_; }

    const TerminalAbilities& Abilities() const { return abilities_; }
    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    // Readable after SIGWINCH; DrainWake() empties it.
    int WakeFd() const { return wakeFd_; }
    void DrainWake();
    // Reads the terminal's size after SIGWINCH; true when it changed.
    bool Resized();

    // Writes an escape sequence straight to the terminal (title,
    // clipboard), after what ncurses has buffered.
    void WriteRaw(std::string_view bytes);
    // Sets the terminal's own title (nothing where it has none). `title` is
    // text as the front-ends show it (ShownText); a C0 control or DEL in it
    // is written as '?' all the same.
    void SetTitle(std::string_view title);

private:
    bool open_ = false;
    TerminalAbilities abilities_;
    int rows_ = 24;
    int cols_ = 80;
    int wakeFd_ = -1;
    int errLogFd_ = -1;
    int savedStderr_ = -1;
    void* screen_ = nullptr;  // ncurses' SCREEN
};

}  // namespace platform
