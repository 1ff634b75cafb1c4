// The program as a user gets it: installed with cmake --install into a
// prefix of its own (and packaged with cpack), then run from there. Also
// the GNU options, which answer before anything else starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/integration/shell_quoted.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_text.h"
#include "tests/support/whole_file.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs a command through the shell; its exit status.
int Shell(const std::string& command) {
    // system() gives a wait status, not an exit code: a command that exits with 1 comes back as
    // 256, which WEXITSTATUS turns into 1. A shell ended by a signal gives -1, so callers that
    // compare with 0 see a failure.
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Commands are built as one string, so a path goes through here before the shell splits that
// string into words.
std::string Quoted(const fs::path& path) {
    return ShellQuoted(path.string());
}

struct ProgramRun {
    // Stays -1 when the program is still running at the end of the wait, so no expected exit code
    // matches it.
    int code = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `args` in `dir`, console front-end, settings in
// dir/settings; waits up to 10 s.
ProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& args,
                      const fs::path& dir) {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Output goes to files rather than pipes, so the child cannot block on a full pipe while the
    // parent only waits. The logs are read after Wait, once the program has written everything.
    ChildProcess child =
        SpawnProcess(argv, {{"TAVRO_DIR", (dir / "settings").string()}, {"TAVRO_UI", "console"}},
                     dir, dir / "out.log", dir / "err.log");
    ProgramRun run;
    run.code = child.Wait(10s);
    run.out = ReadWholeFile(dir / "out.log");
    run.err = ReadWholeFile(dir / "err.log");
    return run;
}

// One installation serves the whole suite, because installing is the slow part and the tests only
// read from it. What a test writes goes into its own `work` directory.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new TempDir("tavro-prefix");
        // The log lies inside the prefix, and the shell opens it before cmake starts, so the
        // prefix directory must exist by now.
        std::string command = Quoted(CMAKE_COMMAND) + " --install " + Quoted(TAVRO_BUILD_DIR) +
                              " --prefix " + Quoted(fs::path(prefix_->path())) + " > " +
                              Quoted(fs::path(prefix_->path()) / "install.log") + " 2>&1";
        // Only recorded here; SetUp asserts it, so each test fails with the install log instead of
        // running against a partial prefix.
        installed_ = Shell(command) == 0;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(installed_) << ReadWholeFile(fs::path(prefix_->path()) / "install.log");
        ASSERT_TRUE(work.ok());
    }

    // Valid only between SetUpTestSuite and TearDownTestSuite, as it dereferences prefix_.
    static fs::path Prefix() { return fs::path(prefix_->path()); }

    // gtest builds a new fixture object for each test, so no test finds another's logs or settings
    // here.
    TempDir work{"tavro-installed-run"};

private:
    static inline TempDir* prefix_ = nullptr;
    static inline bool installed_ = false;
};

TEST_F(InstallTest, PutsEachFileInItsPlace) {
    // The package test below lists the same ten files under ./usr; a newly installed file belongs
    // in both lists.
    const char* files[] = {
        "bin/tavro",
        "bin/nullmodem",
        "share/tavro/tavro.hlp",
        "share/tavro/winhelp.hlp",
        "share/tavro/yemb.hlp",
        "share/man/man1/tavro.1",
        "share/man/man1/nullmodem.1",
        "share/doc/tavro/README.md",
        "share/doc/tavro/copyright",
        "share/bash-completion/completions/tavro",
    };
    for (const char* file : files) {
        EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;
    }
    for (const char* program : {"bin/tavro", "bin/nullmodem"}) {
        // A regular file may still lack its execute bit, which the check above would not notice.
        EXPECT_EQ(access((Prefix() / program).c_str(), X_OK), 0) << program;
    }
    EXPECT_EQ(ReadWholeFile(Prefix() / "share/tavro/tavro.hlp"),
              ReadWholeFile(fs::path(TAVRO_SOURCE_DIR) / "docs/tavro.hlp"));
}

TEST_F(InstallTest, InstalledProgramAnswersVersionAndHelpWithoutTouchingTheSettings) {
    ProgramRun version = RunProgram(Prefix() / "bin/tavro", {"--version"}, work.path());
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "tavro 4.40\n");

    ProgramRun help = RunProgram(Prefix() / "bin/tavro", {"--help"}, work.path());
    EXPECT_EQ(help.code, 0);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test: 0
    // on a match, npos otherwise.
    EXPECT_EQ(help.out.rfind("Orvane Dorvik\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Syntax:\tTAVRO filename.ext"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.out.find('\r'), std::string::npos) << "plain text has no CR";
    EXPECT_EQ(help.err, "");

    // The test itself never creates this directory, it only names it in TAVRO_DIR. One check
    // covers both runs, since they share `work`.
    EXPECT_FALSE(fs::exists(work / "settings")) << "the settings directory was created";
}

TEST_F(InstallTest, InstalledProgramShowsItsManualFromItsPrefix) {
    // The settings directory holds no help file, and the program does not
    // run from its build tree: the manual can only come from the prefix.
    ChildProcess child =
        SpawnProcess({(Prefix() / "bin/tavro").string(), "/h"},
                     {{"TAVRO_DIR", (work / "settings").string()}, {"TAVRO_UI", "console"}},
                     work.path(), work / "out.log", work / "err.log");
    // The result is kept and asserted only after the child has been stopped and waited for; an
    // assertion here would return from the test with the viewer still running.
    bool shown = WaitForText(work / "out.log", "TAVRO Help Contents", 10s);
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait(10s), 0);
    ASSERT_TRUE(shown) << ReadWholeFile(work / "out.log") << ReadWholeFile(work / "err.log");
    std::string out = ReadWholeFile(work / "out.log");
    EXPECT_NE(out.find("Getting started"), std::string::npos);
    EXPECT_NE(out.find((Prefix() / "share/tavro").string()), std::string::npos)
        << "the viewer names the file it shows";
}

TEST_F(InstallTest, DebianPackageHoldsTheSameFilesUnderUsr) {
    if (Shell("command -v dpkg-deb > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "dpkg-deb is not installed";
    }
    // cpack is taken from beside the cmake in use: /usr/bin/cmake leads to /usr/bin/cpack.
    std::string cpack = (fs::path(CMAKE_COMMAND).parent_path() / "cpack").string();
    std::string command = Quoted(cpack) + " -G DEB --config " +
                          Quoted(fs::path(TAVRO_BUILD_DIR) / "CPackConfig.cmake") + " -B " +
                          Quoted(work.path()) + " > " + Quoted(work / "cpack.log") + " 2>&1";
    ASSERT_EQ(Shell(command), 0) << ReadWholeFile(work / "cpack.log");
    fs::path deb;
    // The package is found by its extension, so the test does not depend on the version or
    // architecture in its name. The -B option above makes cpack put it in `work`.
    for (const auto& entry : fs::directory_iterator(work.path())) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path();
        }
    }
    ASSERT_FALSE(deb.empty()) << ReadWholeFile(work / "cpack.log");
    ASSERT_EQ(Shell("dpkg-deb -c " + Quoted(deb) + " > " + Quoted(work / "contents.txt")), 0);
    std::string contents = ReadWholeFile(work / "contents.txt");
    for (const char* file :
         {"./usr/bin/tavro", "./usr/bin/nullmodem", "./usr/share/tavro/tavro.hlp",
          "./usr/share/tavro/winhelp.hlp", "./usr/share/tavro/yemb.hlp",
          "./usr/share/man/man1/tavro.1", "./usr/share/man/man1/nullmodem.1",
          "./usr/share/doc/tavro/README.md", "./usr/share/doc/tavro/copyright",
          "./usr/share/bash-completion/completions/tavro"}) {
        // Each line of the listing also carries mode, owner, size and time, so the path is
        // searched for as a substring. dpkg-deb prints paths with a leading "./".
        EXPECT_NE(contents.find(file), std::string::npos) << file << "\n" << contents;
    }
}

// The build tree's program: the GNU options come before the program's own
// command line, and "--" ends the search for them.
TEST(GnuOptions, AnswerBeforeTheCommandLineAndStopAtDoubleDash) {
    TempDir dir("tavro-gnu");
    ASSERT_TRUE(dir.ok());
    struct Case {
        std::vector<std::string> args;
        const char* out;  // what standard output starts with
    };
    // The options count wherever they stand, after a port switch or a file name too. With both
    // given, as in the last case, the earlier --help answers.
    const Case cases[] = {
        {{"--version"}, "tavro 4.40\n"},
        {{"/p1", "--version"}, "tavro 4.40\n"},
        {{"--help"}, "Orvane Dorvik\n"},
        {{"notes.txt", "/p3", "--help", "--version"}, "Orvane Dorvik\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ProgramRun run = RunProgram(TAVRO_BIN, c.args, dir.path());
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    }
    // Must come before the start below, which runs the program proper with the same settings
    // directory.
    EXPECT_FALSE(fs::exists(dir / "settings")) << "the settings were touched";

    // After "--" the word is not an option of ours: the program starts.
    ChildProcess child =
        SpawnProcess({TAVRO_BIN, "--", "--version"},
                     {{"TAVRO_DIR", (dir / "settings").string()}, {"TAVRO_UI", "console"}},
                     dir.path(), dir / "out.log", dir / "err.log");
    // Here -1 is the good result: the program is still running after half a second, so it did not
    // take the word as an option and exit.
    EXPECT_EQ(child.Wait(500ms), -1) << "ended at once: " << ReadWholeFile(dir / "out.log");
    child.Signal(SIGINT);
    child.Wait(10s);
    // The runs above wrote the version text to this same out.log, so the check relies on
    // SpawnProcess starting the file afresh.
    EXPECT_EQ(ReadWholeFile(dir / "out.log").find("tavro 4.40"), std::string::npos);
}

// A "--" word that is no long option of the program is one error with
// status 2, whatever else the command line holds: nothing is started,
// nothing read letter by letter, the settings are not touched.
TEST(GnuOptions, UnknownLongOptionIsOneErrorAndNothingIsDone) {
    TempDir dir("tavro-gnu-unknown");
    ASSERT_TRUE(dir.ok());
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    // An unknown option wins over a valid one on either side of it, and a shortened name such as
    // --versio is not accepted for --version. A value after "=" is reported with the option. In
    // the fourth case --lf passes and only --verbos is named.
    const Case cases[] = {
        {{"--verbose"}, "tavro: unknown option --verbose\n"},
        {{"--hlep"}, "tavro: unknown option --hlep\n"},
        {{"--baud=115200", "notes.txt"}, "tavro: unknown option --baud=115200\n"},
        {{"notes.txt", "/p1r", "--lf", "--verbos"}, "tavro: unknown option --verbos\n"},
        {{"--help", "--verbose"}, "tavro: unknown option --verbose\n"},
        {{"--versio", "--version"}, "tavro: unknown option --versio\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        ProgramRun run = RunProgram(TAVRO_BIN, c.args, dir.path());
        EXPECT_EQ(run.code, 2);
        // Compared whole, so a second message or a usage text after the first line would fail.
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "settings")) << "the settings were touched";
}

// --list-ports names what each COM name leads to, from TAVRO_COMn and the
// settings file's [ports], which it reads and never writes; exit 0.
TEST(GnuOptions, ListPortsReadsTheMappingAndTouchesNothing) {
    TempDir dir("tavro-list-ports");
    ASSERT_TRUE(dir.ok());
    fs::create_directories(dir / "settings");
    const std::string ini = "[ports]\ncom2=/dev/null\n; a comment\n";
    { std::ofstream(dir / "settings/vuk.ini") << ini; }
    // The stream above is a temporary, closed at its semicolon, so the file is complete before its
    // time is taken.
    fs::file_time_type before = fs::last_write_time(dir / "settings/vuk.ini");
    // COM1 comes from the environment and COM2 from the settings file, so one run covers both
    // sources. A missing device is only reported: the exit status is still 0.
    ChildProcess child = SpawnProcess({TAVRO_BIN, "/p1r", "--list-ports"},
                                      {{"TAVRO_DIR", (dir / "settings").string()},
                                       {"TAVRO_COM1", (dir / "no-such-device").string()},
                                       {"TAVRO_UI", "console"}},
                                      dir.path(), dir / "out.log", dir / "err.log");
    EXPECT_EQ(child.Wait(10s), 0);
    std::string out = ReadWholeFile(dir / "out.log");
    EXPECT_NE(
        out.find("COM1 = " + (dir / "no-such-device").string() + " (TAVRO_COM1): not there\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("COM2 = /dev/null ([ports] com2): a character device (/dev/null) that is "
                       "not a serial port\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadWholeFile(dir / "err.log"), "");
    EXPECT_EQ(ReadWholeFile(dir / "settings/vuk.ini"), ini);
    // Catches a rewrite with the same bytes, which the comparison above would let pass.
    EXPECT_EQ(fs::last_write_time(dir / "settings/vuk.ini"), before);
    // The default-constructed iterator marks the end of the directory. Any extra entry, such as a
    // temporary or backup file, makes the lists differ.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "settings"), {}),
              std::vector<fs::path>{dir / "settings/vuk.ini"});
}

TEST(GnuOptions, FailWhenStandardOutputCannotTakeTheText) {
    // /dev/full opens normally but fails each write with ENOSPC. Buffered text may meet that error
    // only when flushed, so the exit status has to reflect the flush too.
    int code = Shell(Quoted(TAVRO_BIN) + " --help > /dev/full 2>/dev/null");
    EXPECT_EQ(code, 1);
}

}  // namespace
