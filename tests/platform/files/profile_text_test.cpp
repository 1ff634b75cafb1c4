// The private-profile text without files: what each line is, look-ups, and
// writes that change only the lines they must.
#include "platform/files/profile_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ApplyWrite;
using platform::JoinProfile;
using platform::LineKind;
using platform::LookUp;
using platform::ParseLine;
using platform::SplitProfile;

// A trailing CR belongs to the line end, so a line of only "\r" is blank and a value does not
// include it. The first equals sign divides key from value, so "a=b=c" is key a with value b=c. A
// header needs its closing bracket, and text after the bracket is ignored; "[open" is neither
// header nor key.
TEST(ProfileText, WhatEachLineIs) {
    struct Case {
        std::string line;
        LineKind kind;
        std::string name;
        std::string value;
    };
    const Case cases[] = {
        {"", LineKind::Blank, "", ""},
        {"  \t", LineKind::Blank, "", ""},
        {"\r", LineKind::Blank, "", ""},
        {"; note", LineKind::Comment, "", ""},
        {"  # note", LineKind::Comment, "", ""},
        {"[tavro]", LineKind::Section, "tavro", ""},
        {" [ Tavro ] trailing", LineKind::Section, "Tavro", ""},
        {"[open", LineKind::Other, "", ""},
        {"Settings=com1:96,n,8,1", LineKind::Key, "Settings", "com1:96,n,8,1"},
        {" Position = 1 2 3 4 \r", LineKind::Key, "Position", "1 2 3 4"},
        {"empty=", LineKind::Key, "empty", ""},
        {"a=b=c", LineKind::Key, "a", "b=c"},
        {"no equals here", LineKind::Other, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        platform::ParsedLine parsed = ParseLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(std::string(parsed.name), c.name);
        EXPECT_EQ(std::string(parsed.value), c.value);
    }
}

// The section occurs twice, spelled differently, and both parts count as one: "late" is found in
// the second. Of the two keys named key the earlier wins, and the commented one before them is
// passed over.
TEST(ProfileText, LookUpFindsTheFirstKeyOfTheSection) {
    platform::ProfileText text = SplitProfile(
        "[other]\nkey=elsewhere\n[Tavro]\n; Key=commented\nKEY=first\nkey=second\n[tavro]\n"
        "late=yes\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;  // nullptr: not found
    };
    const Case cases[] = {
        {"tavro", "key", "first"},     {"TAVRO", "Key", "first"},     {"tavro", "late", "yes"},
        {"other", "key", "elsewhere"}, {"tavro", "missing", nullptr}, {"nowhere", "key", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        auto value = LookUp(text, c.section, c.key);
        // Must stop the test on a mismatch, since the value is dereferenced below.
        ASSERT_EQ(value.has_value(), c.value != nullptr);
        if (c.value) {
            EXPECT_EQ(std::string(*value), c.value);
        }
    }
}

// Checks the returned flag as well as the text, since the flag tells whether the write altered
// anything. Writing the same value again gives false, but "a=1  " rewritten as "a=1" gives true,
// because the trailing blanks go although the value reads the same. A semicolon after a value
// starts no comment, so "old ; not a comment" is replaced as a whole.
TEST(ProfileText, WritesChangeOnlyWhatTheyMust) {
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
        bool changed;
    };
    const Case cases[] = {
        {"new file", "", "tavro", "k", "v", "[tavro]\nk=v\n", true},
        {"new section after a blank line", "[a]\nx=1\n", "tavro", "k", "v",
         "[a]\nx=1\n\n[tavro]\nk=v\n", true},
        {"value replaced in place", "[tavro]\n Key = old ; not a comment\n", "tavro", "key", "new",
         "[tavro]\n Key = new\n", true},
        {"new key after the last entry", "[tavro]\na=1\n\n; end\n[b]\n", "tavro", "c", "3",
         "[tavro]\na=1\nc=3\n\n; end\n[b]\n", true},
        {"CR LF file keeps its ends", "[tavro]\r\na=1\r\n", "tavro", "b", "2",
         "[tavro]\r\na=1\r\nb=2\r\n", true},
        {"the same value again: nothing", "[tavro]\n Key = same\n", "tavro", "key", "same",
         "[tavro]\n Key = same\n", false},
        {"the same value in a CR LF file: nothing", "[tavro]\r\na=1\r\n", "tavro", "a", "1",
         "[tavro]\r\na=1\r\n", false},
        {"the same value but blanks after it: rewritten", "[tavro]\na=1  \n", "tavro", "a", "1",
         "[tavro]\na=1\n", true},
        {"key removed", "[tavro]\na=1\nb=2\n", "tavro", "a", nullptr, "[tavro]\nb=2\n", true},
        {"missing key removed: nothing", "[tavro]\nb=2\n", "tavro", "a", nullptr, "[tavro]\nb=2\n",
         false},
        {"section removed", "[x]\n1=1\n[tavro]\na=1\n; c\n[y]\n2=2\n", "tavro", nullptr, nullptr,
         "[x]\n1=1\n[y]\n2=2\n", true},
        {"section named in another case", "[TAVRO]\na=1\n", "tavro", "a", "2", "[TAVRO]\na=2\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Split, edited and joined again, the text must equal the expected one exactly, so the
        // round trip itself may not alter line ends or untouched lines.
        platform::ProfileText text = SplitProfile(c.before);
        EXPECT_EQ(ApplyWrite(&text, c.section, c.key, c.value), c.changed);
        EXPECT_EQ(JoinProfile(text), c.after);
    }
}

// A name is valid if a line written with it would be read back as the same name. What spoils it
// depends on the place: "a]b" would end a header early but is fine as a key, while "a=b", "[a",
// ";a" and "#a" are fine between brackets but would read as something else at the start of a key
// line. Line breaks and names that are empty or blank are valid in neither place.
TEST(ProfileText, NamesThatReadBackAsThemselves) {
    struct Case {
        const char* name;
        bool section, key;
    };
    const Case cases[] = {
        {"tavro", true, true},  {"", false, false},     {"  ", false, false}, {"a]b", false, true},
        {"a=b", true, false},   {"[a", true, false},    {";a", true, false},  {"#a", true, false},
        {"a\nb", false, false}, {"a\rb", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ValidSection(c.name), c.section);
        EXPECT_EQ(platform::ValidKey(c.name), c.key);
    }
}

}  // namespace
