// The processes an end-to-end test starts: the nullmodem cable, console
// copies of tavro and a full-screen one on a terminal, each writing its standard output and error
// into stdout.log and stderr.log of a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/cable_ends.h"
#include "tests/support/child_process.h"
#include "tests/support/pty.h"
#include "tests/support/whole_file.h"

// The nullmodem cable: its two ends as printed on its standard output.
struct Cable {
    ChildProcess process;
    std::string endA;
    std::string endB;
};

// Starts the cable with `options` in `dir` and waits for the two
// "A <path>" / "B <path>" lines; a failure shows what the cable said on its
// standard error.
inline ::testing::AssertionResult StartCableIn(const std::filesystem::path& dir,
                                               const std::vector<std::string>& options,
                                               Cable* cable) {
    std::vector<std::string> argv = {NULLMODEM_BIN};
    argv.insert(argv.end(), options.begin(), options.end());
    cable->process = SpawnProcess(argv, {}, dir, dir / "stdout.log", dir / "stderr.log");
    CableEnds ends;
    if (!WaitForCableEnds(dir / "stdout.log", &ends)) {
        return ::testing::AssertionFailure() << "the cable did not name its ends\n"
                                             << ReadWholeFile(dir / "stderr.log");
    }
    cable->endA = ends.a;
    cable->endB = ends.b;
    return ::testing::AssertionSuccess();
}

// A console tavro with `args`, working in `workDir`, with its settings and
// logs in `dir` and `ports` (TAVRO_COMn) in its environment.
inline ChildProcess StartConsoleTavro(const std::filesystem::path& workDir,
                                      const std::filesystem::path& dir,
                                      const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& ports) {
    std::vector<std::string> argv = {TAVRO_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> env = ports;
    env["TAVRO_DIR"] = dir.string();
    env["TAVRO_UI"] = "console";
    return SpawnProcess(argv, env, workDir, dir / "stdout.log", dir / "stderr.log");
}

// A full-screen tavro (TERM=xterm) on `terminal`, whose slave the test holds
// open: the program's standard input and output are the terminal, its
// working and settings directory is `dir`, its standard error goes into
// dir/stderr.log, `ports` are in its environment.
inline ChildProcess StartTerminalTavro(const Pty& terminal, const std::filesystem::path& dir,
                                       const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>& ports = {}) {
    ExecOptions options;
    options.env = ports;
    options.env["TAVRO_DIR"] = dir.string();
    options.env["TAVRO_UI"] = "terminal";
    options.env["TERM"] = "xterm";
    options.withoutTavroEnv = true;
    options.cwd = dir.string();
    options.inputPath = terminal.slavePath();
    options.outputFd = terminal.slave();
    options.errorPath = (dir / "stderr.log").string();
    std::vector<std::string> argv = {TAVRO_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return ChildProcess::Exec(argv, options);
}
