// A child process, forked to run a piece of the test or started from a
// program file; killed and reaped when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// How a program is started. Empty paths and negative descriptors leave the
// child with the test's own standard streams and working directory.
struct ExecOptions {
    std::map<std::string, std::string> env;  // added to the inherited environment
    bool withoutTavroEnv = false;            // no inherited TAVRO_* variable
    std::string cwd;
    std::string inputPath;   // standard input from this file
    std::string outputPath;  // standard output into this file (made afresh)
    std::string errorPath;   // standard error into this file (made afresh)
    int outputFd = -1;       // standard output into this descriptor
    int errorFd = -1;        // standard error into this descriptor
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    // Runs `body` in a copy of this process; what it returns is the exit code.
    static ChildProcess Fork(const std::function<int()>& body);
    // Starts argv[0] with the arguments that follow; exit code 126 when
    // the streams or the directory cannot be set up, 127 when it cannot
    // be run.
    static ChildProcess Exec(const std::vector<std::string>& argv, const ExecOptions& options = {});

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool Running();
    // The exit code (128 + the signal when one ended it); -1 when it was
    // never started or still runs after `timeout`.
    int Wait(std::chrono::milliseconds timeout);
    // The same, waiting as long as it takes.
    int Wait();
    // Waits for the exit as long as `progress` (called every few
    // milliseconds) keeps changing: -1 when the child still runs after
    // `stall` without a change. For a long run whose length depends on the
    // machine's speed: the deadline is on a step, not on the whole.
    int WaitWhileProgressing(const std::function<uint64_t()>& progress,
                             std::chrono::milliseconds stall);
    // True once the child sleeps in poll() (the one wait of a program that
    // has nothing to do), within `timeout`; false when it exits first. The
    // event that shows a program went back to waiting instead of ending.
    bool WaitUntilAsleepInPoll(std::chrono::milliseconds timeout);
    void Signal(int signo);
    void Kill();
    // CPU time (user and system) used so far, in seconds; -1 when it
    // cannot be read.
    double CpuSeconds() const;

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    int ExitCode() const;

    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// Starts `args` (args[0] the program's path) in `cwd` with standard input
// from /dev/null and standard output and error into the two files. The
// environment is this process's without any TAVRO_ variable, with `env`
// added.
ChildProcess SpawnProcess(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env, const std::string& cwd,
                          const std::string& out, const std::string& err);

// Runs `body` in a child process and waits for it: its exit code as Wait()
// gives it.
int RunInChild(const std::function<int()>& body);
