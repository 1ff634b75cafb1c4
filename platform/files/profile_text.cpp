// The private-profile text: its lines, what each line is, a look-up and a
// write that changes only the lines it must.
#include "platform/files/profile_text.h"

#include <cstring>
#include <utility>

namespace platform {
namespace {

// Turns the text of a settings file into lines, classifies each line on demand, and answers
// look-ups and writes on those lines. SplitProfile builds the ProfileText, LookUp and ApplyWrite
// walk it with ParseLine while tracking whether the current section matches, and JoinProfile turns
// it back into bytes. No parsed form is kept, so a line that is not changed goes out as it came
// in. Parsed names and values are views into the stored lines and hold only while those lines stay
// unchanged.
constexpr const char* kBlanks = " \t";

// The text of a stored line without a CR that ended it.
std::string_view Body(const std::string& raw) {
    std::string_view body(raw);
    if (!body.empty() && body.back() == '\r') {
        body.remove_suffix(1);
    }
    return body;
}

// Only ASCII letters fold: the names compare alike in every locale.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Adds only the CR, since JoinProfile supplies the LF for every line.
std::string NewLine(const ProfileText& text, std::string line) {
    if (text.crlf) {
        line += '\r';
    }
    return line;
}

}  // namespace

std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// Offsets found in the body also hold in the raw line, because only a CR at the end is cut off.
// For "Key = 5" the '=' is at 4, valueStart is 6 and the value is "5".
ParsedLine ParseLine(const std::string& raw) {
    ParsedLine parsed;
    std::string_view body = Body(raw);
    std::string_view text = Trim(body);
    if (text.empty()) {
        return parsed;
    }
    if (text[0] == ';' || text[0] == '#') {
        parsed.kind = LineKind::Comment;
        return parsed;
    }
    // Text after the ']' is ignored. A '[' line without ']' falls through, so "[a=1" counts as a
    // key named "[a".
    if (text[0] == '[') {
        size_t close = text.find(']');
        if (close != std::string_view::npos) {
            parsed.kind = LineKind::Section;
            parsed.name = Trim(text.substr(1, close - 1));
            return parsed;
        }
    }
    size_t equals = body.find('=');
    if (equals == std::string_view::npos) {
        parsed.kind = LineKind::Other;
        return parsed;
    }
    parsed.kind = LineKind::Key;
    parsed.name = Trim(body.substr(0, equals));
    size_t start = body.find_first_not_of(kBlanks, equals + 1);
    // With nothing but blanks after '=', the value is empty and starts at the end of the body, so
    // a later write appends there.
    parsed.valueStart = start == std::string_view::npos ? body.size() : start;
    parsed.value = Trim(body.substr(parsed.valueStart));
    return parsed;
}

// An LF ends a line rather than starting another: "a\nb\n" and "a\nb" both give two lines, and
// empty contents give none. The first line alone decides crlf, which affects added lines only.
ProfileText SplitProfile(const std::string& contents) {
    ProfileText text;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos) {
            end = contents.size();
        }
        text.lines.emplace_back(contents, start, end - start);
        start = end + 1;
    }
    text.crlf = !text.lines.empty() && !text.lines[0].empty() && text.lines[0].back() == '\r';
    return text;
}

// The last line gets an LF too, even if the file it came from had none.
std::string JoinProfile(const ProfileText& text) {
    std::string data;
    for (const std::string& line : text.lines) {
        data += line;
        data += '\n';
    }
    return data;
}

// Entries above the first section header are not found. The result points into text, so text must
// outlive it.
std::optional<std::string_view> LookUp(const ProfileText& text, std::string_view section,
                                       std::string_view key) {
    bool inSection = false;
    for (const std::string& line : text.lines) {
        ParsedLine parsed = ParseLine(line);
        if (parsed.kind == LineKind::Section) {
            inSection = NamesEqual(parsed.name, section);
        } else if (inSection && parsed.kind == LineKind::Key && NamesEqual(parsed.name, key)) {
            return parsed.value;
        }
    }
    return std::nullopt;
}

bool HasLineBreak(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

// A section name that reads back as itself from "[name]".
bool ValidSection(const char* section) {
    // A ']' inside the name would end it early: "[a]b]" reads back as "a".
    return !HasLineBreak(section) && std::strchr(section, ']') == nullptr && !Trim(section).empty();
}

// A key name that reads back as itself from "name=value".
bool ValidKey(const char* key) {
    std::string_view name = Trim(key);
    return !HasLineBreak(key) && std::strchr(key, '=') == nullptr && !name.empty() &&
           name[0] != '[' && name[0] != ';' && name[0] != '#';
}

// Applies one write to the lines; returns true when something changed.
bool ApplyWrite(ProfileText* text, std::string_view section, const char* key, const char* value) {
    // One pass edits or removes matching lines and notes where a new entry would go; only if no
    // entry was updated does the code after the loop add one.
    std::vector<std::string>& lines = text->lines;
    bool changed = false;
    bool inSection = false;
    bool sectionSeen = false;
    size_t insertAt = 0;  // after the last entry of the first such section
    bool firstSection = false;
    for (size_t i = 0; i < lines.size();) {
        ParsedLine parsed = ParseLine(lines[i]);
        if (parsed.kind == LineKind::Section) {
            inSection = NamesEqual(parsed.name, section);
            firstSection = inSection && !sectionSeen;
            if (inSection) {
                sectionSeen = true;
                if (firstSection) {
                    insertAt = i + 1;
                }
                if (key == nullptr) {
                    // The index stays put after an erase, because the next line has moved into
                    // this place.
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                    continue;
                }
            }
            i++;
            continue;
        }
        if (!inSection) {
            i++;
            continue;
        }
        if (key == nullptr) {
            // Comments and blank lines of the section go too, up to the next header with another
            // name. The header's removal has already set changed.
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (parsed.kind == LineKind::Key && NamesEqual(parsed.name, Trim(key))) {
            if (value == nullptr) {
                // The scan goes on after a removal, so duplicates of the key in all sections of
                // this name go as well; otherwise LookUp would find the next one.
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                continue;
            }
            // The first entry takes the new value in place, keeping its
            // spelling and the blanks before the value.
            // A value written again as it stands changes nothing, so the file
            // is not replaced (and synced) for it.
            bool crEnd = !lines[i].empty() && lines[i].back() == '\r';
            // The cut at valueStart drops the old value, blanks after it and the CR, which is put
            // back. Writing "7" over "Key = 5" gives "Key = 7".
            std::string updated =
                lines[i].substr(0, parsed.valueStart) + value + (crEnd ? "\r" : "");
            if (updated == lines[i]) {
                return false;
            }
            lines[i] = std::move(updated);
            return true;
        }
        // Trailing blank lines and comments do not move the insertion point: in "[A]", "x=1", "",
        // "[B]" it stays at 2, so a new entry lands before the blank line.
        if (firstSection && parsed.kind != LineKind::Blank && parsed.kind != LineKind::Comment) {
            insertAt = i + 1;
        }
        i++;
    }
    if (key == nullptr || value == nullptr) {
        return changed;
    }
    std::string entry = NewLine(*text, std::string(Trim(key)) + "=" + value);
    if (sectionSeen) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        return true;
    }
    // A blank last line already separates the new section, and an empty file needs no separator.
    if (!lines.empty() && ParseLine(lines.back()).kind != LineKind::Blank) {
        lines.push_back(NewLine(*text, ""));
    }
    std::string header = "[";
    header.append(section);
    header += ']';
    lines.push_back(NewLine(*text, std::move(header)));
    lines.push_back(entry);
    return true;
}

}  // namespace platform
