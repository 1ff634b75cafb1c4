/*
 * Runs child processes for the tests through fork, execve and waitpid. An object holds one pid
 * together with whether that child has been reaped and the status it left. Running() polls without
 * blocking and records the exit; the timed waits, Signal() and Kill() all go through it, so a pid
 * is not signalled once its exit has been recorded. Exec() prepares argument and environment
 * arrays in the parent, and the forked child then only redirects, changes directory and execs.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <utility>

extern char** environ;

// The members start at their defaults (pid_ -1), so the swap in the assignment leaves `other`
// owning no child and its destructor has nothing to kill.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
    *this = std::move(other);
}

// Swapping hands the child held until now to `other`, which kills and reaps it when it is
// destroyed, not at the assignment.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    std::swap(pid_, other.pid_);
    std::swap(exited_, other.exited_);
    std::swap(status_, other.status_);
    return *this;
}

ChildProcess::~ChildProcess() {
    Kill();
}

ChildProcess ChildProcess::Fork(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        // _exit skips atexit handlers and the flushing of stdio buffers copied from the parent, so
        // the parent's pending output is not written twice.
        _exit(body());
    }
    return ChildProcess(pid);
}

namespace {

// Opens `path` onto descriptor `target`; false when it cannot be opened.
// Only async-signal-safe calls: it runs between fork and exec.
bool Redirect(const char* path, int flags, int target) {
    int fd = open(path, flags, 0644);
    if (fd < 0) {
        return false;
    }
    // The duplicate on `target` stays open across exec; the first descriptor is no longer needed.
    dup2(fd, target);
    close(fd);
    return true;
}

std::vector<std::string> ChildEnvironment(const ExecOptions& options) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (options.withoutTavroEnv && entry.rfind("TAVRO_", 0) == 0) {
            continue;
        }
        // An inherited variable that options.env also sets is dropped here, so the key occurs
        // once: with "LANG" in the map, "LANG=C" is cut at '=' and skipped.
        if (options.env.count(entry.substr(0, entry.find('='))) != 0) {
            continue;
        }
        env.push_back(entry);
    }
    for (const auto& [key, value] : options.env) {
        env.push_back(key + "=" + value);
    }
    return env;
}

// The pointers lead into `texts`, which must outlive them and stay unchanged. The closing null is
// the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& t : texts) {
        pointers.push_back(t.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProcess ChildProcess::Exec(const std::vector<std::string>& argv, const ExecOptions& options) {
    // Everything the child needs is made before the fork.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const int writeFlags = O_WRONLY | O_CREAT | O_TRUNC;

    pid_t pid = fork();
    if (pid == 0) {
        // The files are opened before chdir, so relative stream paths count from the parent's
        // directory, while a relative argv[0] is resolved in the new one. The first failure stops
        // the chain.
        bool ok = (options.inputPath.empty() ||
                   Redirect(options.inputPath.c_str(), O_RDONLY, STDIN_FILENO)) &&
                  (options.outputPath.empty() ||
                   Redirect(options.outputPath.c_str(), writeFlags, STDOUT_FILENO)) &&
                  (options.errorPath.empty() ||
                   Redirect(options.errorPath.c_str(), writeFlags, STDERR_FILENO)) &&
                  (options.cwd.empty() || chdir(options.cwd.c_str()) == 0);
        if (!ok) {
            _exit(126);
        }
        // Done after the files, so a descriptor wins over a path given for the same stream.
        if (options.outputFd >= 0) {
            dup2(options.outputFd, STDOUT_FILENO);
        }
        if (options.errorFd >= 0) {
            dup2(options.errorFd, STDERR_FILENO);
        }
        execve(argp[0], argp.data(), envp.data());
        // Reached only when execve fails, since on success it does not return.
        _exit(127);
    }
    return ChildProcess(pid);
}

bool ChildProcess::Running() {
    if (pid_ <= 0 || exited_) {
        return false;
    }
    // WNOHANG gives 0 while the child lives. Its pid comes back once, with the status, and exited_
    // then prevents a second wait on a number the system may reuse.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        exited_ = true;
    }
    return !exited_;
}

int ChildProcess::ExitCode() const {
    if (pid_ <= 0 || !exited_) {
        return -1;
    }
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
        // Checked after Running(), so even a zero timeout reports a child that has already exited.
        // On -1 the child is left running.
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ExitCode();
}

int ChildProcess::WaitWhileProgressing(const std::function<uint64_t()>& progress,
                                       std::chrono::milliseconds stall) {
    uint64_t seen = progress();
    auto deadline = std::chrono::steady_clock::now() + stall;
    while (Running()) {
        uint64_t now = progress();
        // Any change counts, up or down, and grants a full new `stall` from this moment.
        if (now != seen) {
            seen = now;
            deadline = std::chrono::steady_clock::now() + stall;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ExitCode();
}

bool ChildProcess::WaitUntilAsleepInPoll(std::chrono::milliseconds timeout) {
    std::string path = "/proc/" + std::to_string(pid_) + "/syscall";
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Running() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path);
        long number = -1;
        // The file starts with the number of the system call the child is blocked in. For a child
        // on the CPU it reads "running", the extraction fails and the loop tries again.
        if (in >> number && (number == SYS_poll || number == SYS_ppoll)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

int ChildProcess::Wait() {
    if (pid_ > 0 && !exited_ && waitpid(pid_, &status_, 0) == pid_) {
        exited_ = true;
    }
    return ExitCode();
}

void ChildProcess::Signal(int signo) {
    if (Running()) {
        kill(pid_, signo);
    }
}

void ChildProcess::Kill() {
    if (Running()) {
        kill(pid_, SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait ends; it reaps the child and leaves the
        // status for ExitCode().
        waitpid(pid_, &status_, 0);
        exited_ = true;
    }
}

double ChildProcess::CpuSeconds() const {
    clockid_t clock{};
    timespec ts{};
    if (pid_ <= 0 || clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &ts) != 0) {
        return -1;
    }
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

ChildProcess SpawnProcess(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, const std::string& cwd,
                          const std::string& out, const std::string& err) {
    ExecOptions options;
    options.env = env;
    options.withoutTavroEnv = true;
    options.cwd = cwd;
    options.inputPath = "/dev/null";
    options.outputPath = out;
    options.errorPath = err;
    return ChildProcess::Exec(args, options);
}

int RunInChild(const std::function<int()>& body) {
    // The temporary lives until Wait() has returned, so its destructor finds the child already
    // reaped.
    return ChildProcess::Fork(body).Wait();
}
