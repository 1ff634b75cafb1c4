// LoadString and wsprintf.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"

namespace {

// Checks the two functions that fill a caller's text buffer: LoadString from this table,
// registered as an instance's resources, and wsprintf from a format. Both return the number of
// characters written without the ending zero, and both cut the text so that the zero still fits.
// The tests run from plain results to the edges: a missing id, no room at all, the general length
// limit and the size of an array.
const platform::StringEntry kStrings[] = {
    {1, "Comm Read Error.\r\n"},
    {2, ""},
    {0x1010, "CE_BREAK"},
};
const platform::ResourceSet kSet = {nullptr, 0, nullptr, 0, kStrings, 3, nullptr, 0};

TEST(LoadStringTest, CopiesCutsAndReportsAbsence) {
    HINSTANCE inst = platform::RegisterInstance(&kSet);
    struct Case {
        UINT id;
        int16_t max;
        int16_t count;
        const char* text;
    };
    // The maximum counts the ending zero: 5 leaves room for the 4 characters of "Comm", and 1 for
    // the zero alone. Id 3 is not in the table and gives a count of 0.
    const Case cases[] = {
        {1, 64, 18, "Comm Read Error.\r\n"}, {1, 5, 4, "Comm"}, {1, 1, 0, ""},
        {0x1010, 64, 8, "CE_BREAK"},         {2, 64, 0, ""},    {3, 64, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " max " << c.max);
        char buf[64];
        // Filled with x, the buffer holds no zero of its own, so the text compares equal only if
        // LoadString ended it.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(LoadString(inst, c.id, buf, c.max), c.count);
        EXPECT_STREQ(buf, c.text);
    }
    char buf[4] = "abc";
    EXPECT_EQ(LoadString(inst, 1, buf, 0), 0);
    EXPECT_STREQ(buf, "abc");                // no room: untouched
    EXPECT_EQ(LoadString(0, 1, buf, 4), 0);  // no such instance
}

TEST(WsprintfTest, Conversions) {
    struct Case {
        std::string expected;
        std::string actual;
    };
    char b[1100];
    // b is captured by reference and so keeps its array type inside the lambda. Each call returns
    // a copy, which lets all the cases share the one buffer.
    auto f = [&b](auto... args) {
        wsprintf(b, args...);
        return std::string(b);
    };
    int16_t negative16 = -5;
    LONG big = 2000000000;
    LONG negativeLong = -123456;
    // Width counts the sign, so -42 in "%05d" has only two zeros. Precision cuts a string before
    // width pads it: "%4.2s" makes "ab" and then two spaces. "%hd" takes the low 16 bits as a
    // signed number, turning 0xFFFF into -1.
    const Case cases[] = {
        {"Line 12", f("Line %d", 12)},
        {"-5", f("%d", negative16)},
        {"%d %d %d %d", f("%%d %%d %%d %%d")},
        {"10 20 300 200", f("%d %d %d %d", 10, 20, 300, 200)},
        {"-32768 32767", f("%d %i", static_cast<int16_t>(-32768), static_cast<int16_t>(32767))},
        {"65535", f("%u", static_cast<UINT>(65535))},
        {"ff FF 0xff", f("%x %X %#x", 255, 255, 255)},
        {"2000000000 -123456", f("%ld %li", big, negativeLong)},
        {"4294967295 ffffffff", f("%lu %lx", static_cast<DWORD>(0xFFFFFFFF), 0xFFFFFFFFu)},
        {"-1", f("%hd", 0xFFFF)},
        {"A", f("%c", 'A')},
        {"[  abc]", f("[%5s]", "abc")},
        {"[abc  ]", f("[%-5s]", "abc")},
        {"[ab]", f("[%.2s]", "abc")},
        {"[  ab]", f("[%4.2s]", "abc")},
        {"[00042]", f("[%05d]", 42)},
        {"[-0042]", f("[%05d]", -42)},
        {"[42   ]", f("[%-5d]", 42)},
        {"[007]", f("[%.3d]", 7)},
        {"File \"x.txt\" transmitted.", f("File \"%s\" transmitted.", "x.txt")},
        {"(null)", f("%s", static_cast<const char*>(nullptr))},
        {"%q stays", f("%q stays")},
        {"end%", f("end%")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

// The limit holds a message with a path of PATH_MAX characters.
TEST(WsprintfTest, ReturnsTheLengthAndCutsAtTheLimit) {
    static_assert(WSPRINTF_LIMIT > PATH_MAX + 256, "a path fits in a message");
    // Twice the limit, so that a cut at WSPRINTF_LIMIT - 1 characters cannot come from the size of
    // the array.
    static char b[WSPRINTF_LIMIT * 2];
    const int16_t most = WSPRINTF_LIMIT - 1;
    EXPECT_EQ(wsprintf(b, "%s-%d", "ab", 7), 4);
    std::string longText(WSPRINTF_LIMIT + 500, 'z');
    EXPECT_EQ(wsprintf(b, "%s", longText.c_str()), most);
    EXPECT_EQ(std::strlen(b), (size_t)most);
    EXPECT_EQ(wsprintf(b, "%9000d", 1), most);
    EXPECT_EQ(std::string(b), std::string(most, ' '));  // the digit falls past the cut
    EXPECT_EQ(wsprintf(nullptr, "x"), 0);
}

// Into an array the text is cut to the array, and nothing past it is written.
TEST(WsprintfTest, IntoAnArrayCutsAtItsSize) {
    struct Case {
        const char* name;
        const char* format;
        const char* arg;
        const char* eight;  // what an array of 8 holds
        int16_t written;
    };
    const Case cases[] = {
        {"short", "%s", "abc", "abc", 3},
        {"exactly fits", "%s", "abcdefg", "abcdefg", 7},
        {"one too long", "%s", "abcdefgh", "abcdefg", 7},
        {"much too long", "[%s]", "abcdefghijklmnop", "[abcdef", 7},
        {"padding cut", "%20s", "x", "       ", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two arrays lie next to each other, so a write past the first changes the G bytes of
        // the second.
        struct {
            char eight[8];
            char after[8];
        } target;
        std::memset(&target, 'G', sizeof target);
        EXPECT_EQ(wsprintf(target.eight, c.format, c.arg), c.written);
        EXPECT_STREQ(target.eight, c.eight);
        EXPECT_EQ(std::string(target.after, sizeof target.after), std::string(8, 'G'));
    }
    // Room for the ending zero only: nothing of the text is written, and the G must be replaced.
    char one[1] = {'G'};
    EXPECT_EQ(wsprintf(one, "%s", "abc"), 0);
    EXPECT_EQ(one[0], '\0');
}

}  // namespace
