// WinHelp for a front-end without windows: where files are found, what text
// each request hands over, and the viewer's messages.
#include "platform/winsys/help_viewer.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/testing/platform_testing.h"
#include "tests/fakes/scripted_frontend.h"
#include "tests/support/temp_dir.h"
#include "tests/support/whole_file.h"

namespace {

namespace fs = std::filesystem;

// Drives WinHelp and the file search behind it against real files in two temporary directories,
// with a scripted front-end that collects the texts handed over, the questions asked and the
// diagnostics. The fixture resets the platform, names the two directories in search order and puts
// this small help file in the second. The tests then compare what arrived in the front-end's
// lists, which keep growing from call to call, so the loops clear the lists they compare before
// the next request. The last test needs no files: it works out the data directory from a program
// path alone.
const char kSmallFile[] =
    "@topic contents Small Contents\n"
    "@keywords index\n"
    "See {what follows|rest}.\n"
    "@topic rest The Rest\n"
    "@keywords cable, wiring\n"
    "Wire it.\n"
    "@topic other Other Things\n"
    "@keywords cables\n"
    "More.\n";

class HelpViewerTest : public ::testing::Test {
protected:
    // The reset has to come before the directories are named, because it clears them with the rest
    // of the viewer's state. The ASSERTs end the setup when a temporary directory could not be
    // made, before anything is written into it.
    void SetUp() override {
        ASSERT_TRUE(settings.ok());
        ASSERT_TRUE(data.ok());
        platform::ResetPlatform();
        platform::SetHelpDirectories({settings.path(), data.path()});
        WriteWholeFile(data / "small.hlp", kSmallFile);
    }
    // The viewer's state too: its directories, its window, the last request.
    void TearDown() override { platform::ResetPlatform(); }

    TempDir settings{"tavro-help-settings"};
    TempDir data{"tavro-help-data"};
    ScriptedFrontEnd fe;
};

TEST_F(HelpViewerTest, FindsNamesInTheDirectoriesInOrderAndPathsAsGiven) {
    WriteWholeFile(settings / "both.hlp", kSmallFile);
    WriteWholeFile(data / "both.hlp", kSmallFile);
    struct Case {
        std::string name;
        std::string found;  // empty: not found
    };
    // "both.hlp" lies in both directories and must come from the settings, the first one named;
    // "small.hlp" lies only in the data directory, so the search has to go on past the first.
    const Case cases[] = {
        {"small.hlp", (data / "small.hlp").string()},
        {"both.hlp", (settings / "both.hlp").string()},
        {(data / "small.hlp").string(), (data / "small.hlp").string()},
        // A path that is not there: its name in the directories.
        {"/no/such/dir/small.hlp", (data / "small.hlp").string()},
        {"missing.hlp", ""},
    };
    for (const Case& c : cases) {
        std::string path, error;
        bool found = platform::FindHelpFile(c.name, &path, &error);
        EXPECT_EQ(found, !c.found.empty()) << c.name << ": " << error;
        if (found) {
            EXPECT_EQ(path, c.found) << c.name;
        }
    }
    std::string path, error;
    // For a name with a path, the message lists the path's own directory first and then the search
    // directories in their order, but quotes only the bare file name.
    platform::FindHelpFile("/no/such/dir/missing.hlp", &path, &error);
    EXPECT_EQ(error, "Cannot find the help file \"missing.hlp\". Looked in: /no/such/dir/, " +
                         settings.path() + ", " + data.path() + ".");
    // With an empty list and a bare name there is no place to report, so the message takes its
    // other form.
    platform::SetHelpDirectories({});
    platform::FindHelpFile("missing.hlp", &path, &error);
    EXPECT_EQ(error, "Cannot find the help file \"missing.hlp\": no directory to look in.");
}

TEST_F(HelpViewerTest, IndexHandsOverTheContentsAndEveryTopic) {
    EXPECT_EQ(WinHelp(0, "small.hlp", HELP_INDEX, 0), 1);
    ASSERT_EQ(fe.helpTexts.size(), 1u);
    // The topics come in file order, each as its title, a rule of = signs as long as the title (14
    // for "Small Contents") and its text. The link {what follows|rest} becomes its label and, in
    // brackets, the title of the topic it names. The @keywords lines are left out.
    EXPECT_EQ(fe.helpTexts[0],
              (data / "small.hlp").string() +
                  "\n\n"
                  "Small Contents\n==============\n\nSee what follows [The Rest].\n\n"
                  "The Rest\n========\n\nWire it.\n\n"
                  "Other Things\n============\n\nMore.\n\n");
    EXPECT_TRUE(fe.diagnostics.empty());
    EXPECT_EQ(platform::HelpViewerWindow(), 0) << "no window without a screen";
}

TEST_F(HelpViewerTest, PartialKeyHandsOverTheTopicsItLeadsTo) {
    struct Case {
        const char* keyword;            // nullptr: empty
        std::deque<std::string> typed;  // the answer to the search question
        std::vector<std::string> has;
        std::vector<std::string> hasNot;
    };
    // Keywords match by their beginning: "cable" leads to "cable" and "cables", so to two topics,
    // while "wiring" leads to one. A title followed by a line break and "=" is a topic's heading,
    // which tells a topic handed over from a title merely named in the search list.
    const Case cases[] = {
        {"wiring", {}, {"The Rest\n=", "Wire it."}, {"Other Things"}},
        {"cable", {}, {"The Rest\n=", "Other Things\n="}, {"Small Contents\n="}},
        {"zebra",
         {},
         {"No entry of", "contains \"zebra\"", "  cables - Other Things"},
         {"Wire it."}},
        {nullptr, {"wir"}, {"Wire it."}, {"More."}},
        // Nobody to ask: the whole search list.
        {nullptr,
         {},
         {"Search list of", "  index - Small Contents", "  wiring - The Rest"},
         {"Wire it."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword ? c.keyword : "(empty)");
        // Both lists are emptied for each case, since the checks below count the texts and
        // questions of one request.
        fe.helpTexts.clear();
        fe.prompts.clear();
        fe.textAnswers = c.typed;
        char empty[1] = "";
        // A nullptr in the table is passed on as a pointer to an empty string, so the request
        // always carries a valid address.
        LPCSTR keyword = c.keyword ? c.keyword : empty;
        EXPECT_EQ(WinHelp(0, "small.hlp", HELP_PARTIALKEY, reinterpret_cast<LPARAM>(keyword)), 1);
        ASSERT_EQ(fe.helpTexts.size(), 1u);
        for (const std::string& text : c.has) {
            EXPECT_NE(fe.helpTexts[0].find(text), std::string::npos) << text << "\n"
                                                                     << fe.helpTexts[0];
        }
        for (const std::string& text : c.hasNot) {
            EXPECT_EQ(fe.helpTexts[0].find(text), std::string::npos) << text << "\n"
                                                                     << fe.helpTexts[0];
        }
        EXPECT_EQ(fe.prompts.size(), c.keyword ? 0u : 1u) << "asked only for an empty keyword";
    }
}

TEST_F(HelpViewerTest, ProblemsWithTheFileAreTheViewersDiagnostic) {
    // A directory with a help file's name is found by the search and fails only when it is read,
    // so its message differs from that of a missing file.
    fs::create_directory(settings / "dir.hlp");
    WriteWholeFile(data / "bad.hlp", "no topic here\n");
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"gone.hlp", "Cannot find the help file \"gone.hlp\". Looked in: " + settings.path() +
                         ", " + data.path() + "."},
        {"dir.hlp",
         "Cannot read the help file \"" + (settings / "dir.hlp").string() + "\": Is a directory."},
        {"bad.hlp", "Cannot read the help file \"" + (data / "bad.hlp").string() +
                        "\": line 1: text before the first @topic."},
    };
    for (const Case& c : cases) {
        fe.diagnostics.clear();
        EXPECT_EQ(WinHelp(0, c.name, HELP_INDEX, 0), 0) << c.name;
        // Comparing the whole list checks that the request gave exactly one diagnostic, not just
        // that the message is among them.
        EXPECT_EQ(fe.diagnostics, std::vector<std::string>{c.message});
    }
    // The texts are not cleared in the loop, so this one check covers all three requests.
    EXPECT_TRUE(fe.helpTexts.empty());
}

TEST_F(HelpViewerTest, QuitAndUnknownCommands) {
    EXPECT_EQ(WinHelp(0, nullptr, HELP_QUIT, 0), 1);
    EXPECT_EQ(WinHelp(0, "small.hlp", 0x0009, 0), 0) << "a command the viewer does not know";
    EXPECT_EQ(WinHelp(0, nullptr, HELP_INDEX, 0), 0) << "no file";
    EXPECT_TRUE(fe.helpTexts.empty());
    // The request just above failed for want of a file name, yet it is the one remembered: a
    // request is recorded whether or not it could be met.
    EXPECT_EQ(platform::LastHelpRequest().command, static_cast<UINT>(HELP_INDEX));
}

// The help data directory follows from where the program is, never from
// anything found beside it: the prefix above bin/ when installed, the
// program's own directory otherwise (the build tree's layout; the terminal
// smoke test shows the build tree's manual).
TEST(HelpSearchPath, DataDirectoryFollowsFromTheProgramsPlace) {
    struct Case {
        const char* executable;
        const char* expected;
    };
    // The last directory must be exactly "bin" to be dropped: "/usr/bin/tavro" gives "/usr" and
    // then "/usr/share/tavro", but "bin2" stays part of the path. For "/bin/tavro" the prefix is
    // the root, and the result must not begin with two slashes.
    const Case cases[] = {
        {"/usr/bin/tavro", "/usr/share/tavro"},
        {"/opt/tavro/bin/tavro", "/opt/tavro/share/tavro"},
        {"/usr/local/bin/tavro", "/usr/local/share/tavro"},
        {"/home/u/src/tavro/build/tavro", "/home/u/src/tavro/build/share/tavro"},
        {"/home/u/bin2/tavro", "/home/u/bin2/share/tavro"},
        {"/bin/tavro", "/share/tavro"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::HelpDataDirectoryFor(c.executable), c.expected) << c.executable;
    }
}

}  // namespace
