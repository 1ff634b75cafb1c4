// The edit control's text as lines, without a window: line starts and ends,
// the line of a position, moving by characters, and edits that change the
// lines after them only.
#include "platform/winsys/edit_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::EditText;

EditText Text(const std::string& bytes) {
    EditText t;
    t.Assign(bytes);
    return t;
}

// Every line's (start, end).
std::vector<std::pair<size_t, size_t>> Lines(const EditText& t) {
    std::vector<std::pair<size_t, size_t>> lines;
    for (size_t i = 0; i < t.LineCount(); ++i) {
        lines.emplace_back(t.LineStart(i), t.LineEnd(i));
    }
    return lines;
}

TEST(EditText, LinesEndAtCrLfOnly) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<size_t, size_t>> lines;
    };
    const Case cases[] = {
        {"empty text", "", {{0, 0}}},
        {"one line", "abc", {{0, 3}}},
        {"CR LF at the end", "abc\r\n", {{0, 3}, {5, 5}}},
        {"two lines", "ab\r\ncd", {{0, 2}, {4, 6}}},
        {"empty lines", "\r\n\r\n", {{0, 0}, {2, 2}, {4, 4}}},
        {"LF alone is text", "a\nb", {{0, 3}}},
        {"CR alone is text", "a\rb", {{0, 3}}},
        {"CR CR LF", "a\r\r\nb", {{0, 2}, {4, 5}}},
        {"LF CR is no line end", "a\n\rb", {{0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(Text(c.bytes)), c.lines);
    }
}

TEST(EditText, LineOfAPosition) {
    EditText t = Text("ab\r\ncd\r\n");
    // Positions 0..8: a b CR LF c d CR LF (end).
    const size_t expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 2};
    for (size_t pos = 0; pos <= t.size(); ++pos) {
        SCOPED_TRACE(pos);
        EXPECT_EQ(t.LineOf(pos), expected[pos]);
    }
    EXPECT_EQ(t.LineOf(100), 2u) << "past the end: the last line";
    EXPECT_EQ(t.LineStart(100), 8u);
}

TEST(EditText, PositionAtAColumnStaysInItsLine) {
    EditText t = Text("abcd\r\nx\r\n");
    struct Case {
        size_t line, column, pos;
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 2, 2}, {0, 4, 4}, {0, 9, 4},  // not onto the CR LF
        {1, 0, 6}, {1, 5, 7}, {2, 3, 9}, {7, 1, 9},  // a line past the last: the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " column " << c.column);
        EXPECT_EQ(t.PositionAt(c.line, c.column), c.pos);
    }
}

TEST(EditText, BeforeAndAfterStepOverCrLfAsOne) {
    EditText t = Text("a\r\nb\rc");
    // Positions: a=0 CR=1 LF=2 b=3 CR=4 c=5 end=6.
    struct Case {
        size_t pos, before, after;
    };
    const Case cases[] = {
        {0, 0, 1}, {1, 0, 3}, {3, 1, 4}, {4, 3, 5}, {5, 4, 6}, {6, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(t.Before(c.pos), c.before);
        EXPECT_EQ(t.After(c.pos), c.after);
    }
}

// A UTF-8 sequence is one character for the caret and the deleting keys;
// a stray or cut-short byte is one of its own, so no step lands inside a
// sequence and none skips a byte that belongs to no sequence.
TEST(EditText, BeforeAndAfterStepOverUtf8SequencesAsOne) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<size_t> stops;  // every caret stop, from 0 to the end
    };
    const Case cases[] = {
        {"two-byte",
         "a\xC3\xA9"
         "b",
         {0, 1, 3, 4}},
        {"three-byte",
         "\xE2\x82\xAC"
         "x",
         {0, 3, 4}},
        {"four-byte", "\xF0\x9F\x98\x80", {0, 4}},
        {"two in a row", "\xC3\xA9\xC3\xA9", {0, 2, 4}},
        {"before a CR LF", "\xC3\xA9\r\n\xC3\xA9", {0, 2, 4, 6}},
        {"stray continuation bytes",
         "a\x80\x80"
         "b",
         {0, 1, 2, 3, 4}},
        {"a sequence and a stray byte", "\xC3\xA9\xA9", {0, 2, 3}},
        {"cut short by the end", "a\xE2\x82", {0, 1, 3}},
        {"cut short by another lead", "\xE2\x82\xC3\xA9", {0, 2, 4}},
        {"a lone lead byte",
         "\xC3"
         "a",
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditText t = Text(c.bytes);
        std::vector<size_t> forward{0};
        for (size_t pos = 0; pos < t.size();) {
            pos = t.After(pos);
            forward.push_back(pos);
        }
        EXPECT_EQ(forward, c.stops);
        std::vector<size_t> backward{t.size()};
        for (size_t pos = t.size(); pos > 0;) {
            pos = t.Before(pos);
            backward.insert(backward.begin(), pos);
        }
        EXPECT_EQ(backward, c.stops);
    }
}

TEST(EditText, ReplaceKeepsTheLinesRight) {
    struct Case {
        const char* name;
        std::string before;
        size_t pos, removed;
        std::string insert;
        std::string after;
    };
    const Case cases[] = {
        {"append a line", "ab", 2, 0, "\r\ncd", "ab\r\ncd"},
        {"join two lines", "ab\r\ncd", 2, 2, "", "abcd"},
        {"LF that completes a CR", "ab\rcd", 3, 0, "\n", "ab\r\ncd"},
        {"CR that meets an LF", "ab\ncd", 2, 0, "\r", "ab\r\ncd"},
        {"split an earlier line", "ab\r\ncd\r\nef", 1, 0, "\r\n", "a\r\nb\r\ncd\r\nef"},
        {"replace across lines", "ab\r\ncd\r\nef", 1, 7, "X", "aXef"},
        {"empty all", "a\r\nb", 0, 4, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditText t = Text(c.before);
        t.Replace(c.pos, c.removed, c.insert);
        EXPECT_EQ(t.bytes(), c.after);
        // The same lines as a text made from scratch.
        EXPECT_EQ(Lines(t), Lines(Text(c.after)));
    }
}

}  // namespace
