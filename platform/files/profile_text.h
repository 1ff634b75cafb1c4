// For the profile functions (and their tests): a private-profile file as
// text. "[section]" lines, "key=value" lines, comments (';' or '#') and blank
// lines. A look-up finds a key in every section of the name; a write changes
// only the lines it must and keeps every other line (comments, foreign
// sections and keys, their order and line ends) as it was. Names compare
// without regard to ASCII case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LineKind { Blank, Comment, Section, Key, Other };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed
    size_t valueStart = 0;   // where the value begins in the raw line
};

struct ProfileText {
    std::vector<std::string> lines;  // without '\n'; a CR of a CR LF end stays
    bool crlf = false;               // the file ends its lines with CR LF
};

// The lines of a file's contents (split at LF; a CR of a CR LF stays on its
// line), and the contents of lines.
ProfileText SplitProfile(const std::string& contents);
std::string JoinProfile(const ProfileText& text);

std::string_view Trim(std::string_view text);
bool NamesEqual(std::string_view a, std::string_view b);
ParsedLine ParseLine(const std::string& raw);

// The value of key in the first section of that name that holds it.
std::optional<std::string_view> LookUp(const ProfileText& text, std::string_view section,
                                       std::string_view key);

bool HasLineBreak(const char* text);
// A section name that reads back as itself from "[name]".
bool ValidSection(const char* section);
// A key name that reads back as itself from "name=value".
bool ValidKey(const char* key);

// One write: key = value in section; a null value removes the key, a null
// key the whole section. New keys go after the last entry of the first such
// section, a new section at the end (after a blank line), in the file's own
// line ends. Returns true when something changed.
bool ApplyWrite(ProfileText* text, std::string_view section, const char* key, const char* value);

}  // namespace platform
