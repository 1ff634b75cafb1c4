// Child processes for integration tests: a real program started with its
// own arguments, environment, directory and output files, killed when the
// object goes; and waiting for a text to appear in a file it writes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/fakes/whole_file.h"

namespace tests {

class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }
    ChildProcess& operator=(ChildProcess&& other) noexcept {
        std::swap(pid_, other.pid_);
        std::swap(exited_, other.exited_);
        std::swap(status_, other.status_);
        return *this;
    }
    ~ChildProcess() { Kill(); }

    bool Started() const { return pid_ > 0; }

    bool Running() {
        if (pid_ <= 0 || exited_) {
            return false;
        }
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            exited_ = true;
        }
        return !exited_;
    }

    // The exit code (128 + signal when a signal ended it), or -1 when it
    // still runs after `timeout`.
    int Wait(std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Running()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (pid_ <= 0) {
            return -1;
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }

    void Signal(int signo) {
        if (Running()) {
            kill(pid_, signo);
        }
    }

    void Kill() {
        if (Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            exited_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// Starts `args` (args[0] the program's path) in `cwd` with standard input
// from /dev/null and standard output and error into the two files. The
// environment is this process's without any TAVRO_ variable, with `env`
// added.
inline ChildProcess SpawnProcess(const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& env,
                                 const std::filesystem::path& cwd, const std::filesystem::path& out,
                                 const std::filesystem::path& err) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("TAVRO_", 0) != 0) {
            envText.push_back(entry);
        }
    }
    for (const auto& [key, value] : env) {
        envText.push_back(key + "=" + value);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : envText) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    std::string cwdText = cwd.string();
    std::string outText = out.string();
    std::string errText = err.string();

    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        int in = open("/dev/null", O_RDONLY);
        int o = open(outText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(errText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || chdir(cwdText.c_str()) != 0) {
            _exit(126);
        }
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return ChildProcess(pid);
}

// Waits until the file at `path` holds `text`; true when it does within
// `timeout`.
inline bool WaitForFileText(const std::filesystem::path& path, const std::string& text,
                            std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadWholeFile(path).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadWholeFile(path).find(text) != std::string::npos;
}

}  // namespace tests
