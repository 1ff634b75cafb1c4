// Copying into fixed buffers: cut to fit, always NUL-terminated, nothing
// written past the buffer.
#include "app/bounded_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the bounded text functions against tables of cases, each run on fresh memory filled with
// 'G', so that a missing NUL or a write past the end shows. For copying and appending, this struct
// puts eight guard bytes right behind an eight-byte target; the name-shortening test uses a larger
// plain array and looks at the byte just past the size it passed.
struct Buffer {
    char text[8];
    char after[8];
    Buffer() { std::memset(this, 'G', sizeof *this); }
    // The length is given explicitly because the guard bytes hold no NUL to end a string.
    bool Untouched() const { return std::string(after, sizeof after) == std::string(8, 'G'); }
};

TEST(BoundedText, CopyCutsToTheBuffer) {
    struct Case {
        const char* src;
        size_t size;
        const char* result;
        size_t copied;
    };
    // The size counts the NUL: eight bytes hold seven characters, so "abcdefgh" loses its last one
    // and the result is 7, the count copied and not the source's length.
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
    const Case cases[] = {
        {"", "abc", "abc", 3},          {"ab", "cd", "abcd", 4},
        {"abcd", "efg", "abcdefg", 7},  {"abcd", "efghij", "abcdefg", 7},
        {"abcdefg", "h", "abcdefg", 7}, {"abc", "", "abc", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.src);
        Buffer b;
        // AddText appends to what is there, so the 'G' fill must first give way to a terminated
        // string.
        std::strcpy(b.text, c.start);
        // The result is the whole text's length, not the part added: "abcd" and "efghij" give 7.
        EXPECT_EQ(AddText(b.text, c.src, sizeof b.text), c.length);
        EXPECT_STREQ(b.text, c.result);
        EXPECT_TRUE(b.Untouched());
    }
}

// A name that does not fit is shortened in the middle with "...": its start
// and its end, the extension kept whole, never a UTF-8 character cut.
TEST(BoundedText, ShortenNameKeepsItsStartAndExtension) {
    struct Case {
        const char* name;
        size_t size;
        const char* result;
    };
    // Sizes are in bytes. At 11, ten remain for text; "..." and ".txt" take seven, and the three
    // left would split the first two-byte character after "Gr", so it is dropped.
    const Case cases[] = {
        {"notes.txt", 16, "notes.txt"},
        {"exactly15chars.", 16, "exactly15chars."},
        {"a-rather-long-name.txt", 16, "a-rath...me.txt"},
        {"a-rather-long-name", 16, "a-rath...g-name"},
        {"x.verylongextension", 16, "x...ngextension"},
        {".hidden-file-name-here", 16, ".hidde...e-here"},
        {"name.tar.gz", 10, "nam....gz"},
        {"abcdef", 5, "abcd"},
        // "\xC3\xBC" is one character (u with diaeresis).
        {"Gr\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC.txt", 12, "Gr\xC3\xBC....txt"},
        {"Gr\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC.txt", 11, "Gr....txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " into " + std::to_string(c.size));
        char out[64];
        std::memset(out, 'G', sizeof out);
        EXPECT_EQ(ShortenName(out, c.name, c.size), std::strlen(c.result));
        EXPECT_STREQ(out, c.result);
        EXPECT_LT(std::strlen(out), c.size);
        // Every size in the table is below 64, so this index stays inside the array.
        EXPECT_EQ(out[c.size], 'G');
    }
}

}  // namespace
