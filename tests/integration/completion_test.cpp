// The bash completion file as bash runs it: sourced into a fresh bash, its
// function called with COMP_WORDS and COMP_CWORD set as bash sets them for
// a command line being typed, in a directory with a few files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/integration/shell_quoted.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The completions bash offers for `words` (the last one being typed),
// sorted, one per element; "error" when bash could not run.
std::vector<std::string> Completions(const fs::path& dir, const std::vector<std::string>& words) {
    std::string array;
    for (const std::string& word : words) {
        array += " " + ShellQuoted(word);
    }
    std::string script = "source " + ShellQuoted(TAVRO_SOURCE_DIR "/docs/tavro.bash-completion") +
                         " && COMP_WORDS=(" + array +
                         ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                         " && _tavro && printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
    std::string command = "cd " + ShellQuoted(dir.string()) + " && bash --norc --noprofile -c " +
                          ShellQuoted(script) + " 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {"error"};
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        if (!text.empty()) {
            lines.push_back(text);
        }
    }
    if (pclose(pipe) != 0) {
        lines.push_back("error");
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(BashCompletion, CompletesLongOptionsOptionLettersAndFileNames) {
    TempDir dir("tavro-completion");
    ASSERT_TRUE(dir.ok());
    for (const char* name : {"notes.txt", "notes.log", "my notes.txt", "-odd.txt"}) {
        std::ofstream(dir / name) << "x\n";
    }
    fs::create_directory(dir / "sub");
    const Lines kLetters = {"/a", "/b", "/c", "/d", "/e", "/h", "/m",
                            "/n", "/o", "/p", "/r", "/s", "/t", "/x"};
    struct Case {
        std::vector<std::string> words;
        Lines offered;
    };
    const Case cases[] = {
        {{"tavro", "--"}, {"--", "--help", "--lf", "--list-ports", "--version"}},
        {{"tavro", "--l"}, {"--lf", "--list-ports"}},
        {{"tavro", "notes.txt", "--v"}, {"--version"}},
        {{"tavro", "--x"}, {}},
        {{"tavro", "-"},
         {"-a", "-b", "-c", "-d", "-e", "-h", "-m", "-n", "-o", "-odd.txt", "-p", "-r", "-s", "-t",
          "-x"}},
        {{"tavro", "/p"}, {"/p1", "/p2", "/p3", "/p4"}},
        {{"tavro", "notes.txt", "-r/p"}, {"-r/p1", "-r/p2", "-r/p3", "-r/p4"}},
        {{"tavro", "/b"}, {"/b115200", "/b19200", "/b38400", "/b57600", "/b9600"}},
        {{"tavro", "no"}, {"notes.log", "notes.txt"}},
        {{"tavro", "/p1r", "notes.t"}, {"notes.txt"}},
        {{"tavro", "my"}, {"my notes.txt"}},
        {{"tavro", "s"}, {"sub"}},
        {{"tavro", "-o"}, {"-odd.txt"}},
        // After "--" every word is a file name: no options offered.
        {{"tavro", "--", "--l"}, {}},
        {{"tavro", "--", "-"}, {"-odd.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typing \"" + c.words.back() + "\" after " +
                     std::to_string(c.words.size() - 1) + " words");
        Lines offered = Completions(dir.path(), c.words);
        // Names beginning with "/" from the root directory come with the
        // option letters; only ours are compared.
        if (c.words.back() == "/p" || c.words.back() == "/b") {
            std::erase_if(offered, [](const std::string& s) { return fs::exists(s); });
        }
        EXPECT_EQ(offered, c.offered);
    }
    Lines slash = Completions(dir.path(), {"tavro", "/"});
    for (const std::string& letter : kLetters) {
        EXPECT_NE(std::find(slash.begin(), slash.end(), letter), slash.end()) << letter;
    }
    EXPECT_NE(std::find(slash.begin(), slash.end(), "/tmp"), slash.end()) << "no file names";
}

// The file is what bash-completion loads for the command: it registers the
// function for tavro.
TEST(BashCompletion, RegistersForTavro) {
    std::string command =
        "bash --norc --noprofile -c " +
        ShellQuoted("source " + ShellQuoted(TAVRO_SOURCE_DIR "/docs/tavro.bash-completion") +
                    " && complete -p tavro");
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    EXPECT_EQ(std::string(line), "complete -F _tavro tavro\n");
}

}  // namespace
