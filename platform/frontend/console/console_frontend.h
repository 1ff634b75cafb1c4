// The console front-end, exposed so tests can build it over their own
// descriptors. The program gets it from MakeConsoleFrontEnd (below),
// which uses standard output, standard error and /dev/tty.
//
// There is no screen. Text appended at the end of an edit control (the
// display pane) goes to `outFd` as it is appended, with each CR LF written
// as one newline. Nothing written ever blocks the program: what the reader
// does not take at once waits in a queue of kLogCapacity bytes, written from
// the one wait (output_queue.h). When the queue is full and the reader has
// taken nothing for kOutputStallMs, the log counts as not being read: the
// top-level windows get WM_OUTPUTSTALLED (the program fails the transfer in
// progress) and the text that does not fit is dropped until the reader
// takes again. When the front-end goes, the rest of the log is written
// while the reader takes it (for a quarter of a second without progress
// after a signal, the stall time otherwise), and standard error says how
// many bytes the reader never got. Standard error has a queue of its own
// (the same one when both are the same file, which keeps their order). The
// title goes to `errFd` as the terminal's title, only when `errFd` is a
// terminal. Questions are asked on the terminal named by `terminalPath`,
// opened close-on-exec for each question; when it cannot be opened or is no
// terminal, every question is answered "cancel" / "no". There is no font
// dialog: AskFont is the null front-end's, always cancelled.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/frontend/console/output_queue.h"
#include "platform/frontend/frontend.h"

namespace platform {

// The log's queue: 1 MiB, about a minute and a half of echoed lines at
// 115200 bit/s; and how long a full queue waits for a reader that takes
// nothing before the log counts as not being read.
constexpr size_t kLogCapacity = size_t{1} << 20;
constexpr DWORD kOutputStallMs = 10000;
// Standard error's queue (diagnostics and the progress line).
constexpr size_t kErrorCapacity = size_t{64} << 10;

class ConsoleFrontEnd : public FrontEnd {
public:
    // The descriptors are not owned; they must stay open while this lives.
    // An empty `terminalPath` means there is nobody to ask.
    ConsoleFrontEnd(int outFd, int errFd, std::string terminalPath);
    // Writes a CR still held back from the last append (see TextInserted).
    ~ConsoleFrontEnd() override;
    ConsoleFrontEnd(const ConsoleFrontEnd&) = delete;
    ConsoleFrontEnd& operator=(const ConsoleFrontEnd&) = delete;

    // Only insertions at the end are written. CR LF becomes "\n", also when
    // the CR ends one append and the LF starts the next: a CR at the end of
    // an append is held back until the next byte shows whether it is alone;
    // a lone CR is then written as it is. When `outFd` is a terminal, the
    // text is shown by the front-ends' one rule (NextShownUnit, frontend.h):
    // characters of the locale as themselves, every control (C0 but tab
    // and the line end, DEL, C1 also as UTF-8) and every byte that is no
    // character in a visible ASCII form, so nothing of an echoed line acts
    // on the terminal. A file or pipe gets the bytes as they are.
    void TextInserted(HWND edit, size_t pos, const char* text, size_t len, bool atEnd) override;
    // Removed text is not shown: what was written stays written.
    void TextRemoved(HWND edit, size_t pos, size_t len) override;
    // ESC ] 0 ; title BEL on `errFd` when it is a terminal, nothing otherwise.
    // The title is shown by the same rule as the pane (ShownText), so a file
    // name cannot end the sequence early or send its own, and a UTF-8 name
    // shows as itself.
    void TitleChanged(HWND hwnd, const char* title) override;

    // Shows "<prompt> [<initial>]: " (or "<prompt>: " with no initial text)
    // and reads one line. Enter alone takes `initial` when there is one and
    // cancels otherwise. End of input, a signal, a hung-up or missing
    // terminal cancel. The answer is cut to outSize - 1 bytes and ended with
    // a NUL; `out` is unchanged when this returns false.
    bool AskText(const char* prompt, const char* initial, char* out, size_t outSize) override;
    // "<question> [y/N] ": true only for an answer starting with y or Y.
    bool AskYesNo(const char* question) override;
    // "<text> Retry? [r/C] ": true only for an answer starting with r or R.
    bool AskRetryCancel(const char* text) override;
    // Writes "caption: text" to `errFd`. Returns IDOK, or IDCANCEL for a box
    // that offers Retry and Cancel (nobody can press Retry).
    int16_t ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) override;
    // Writes "tavro: <text>" and a newline to `errFd`.
    void Diagnostic(const char* text) override;
    bool CanShowDialogs() override { return false; }
    bool HasScreen() override { return false; }
    // When standard error is a terminal: one line there, rewritten in place
    // at most four times a second, says how the transfer goes; it is taken
    // away before anything else is written and when the transfer ends.
    void ProgressChanged(const TransferProgress& progress) override;
    // "tavro: COM1 = /dev/ttyUSB0, ..." on `errFd` when it is a terminal
    // and there is a device to name (a port was opened); nothing otherwise,
    // so a script's standard error keeps only what it did before.
    void PortDeviceChanged(const char* text) override;
    // The help viewer's text on `outFd`: through the pager ($PAGER, else
    // less, else more) when `outFd` is a terminal, as it stands otherwise or
    // when the pager cannot be run. The program goes on while the pager
    // runs (a transfer too); what it writes to the terminal meanwhile waits
    // until the pager ends, up to the queue's capacity, and a line in the
    // log then says how much more was left out. The front-end's end waits
    // for the pager to end.
    void ShowHelpText(const char* text) override;

private:
    struct PagerRun;

    // Writes to standard output, telling the program once when the reader
    // has stalled; to standard error.
    void WriteOut(const std::string& text);
    void WriteErr(const std::string& text);

    bool StartPager(const std::string& command, const std::string& text);
    static void RestoreSignals(const PagerRun& run);
    void HoldTerminalOutput(bool held);
    static void OnPagerEnded(int fd, short revents, void* context);
    void EndPager(int options);
    void WaitForPager();

    // Writes `prompt` on the terminal and reads one line without its line
    // end into *answer. False when there is no terminal or the read ended
    // without a line (end of input, a signal, an error).
    bool AskLine(const std::string& prompt, std::string* answer);
    // Asks with `prompt`; true only for an answer that starts with `letter`
    // (a lower-case one) in either case.
    bool AskForLetter(const std::string& prompt, char letter);

    // Takes the progress line off the terminal, when it is shown.
    void ClearProgress();

    int outFd_;
    int errFd_;
    std::string terminalPath_;
    bool outIsTerminal_;
    // The end of the last append held back: a CR (is an LF next?), or on a
    // terminal the start of a UTF-8 character cut short.
    std::string held_;
    bool errIsTerminal_;
    bool progressShown_ = false;
    bool progressWritten_ = false;  // a line was drawn since the transfer began
    DWORD progressTick_ = 0;        // when it was last drawn
    OutputQueue out_;
    std::unique_ptr<OutputQueue> ownErr_;
    OutputQueue* err_ = nullptr;  // ownErr_, or out_ when both are one file
    bool stallReported_ = false;
    std::unique_ptr<PagerRun> pager_;
    uint64_t heldDropped_ = 0;  // left out while the pager had the terminal
};

// The console front-end: appended pane text to standard output (CR LF as a
// newline), the title to standard error when that is a terminal, prompts on
// the terminal when there is one.
std::unique_ptr<FrontEnd> MakeConsoleFrontEnd();

}  // namespace platform
