// The console front-end: the pane on standard output, the title and
// diagnostics on standard error, questions on the controlling terminal.
#include "platform/frontend/console/console_frontend.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/api/clock_api.h"
#include "platform/api/window_api.h"
#include "platform/base/event_wait.h"
#include "platform/base/unique_fd.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

// The longest answer line kept; the rest of a longer line is read and
// dropped.
constexpr size_t kMaxAnswer = 4096;

// A prompt or the help text is small, or held whole by design: its queue
// never fills.
constexpr size_t kUnbounded = static_cast<size_t>(-1);

// After a signal the program is to end at once: the last of the log goes
// out only while the reader keeps taking it.
constexpr DWORD kQuietAfterSignalMs = 250;

// True when the bytes from text[pos] to its end are the start of a UTF-8
// character cut short, in a UTF-8 locale: the rest may come with the next
// append.
bool StartsCharacter(const std::string& text, size_t pos) {
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    size_t need = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
    size_t have = text.size() - pos;
    if (need == 0 || have >= need || !LocaleIsUtf8()) {
        return false;
    }
    for (size_t i = pos + 1; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return false;
        }
    }
    return true;
}

// True when `a` and `b` are the same open file (standard output and error
// both into one pipe, terminal or file), so that one queue keeps their
// order.
bool SameFile(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// First non-blank character of an answer, or NUL.
char FirstLetter(const std::string& answer) {
    for (char c : answer) {
        if (c != ' ' && c != '\t') {
            return c;
        }
    }
    return '\0';
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(int outFd, int errFd, std::string terminalPath)
    : outFd_(outFd),
      errFd_(errFd),
      terminalPath_(std::move(terminalPath)),
      outIsTerminal_(isatty(outFd) == 1),
      errIsTerminal_(isatty(errFd) == 1),
      out_(outFd, kLogCapacity, kOutputStallMs) {
    if (SameFile(outFd, errFd)) {
        err_ = &out_;
    } else {
        ownErr_ = std::make_unique<OutputQueue>(errFd, kErrorCapacity, kOutputStallMs);
        err_ = ownErr_.get();
    }
}

ConsoleFrontEnd::~ConsoleFrontEnd() {
    WaitForPager();
    // What was held back for the next append: a CR, or the start of a
    // character that never came whole.
    if (held_ == "\r") {
        WriteOut(outIsTerminal_ ? "^M" : "\r");
    } else if (!held_.empty()) {
        WriteOut(outIsTerminal_ ? ShownText(held_) : held_);
    }
    // The rest of the log goes out while the reader takes it; a reader that
    // takes nothing for the stall time (or a quarter of a second after a
    // signal) is given up on, and standard error says how much it missed.
    DWORD quiet = SignalCount() > 0 ? kQuietAfterSignalMs : kOutputStallMs;
    out_.Flush(quiet);
    uint64_t lost = out_.Dropped() - heldDropped_ + out_.Pending();
    if (lost > 0 && !out_.Failed()) {
        std::string note = "tavro: standard output is not being read: " + std::to_string(lost) +
                           " bytes of the log were not written\n";
        // Standard error into the same reader would not be read either.
        if (err_ != &out_) {
            err_->Write(note);
        }
    }
    if (err_ != &out_) {
        err_->Flush(quiet);
    }
}

void ConsoleFrontEnd::WriteOut(const std::string& text) {
    if (out_.Write(text) || !out_.Stalled()) {
        stallReported_ = false;
        return;
    }
    if (stallReported_) {
        return;
    }
    // Once per stall: the program fails the transfer in progress, whose log
    // can no longer be kept.
    stallReported_ = true;
    for (HWND hwnd : AllWindows()) {
        WindowView view;
        if (ViewWindow(hwnd, &view) && view.parent == 0 && !view.isDialog) {
            PostMessage(hwnd, WM_OUTPUTSTALLED, 0, 0);
        }
    }
}

void ConsoleFrontEnd::WriteErr(const std::string& text) {
    if (err_ == &out_) {
        WriteOut(text);
        return;
    }
    err_->Write(text);
}

void ConsoleFrontEnd::ClearProgress() {
    if (progressShown_) {
        progressShown_ = false;
        WriteErr("\r\x1b[K");
    }
}

void ConsoleFrontEnd::ProgressChanged(const TransferProgress& progress) {
    if (!progress.active) {
        ClearProgress();
        progressWritten_ = false;
        return;
    }
    // While the pager has the terminal the line would only wait for it.
    if (!errIsTerminal_ || pager_) {
        return;
    }
    DWORD now = GetTickCount();
    if (progressWritten_ && now - progressTick_ < 250) {
        return;
    }
    progressWritten_ = true;
    progressTick_ = now;
    std::string text = ProgressText(progress);
    struct winsize size {};
    if (ioctl(errFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col) {
        text.resize(size.ws_col - 1u);  // never wrap onto a second line
    }
    WriteErr("\r" + text + "\x1b[K");
    progressShown_ = true;
}

void ConsoleFrontEnd::TextInserted(HWND /*edit*/, size_t /*pos*/, const char* text, size_t len,
                                   bool atEnd) {
    if (!atEnd || text == nullptr || len == 0) {
        return;
    }
    ClearProgress();
    std::string all = std::move(held_);
    held_.clear();
    all.append(text, len);
    std::string out;
    out.reserve(all.size() + 1);
    size_t i = 0;
    while (i < all.size()) {
        char c = all[i];
        if (c == '\r') {
            if (i + 1 == all.size()) {
                held_ = "\r";  // the next append tells whether an LF follows
                break;
            }
            bool crlf = all[i + 1] == '\n';
            out += crlf ? "\n" : outIsTerminal_ ? "^M" : "\r";
            i += crlf ? 2 : 1;
            continue;
        }
        if (!outIsTerminal_ || c == '\t' || c == '\n') {
            out += c;
            ++i;
            continue;
        }
        if (StartsCharacter(all, i)) {
            held_ = all.substr(i);  // the rest of the character comes next
            break;
        }
        ShownUnit unit = NextShownUnit(all, i);
        if (unit.ch != 0) {
            out.append(all, i, unit.len);
        } else {
            out += unit.form;
        }
        i += unit.len;
    }
    WriteOut(out);
}

void ConsoleFrontEnd::TextRemoved(HWND /*edit*/, size_t /*pos*/, size_t /*len*/) {}

void ConsoleFrontEnd::TitleChanged(HWND /*hwnd*/, const char* title) {
    if (!errIsTerminal_) {
        return;
    }
    WriteErr("\x1b]0;" + ShownText(OrEmpty(title)) + "\a");
}

bool ConsoleFrontEnd::AskLine(const std::string& prompt, std::string* answer) {
    if (terminalPath_.empty()) {
        return false;
    }
    UniqueFd tty(open(terminalPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (tty.Get() < 0 || !isatty(tty.Get())) {
        return false;
    }
    // The prompt is written from the one wait too (a terminal held by
    // Ctrl-S takes it later), through a descriptor of its own: the wait
    // watches each descriptor for one purpose, and this one for input.
    UniqueFd ttyOut(fcntl(tty.Get(), F_DUPFD_CLOEXEC, 0));
    OutputQueue shown(ttyOut.Get(), kUnbounded, kOutputStallMs);
    shown.Write(prompt);

    // The prompt waits in the one wait, on the terminal and the signal pipe
    // together, so a signal (Ctrl-C) cancels it at once; a signal that came
    // before it cancels it too.
    struct Watch {
        int fd;
        ~Watch() { RemoveWaitFd(fd); }
    } watch{tty.Get()};
    std::string line;
    char buffer[256];
    while (!SignalPending()) {
        ssize_t n = read(tty.Get(), buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // Registered on every round: the wait drops a descriptor that
            // hung up, and the read then tells how.
            AddWaitFd(tty.Get(), POLLIN);
            IdleWait(kForever);
            continue;
        }
        if (n <= 0) {
            break;  // end of input, or an error
        }
        const char* end = static_cast<const char*>(std::memchr(buffer, '\n', n));
        size_t take = end != nullptr ? static_cast<size_t>(end - buffer) : static_cast<size_t>(n);
        line.append(buffer, std::min(take, kMaxAnswer - std::min(kMaxAnswer, line.size())));
        if (end != nullptr) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            *answer = std::move(line);
            return true;
        }
    }
    // Cancelled: end the prompt's line so the next output starts afresh, as
    // far as the terminal takes it now.
    shown.Write("\n", 1);
    shown.Flush(0);
    return false;
}

bool ConsoleFrontEnd::AskText(const char* prompt, const char* initial, char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return false;
    }
    std::string offered = OrEmpty(initial);
    std::string question = OrEmpty(prompt);
    if (!offered.empty()) {
        question += " [" + offered + "]";
    }
    question += ": ";
    std::string answer;
    if (!AskLine(question, &answer)) {
        return false;
    }
    if (answer.empty()) {
        if (offered.empty()) {
            return false;
        }
        answer = offered;
    }
    CopyAnswer(answer, out, outSize);
    return true;
}

bool ConsoleFrontEnd::AskForLetter(const std::string& prompt, char letter) {
    std::string answer;
    if (!AskLine(prompt, &answer)) {
        return false;
    }
    char c = FirstLetter(answer);
    return c == letter || c == letter - 'a' + 'A';
}

bool ConsoleFrontEnd::AskYesNo(const char* question) {
    return AskForLetter(std::string(OrEmpty(question)) + " [y/N] ", 'y');
}

bool ConsoleFrontEnd::AskRetryCancel(const char* text) {
    return AskForLetter(std::string(OrEmpty(text)) + " Retry? [r/C] ", 'r');
}

int16_t ConsoleFrontEnd::ShowMessageBox(HWND /*owner*/, const char* text, const char* caption,
                                        UINT type) {
    ClearProgress();
    WriteErr(std::string(OrEmpty(caption)) + ": " + OrEmpty(text) + "\n");
    return OffersRetry(type) ? IDCANCEL : IDOK;
}

void ConsoleFrontEnd::Diagnostic(const char* text) {
    ClearProgress();
    WriteErr(std::string("tavro: ") + OrEmpty(text) + "\n");
}

void ConsoleFrontEnd::PortDeviceChanged(const char* text) {
    if (errIsTerminal_ && text != nullptr && text[0] != '\0') {
        Diagnostic(text);
    }
}

namespace {

// True when `program` is an executable file in a directory of $PATH.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr && *path != '\0' ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// $PAGER when set, else less, else more; empty when there is none.
std::string PagerCommand() {
    const char* pager = std::getenv("PAGER");
    if (pager != nullptr && *pager != '\0') {
        return pager;
    }
    for (const char* program : {"less", "more"}) {
        if (OnPath(program)) {
            return program;
        }
    }
    return "";
}

// A process's descriptor that becomes readable when it ends, or -1 (a
// kernel without pidfd_open).
int OpenProcessFd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

// A pager showing the help: the process, the descriptor that tells of its
// end, the text still going into its input, and the signal dispositions
// to put back when it ends.
struct ConsoleFrontEnd::PagerRun {
    pid_t pid = -1;
    UniqueFd ended;
    std::unique_ptr<OutputQueue> input;
    std::string command;
    std::string text;  // shown as it is when the pager cannot be run
    struct sigaction oldInt {};
    struct sigaction oldQuit {};
    struct sigaction oldPipe {};
    uint64_t droppedBefore = 0;  // the log's dropped bytes when it began
};

// Runs `command` with the shell, the help text on its input and standard
// output as its output. Ctrl-C and Ctrl-\ belong to the pager meanwhile,
// as they do with system(): this process ignores them until it ends (and a
// pager that quits early, which closes the pipe). The program goes on
// meanwhile: the pane's text and the progress line wait in their queues
// while the pager has the terminal. False when the pager could not be
// started.
bool ConsoleFrontEnd::StartPager(const std::string& command, const std::string& text) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    auto run = std::make_unique<PagerRun>();
    run->command = command;
    run->text = text;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &run->oldInt);
    sigaction(SIGQUIT, &ignore, &run->oldQuit);
    sigaction(SIGPIPE, &ignore, &run->oldPipe);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        dup2(fds[0], STDIN_FILENO);
        dup2(outFd_, STDOUT_FILENO);
        // less: end at once when the text fits the screen, keep it there.
        // (The process has one thread, so the environment may change here.)
        if (std::getenv("LESS") == nullptr) {
            setenv("LESS", "FRX", 1);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        RestoreSignals(*run);
        return false;
    }
    run->pid = pid;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    run->input = std::make_unique<OutputQueue>(UniqueFd(fds[1]), kUnbounded, kOutputStallMs);
    run->input->Write(text);
    run->input->CloseWhenWritten();
    run->ended = UniqueFd(OpenProcessFd(pid));
    run->droppedBefore = out_.Dropped();
    pager_ = std::move(run);
    HoldTerminalOutput(true);
    if (!pager_->ended.IsOpen() || !AddWaitFd(pager_->ended.Get(), POLLIN, OnPagerEnded, this)) {
        // Nothing would tell of the pager's end: wait for it here, as a
        // shell does.
        WaitForPager();
    }
    return true;
}

void ConsoleFrontEnd::RestoreSignals(const PagerRun& run) {
    sigaction(SIGINT, &run.oldInt, nullptr);
    sigaction(SIGQUIT, &run.oldQuit, nullptr);
    sigaction(SIGPIPE, &run.oldPipe, nullptr);
}

void ConsoleFrontEnd::HoldTerminalOutput(bool held) {
    if (outIsTerminal_) {
        out_.Hold(held);
    }
    if (errIsTerminal_ && err_ != &out_) {
        err_->Hold(held);
    }
}

void ConsoleFrontEnd::OnPagerEnded(int /*fd*/, short /*revents*/, void* context) {
    static_cast<ConsoleFrontEnd*>(context)->EndPager(WNOHANG);
}

// Reaps the pager (`options` WNOHANG: only when it has ended) and gives the
// terminal back to the log. A pager the shell could not find (127) is named,
// and the help is shown as it is.
void ConsoleFrontEnd::EndPager(int options) {
    if (!pager_) {
        return;
    }
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(pager_->pid, &status, options)) < 0 && errno == EINTR) {
    }
    if (reaped == 0) {
        return;  // still running
    }
    std::unique_ptr<PagerRun> run = std::move(pager_);
    if (run->ended.IsOpen()) {
        RemoveWaitFd(run->ended.Get());
    }
    RestoreSignals(*run);
    HoldTerminalOutput(false);
    uint64_t leftOut = out_.Dropped() - run->droppedBefore;
    heldDropped_ += leftOut;
    if (reaped > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        Diagnostic(("the pager \"" + run->command + "\" cannot be run; the help follows as it is")
                       .c_str());
        WriteOut(run->text);
    }
    if (leftOut > 0) {
        WriteOut("\n --- " + std::to_string(leftOut) +
                 " bytes of the log were left out while the help was shown. ---\n");
    }
}

// The program ends while the pager shows the help: it waits for the user
// to leave the pager, as a shell would, unless a signal asks it to end.
void ConsoleFrontEnd::WaitForPager() {
    while (pager_ && pager_->ended.IsOpen() && !SignalPending()) {
        IdleWait(kForever);
    }
    if (!pager_) {
        return;
    }
    if (!pager_->ended.IsOpen()) {
        pager_->input->Flush(static_cast<DWORD>(-1));
        EndPager(0);
        return;
    }
    EndPager(WNOHANG);
    if (pager_) {
        // Left running (a signal): it is no longer waited for.
        RemoveWaitFd(pager_->ended.Get());
        RestoreSignals(*pager_);
        HoldTerminalOutput(false);
        pager_.reset();
    }
}

void ConsoleFrontEnd::ShowHelpText(const char* text) {
    ClearProgress();
    std::string shown = OrEmpty(text);
    if (outIsTerminal_ && pager_) {
        Diagnostic("the help is shown already");
        return;
    }
    if (outIsTerminal_) {
        std::string pager = PagerCommand();
        if (!pager.empty() && StartPager(pager, shown)) {
            return;
        }
        if (!pager.empty()) {
            Diagnostic(
                ("the pager \"" + pager + "\" cannot be run; the help follows as it is").c_str());
        }
    }
    WriteOut(shown);
}

std::unique_ptr<FrontEnd> MakeConsoleFrontEnd() {
    return std::make_unique<ConsoleFrontEnd>(STDOUT_FILENO, STDERR_FILENO, "/dev/tty");
}

}  // namespace platform
