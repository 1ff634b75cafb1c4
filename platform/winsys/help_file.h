// Help files: reading them (the format is described in help_file.cpp), the
// search list built from their keywords and titles, and their topics laid
// out in rows of a given width.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A link inside a topic's text: `length` characters from `column` of line
// `line` (after tabs were expanded) lead to the topic `target`.
struct HelpLink {
    size_t line = 0;
    size_t column = 0;
    size_t length = 0;
    size_t target = 0;
};

struct HelpTopic {
    std::string id;
    std::string title;
    std::vector<std::string> keywords;
    std::vector<std::string> lines;  // as shown: link markup replaced by its text
    std::vector<HelpLink> links;     // in reading order
};

// Invariant after a successful parse: at least one topic (the first is the
// contents), every link's target is a valid topic index, every link lies
// inside its line.
struct HelpFile {
    std::vector<HelpTopic> topics;
};

// The longest help file read; a larger one is refused as damaged rather than
// read into memory whole.
constexpr size_t kHelpFileLimit = 4 * 1024 * 1024;

// Parses the text of a help file. False, with "line N: what is wrong" in
// *error and *out untouched, when it does not follow the format.
bool ParseHelpFile(std::string_view text, HelpFile* out, std::string* error);

// Reads and parses the file at `path`. False with the reason in *error: the
// system's message when it cannot be read, the parse error otherwise.
bool LoadHelpFile(const std::string& path, HelpFile* out, std::string* error);

// One line of the search list: a keyword or a title and the topic it opens.
struct HelpIndexEntry {
    std::string text;
    size_t topic = 0;
};

// Every keyword and every title, sorted without regard to case; an entry
// whose text and topic repeat another's is left out.
std::vector<HelpIndexEntry> BuildHelpIndex(const HelpFile& file);

// The positions in `index` of the entries whose text contains `typed`,
// ignoring case; all of them for an empty `typed`.
std::vector<size_t> MatchHelpIndex(const std::vector<HelpIndexEntry>& index,
                                   std::string_view typed);

// One screen row of a topic laid out for a width: `length` bytes from
// `column` of line `line`, drawn after `indent` blanks. A line wider than
// the width is broken at its last blank that fits (or hard, in whole
// characters, when it has none); its continuation rows are indented like
// the line itself. `measure` gives the width of a text in the width's
// units (pixels of the viewer's font); without it every byte is one unit.
struct HelpRow {
    size_t line = 0;
    size_t column = 0;
    size_t length = 0;
    size_t indent = 0;
};
using TextMeasure = std::function<long(std::string_view)>;
std::vector<HelpRow> LayoutHelpTopic(const HelpTopic& topic, long width,
                                     const TextMeasure& measure);
std::vector<HelpRow> LayoutHelpTopic(const HelpTopic& topic, size_t width);

// A topic as plain text for a console: its title, underlined, then its
// lines; a link whose text is not the title of its target is followed by
// that title in brackets. Lines end with '\n'.
std::string HelpTopicPlainText(const HelpFile& file, size_t topic);

}  // namespace platform
