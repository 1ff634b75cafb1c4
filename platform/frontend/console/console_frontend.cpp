// The console front-end: the pane on standard output, the title and
// diagnostics on standard error, questions on the controlling terminal.
#include "platform/frontend/console/console_frontend.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/api/clock_api.h"
#include "platform/base/event_wait.h"
#include "platform/base/unique_fd.h"

namespace platform {
namespace {

// The longest answer line kept; the rest of a longer line is read and
// dropped.
constexpr size_t kMaxAnswer = 4096;

// Writes all of `data`, retrying after signals and short writes, waiting
// when the descriptor is non-blocking and full. Gives up silently on an
// error (a closed pipe, say): the console has nowhere else to report it.
void WriteAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n > 0) {
            data += n;
            len -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR) {
                return;
            }
            continue;
        }
        return;
    }
}

void WriteAll(int fd, const std::string& text) {
    WriteAll(fd, text.data(), text.size());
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
      errIsTerminal_(isatty(errFd) == 1) {}

ConsoleFrontEnd::~ConsoleFrontEnd() {
    std::string out;
    if (heldC2_) {
        out += '\xC2';
    }
    if (heldCr_) {
        out += outIsTerminal_ ? "^M" : "\r";
    }
    WriteAll(outFd_, out);
}

void ConsoleFrontEnd::AddShown(unsigned char c, std::string* out) {
    if (!outIsTerminal_) {
        *out += static_cast<char>(c);
        return;
    }
    if (heldC2_) {
        heldC2_ = false;
        if (c >= 0x80 && c <= 0x9F) {
            *out += "\\xc2";
            AddShown(c, out);
            return;
        }
        *out += '\xC2';
    }
    if (c == 0xC2) {
        heldC2_ = true;
    } else if (c == '\t' || c == '\n') {
        *out += static_cast<char>(c);
    } else {
        char form[5];
        out->append(form, ShownByteForm(c, form));
    }
}

void ConsoleFrontEnd::ClearProgress() {
    if (progressShown_) {
        progressShown_ = false;
        WriteAll(errFd_, "\r\x1b[K");
    }
}

void ConsoleFrontEnd::ProgressChanged(const TransferProgress& progress) {
    if (!progress.active) {
        ClearProgress();
        progressWritten_ = false;
        return;
    }
    if (!errIsTerminal_) {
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
    WriteAll(errFd_, "\r" + text + "\x1b[K");
    progressShown_ = true;
}

void ConsoleFrontEnd::TextInserted(HWND /*edit*/, size_t /*pos*/, const char* text, size_t len,
                                   bool atEnd) {
    if (!atEnd || text == nullptr || len == 0) {
        return;
    }
    ClearProgress();
    std::string out;
    out.reserve(len + 1);
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (heldCr_) {
            heldCr_ = false;
            if (c == '\n') {
                AddShown('\n', &out);
                continue;
            }
            AddShown('\r', &out);
        }
        if (c == '\r') {
            heldCr_ = true;
            continue;
        }
        AddShown(c, &out);
    }
    WriteAll(outFd_, out);
}

void ConsoleFrontEnd::TextRemoved(HWND /*edit*/, size_t /*pos*/, size_t /*len*/) {}

void ConsoleFrontEnd::TitleChanged(HWND /*hwnd*/, const char* title) {
    if (!errIsTerminal_) {
        return;
    }
    std::string sequence = "\x1b]0;";
    for (const char* p = OrEmpty(title); *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        sequence += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    sequence += '\a';
    WriteAll(errFd_, sequence);
}

bool ConsoleFrontEnd::AskLine(const std::string& prompt, std::string* answer) {
    if (terminalPath_.empty()) {
        return false;
    }
    UniqueFd tty(open(terminalPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (tty.Get() < 0 || !isatty(tty.Get())) {
        return false;
    }
    WriteAll(tty.Get(), prompt);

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
            IdleWait(-1);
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
    // Cancelled: end the prompt's line so the next output starts afresh.
    WriteAll(tty.Get(), "\n", 1);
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
    WriteAll(errFd_, std::string(OrEmpty(caption)) + ": " + OrEmpty(text) + "\n");
    return OffersRetry(type) ? IDCANCEL : IDOK;
}

void ConsoleFrontEnd::Diagnostic(const char* text) {
    ClearProgress();
    WriteAll(errFd_, std::string("tavro: ") + OrEmpty(text) + "\n");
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

// Runs `command` with the shell, `text` on its standard input and `outFd`
// as its standard output, and waits for it to end. Ctrl-C and Ctrl-\ belong
// to the pager meanwhile, as they do with system(): this process ignores
// them (and a pager that quits early, which closes the pipe). False when the
// pager could not be started.
bool RunPager(const std::string& command, int outFd, const std::string& text) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction oldInt, oldQuit, oldPipe;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    sigaction(SIGPIPE, &ignore, &oldPipe);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        dup2(fds[0], STDIN_FILENO);
        dup2(outFd, STDOUT_FILENO);
        // less: end at once when the text fits the screen, keep it there.
        // (The process has one thread, so the environment may change here.)
        if (std::getenv("LESS") == nullptr) {
            setenv("LESS", "FRX", 1);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    int status = 0;
    if (pid > 0) {
        WriteAll(fds[1], text);
        close(fds[1]);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    } else {
        close(fds[1]);
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    // 127: the shell found no such command.
    return pid > 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

}  // namespace

void ConsoleFrontEnd::ShowHelpText(const char* text) {
    ClearProgress();
    std::string shown = OrEmpty(text);
    if (outIsTerminal_) {
        std::string pager = PagerCommand();
        if (!pager.empty() && RunPager(pager, outFd_, shown)) {
            return;
        }
        if (!pager.empty()) {
            Diagnostic(
                ("the pager \"" + pager + "\" cannot be run; the help follows as it is").c_str());
        }
    }
    WriteAll(outFd_, shown);
}

std::unique_ptr<FrontEnd> MakeConsoleFrontEnd() {
    return std::make_unique<ConsoleFrontEnd>(STDOUT_FILENO, STDERR_FILENO, "/dev/tty");
}

}  // namespace platform
