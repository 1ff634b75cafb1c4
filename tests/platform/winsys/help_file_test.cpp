// Help files: the format, the search list, the layout in rows, the plain
// text; and the files the program ships.
#include "platform/winsys/help_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using platform::HelpFile;

// A failed parse is recorded with the parser's message and the whole text, but the test goes on
// with whatever file holds. Tests that index several topics therefore assert their count first.
HelpFile Parse(const std::string& text) {
    HelpFile file;
    std::string error;
    EXPECT_TRUE(platform::ParseHelpFile(text, &file, &error)) << error << "\n" << text;
    return file;
}

TEST(HelpFileFormat, TopicsKeywordsTextAndLinks) {
    // The line ends are mixed on purpose: the first @topic line ends in CR LF and the others in
    // LF, and the title must come out without a CR. In the last string the escape stops after 07
    // because h is not a hexadecimal digit.
    HelpFile file = Parse(
        "; a comment\n"
        "\n"
        "@topic first The Contents\r\n"
        "@keywords one, two ,, three\n"
        "@keywords four\n"
        "\n"
        "See {the second|second-2} and {{braces}.\n"
        "\tTabbed {x|first}\n"
        "@@at sign\n"
        "\n"
        "@topic second-2 Second\n"
        "bell\x07here\n");
    ASSERT_EQ(file.topics.size(), 2u);
    const platform::HelpTopic& first = file.topics[0];
    EXPECT_EQ(first.id, "first");
    EXPECT_EQ(first.title, "The Contents");
    // The empty piece between the two commas gives no keyword, blanks around a keyword are
    // trimmed, and the second @keywords line adds to the first instead of replacing it.
    EXPECT_EQ(first.keywords, (std::vector<std::string>{"one", "two", "three", "four"}));
    // Blank lines at either end dropped; markup replaced by its text.
    EXPECT_EQ(first.lines, (std::vector<std::string>{"See the second and {braces}.",
                                                     "        Tabbed x", "@at sign"}));
    ASSERT_EQ(first.links.size(), 2u);
    EXPECT_EQ(first.links[0].line, 0u);
    EXPECT_EQ(first.links[0].column, 4u);
    EXPECT_EQ(first.links[0].length, 10u);
    // The target is the topic's place in file.topics. This link names a topic that is declared
    // further down, so targets can be settled only once all topics are known.
    EXPECT_EQ(first.links[0].target, 1u);
    EXPECT_EQ(first.links[1].line, 1u);
    // The tab became 8 blanks and "Tabbed " adds 7, so the link's x stands at column 15.
    EXPECT_EQ(first.links[1].column, 15u) << "after the tab's eight columns";
    EXPECT_EQ(first.links[1].target, 0u);
    // A control character in the text is replaced by a question mark, so it never reaches the
    // screen.
    EXPECT_EQ(file.topics[1].lines, (std::vector<std::string>{"bell?here"}));
}

TEST(HelpFileFormat, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "no @topic in the file"},
        {"; only a comment\n", "no @topic in the file"},
        {"text first\n@topic a A\n", "line 1: text before the first @topic"},
        {"@keywords x\n@topic a A\n", "line 1: @keywords before the first @topic"},
        {"@topic a A\n@title B\n", "line 2: unknown \"@title\""},
        {"@topic\n", "line 1: @topic needs an ID"},
        {"@topic a/b Title\n", "line 1: @topic needs an ID"},
        {"@topic a\n", "line 1: @topic a has no title"},
        {"@topic a A\n@topic a B\n", "line 2: topic ID \"a\" is given twice"},
        {"@topic a A\nsee {this\n", "line 2: a link needs the form {text|ID}"},
        {"@topic a A\nsee {this}|a\n", "line 2: a link needs the form {text|ID}"},
        {"@topic a A\nsee {|a}\n", "line 2: a link has no text"},
        {"@topic a A\n\nsee {b|nowhere}\n", "line 3: a link to \"nowhere\", which no topic has"},
    };
    for (const Case& c : cases) {
        HelpFile file;
        // Seven empty topics mark the output, so that a parser which cleared or partly filled it
        // before failing would be noticed below.
        file.topics.resize(7);
        std::string error;
        EXPECT_FALSE(platform::ParseHelpFile(c.text, &file, &error)) << c.text;
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this asks whether the message begins with the expected text. The message may go on after
        // it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
        EXPECT_EQ(file.topics.size(), 7u) << "untouched on failure";
    }
}

TEST(HelpFileFormat, UnreadableFilesSayWhy) {
    HelpFile file;
    std::string error;
    EXPECT_FALSE(platform::LoadHelpFile("/nonexistent/tavro.hlp", &file, &error));
    EXPECT_EQ(error, "No such file or directory");
    // A directory is a case of its own: on Linux it can be opened for reading, and the failure
    // then shows at the first read. It has to be reported as an error and not taken for an empty
    // file.
    EXPECT_FALSE(platform::LoadHelpFile("/tmp", &file, &error));
    EXPECT_EQ(error, "Is a directory");
}

TEST(HelpFileIndex, SortedWithoutCaseRepeatsDroppedAndNarrowedByContainedText) {
    HelpFile file = Parse(
        "@topic a Contents\n@keywords Zeta, alpha\n"
        "@topic b Beta topic\n@keywords ALPHA, alpha, beta topic\n");
    std::vector<platform::HelpIndexEntry> index = platform::BuildHelpIndex(file);
    std::vector<std::string> shown;
    for (const auto& e : index) {
        shown.push_back(e.text + "/" + std::to_string(e.topic));
    }
    // Titles are entries beside the keywords. Within one topic a repeat that differs by case is
    // dropped and the first spelling stays: "ALPHA" wins over "alpha", and the title "Beta topic"
    // over its keyword. The same word in two topics gives two entries, in topic order.
    EXPECT_EQ(shown, (std::vector<std::string>{"alpha/0", "ALPHA/1", "Beta topic/1", "Contents/0",
                                               "Zeta/0"}));
    struct Case {
        const char* typed;
        std::vector<size_t> matches;
    };
    // The matches are positions in the sorted index, not topics. "ta" is found inside "Beta topic"
    // at 2 and "Zeta" at 4, and an empty text matches everything.
    const Case cases[] = {
        {"", {0, 1, 2, 3, 4}}, {"ALP", {0, 1}}, {"ta", {2, 4}}, {"topic", {2}}, {"x", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::MatchHelpIndex(index, c.typed), c.matches) << c.typed;
    }
}

TEST(HelpFileLayout, LongLinesBreakAtBlanksUnderTheirFirstWord) {
    HelpFile file = Parse(
        "@topic a A\n"
        "short\n"
        "\n"
        "  one two three four\n"
        "abcdefghijklmnop\n");
    std::vector<std::string> rows;
    const platform::HelpTopic& topic = file.topics[0];
    for (const platform::HelpRow& r : platform::LayoutHelpTopic(topic, 10)) {
        // The indent is drawn with dots to tell it from blanks that belong to the line. The first
        // row of an indented line carries its own blanks and has no indent, while the rows after
        // it have an indent of 2.
        rows.push_back(std::string(r.indent, '.') + topic.lines[r.line].substr(r.column, r.length));
    }
    // With 10 columns, "  one two" takes 9 and "three" no longer fits. After the indent of 2,
    // "three" and "four" would need 12, so they part as well. The 16 letters without a blank are
    // cut after 10, and the empty line keeps a row of its own.
    EXPECT_EQ(rows, (std::vector<std::string>{"short", "", "  one two", "..three", "..four",
                                              "abcdefghij", "klmnop"}));
}

TEST(HelpFilePlainText, TitleUnderlinedAndLinksNamingTheirTopic) {
    HelpFile file = Parse(
        "@topic a Contents\n{Second|b} and {the other|b}.\n"
        "@topic b Second\nText.\n");
    // The first link's text is the title of its topic, so naming the topic again is left out. "the
    // other" differs from it and gets "[Second]" after it. The underline is as long as the title,
    // here 8 signs.
    EXPECT_EQ(platform::HelpTopicPlainText(file, 0),
              "Contents\n========\n\nSecond and the other [Second].\n");
}

// The shipped files: each parses, and every topic can be reached from the
// contents by following links.
TEST(ShippedHelpFiles, ParseAndEveryTopicIsReachableFromTheContents) {
    for (const char* name : {"tavro.hlp", "winhelp.hlp", "yemb.hlp"}) {
        SCOPED_TRACE(name);
        HelpFile file;
        std::string error;
        // The walk below starts at topic 0, so a failed load must end the test. A file that parsed
        // has at least one topic, since a file without any is an error.
        ASSERT_TRUE(
            platform::LoadHelpFile(std::string(TAVRO_SOURCE_DIR) + "/docs/" + name, &file, &error))
            << error;
        std::set<size_t> reached = {0};
        std::vector<size_t> todo = {0};
        while (!todo.empty()) {
            size_t t = todo.back();
            todo.pop_back();
            for (const platform::HelpLink& link : file.topics[t].links) {
                // The insertion succeeds the first time a topic is met and not again, so each
                // topic is queued at most once and links that lead in a circle cannot keep the
                // loop running.
                if (reached.insert(link.target).second) {
                    todo.push_back(link.target);
                }
            }
        }
        for (size_t t = 0; t < file.topics.size(); ++t) {
            EXPECT_TRUE(reached.count(t)) << file.topics[t].id << " cannot be reached";
            // The search list has every title anyway. This asks for at least one keyword beside
            // it, so that a topic can also be found by another word.
            EXPECT_FALSE(file.topics[t].keywords.empty())
                << file.topics[t].id << " has no keywords";
        }
    }
}

}  // namespace
