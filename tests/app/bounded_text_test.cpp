// Copying into fixed buffers: cut to fit, always NUL-terminated, nothing
// written past the buffer.
#include "app/bounded_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Both arrays start filled with 'G' rather than zeros, so a missing NUL is not hidden and a write
// past text shows up in after, which lies directly behind it.
struct Buffer {
    char text[8];
    char after[8];
    Buffer() { std::memset(this, 'G', sizeof *this); }
    // The length is given because after holds no NUL.
    bool Untouched() const { return std::string(after, sizeof after) == std::string(8, 'G'); }
};

TEST(BoundedText, CopyCutsToTheBuffer) {
    struct Case {
        const char* src;
        size_t size;
        const char* result;
        size_t copied;
    };
    // The result counts characters without the NUL: eight letters into 8 bytes leave 7, and a size
    // of 1 has room for the NUL alone.
    const Case cases[] = {
        {"", 8, "", 0},
        {"abc", 8, "abc", 3},
        {"abcdefg", 8, "abcdefg", 7},
        {"abcdefgh", 8, "abcdefg", 7},
        {"abcdefghijk", 4, "abc", 3},
        {"abc", 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.src) + " into " + std::to_string(c.size));
        Buffer b;
        EXPECT_EQ(CopyText(b.text, c.src, c.size), c.copied);
        EXPECT_STREQ(b.text, c.result);
        EXPECT_TRUE(b.Untouched());
    }
    // Size 0 stands outside the table because no NUL is written, so the text could not be compared
    // as a string.
    Buffer b;
    EXPECT_EQ(CopyText(b.text, "abc", 0), 0u);
    EXPECT_EQ(b.text[0], 'G') << "a buffer of no bytes is not written";
}

TEST(BoundedText, AddCutsToTheBuffer) {
    struct Case {
        const char* start;
        const char* src;
        const char* result;
        size_t length;
    };
    // The length expected is that of the whole text, not of the part added: "abcd" and "efghij"
    // give 7.
    const Case cases[] = {
        {"", "abc", "abc", 3},          {"ab", "cd", "abcd", 4},
        {"abcd", "efg", "abcdefg", 7},  {"abcd", "efghij", "abcdefg", 7},
        {"abcdefg", "h", "abcdefg", 7}, {"abc", "", "abc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.src);
        Buffer b;
        std::strcpy(b.text, c.start);
        EXPECT_EQ(AddText(b.text, c.src, sizeof b.text), c.length);
        EXPECT_STREQ(b.text, c.result);
        EXPECT_TRUE(b.Untouched());
    }
}

}  // namespace
