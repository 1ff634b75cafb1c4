// Help files.
//
// The format: plain text of 8-bit characters, one entry a line, lines ended
// by LF or CR LF.
//
//   ; a comment          a line that begins with ';' is skipped
//   @topic ID Title      starts a topic. ID is letters, digits, '-', '_' and
//                        '.', unique in the file; Title is the rest of the
//                        line and must not be empty.
//   @keywords a, b, c    search words of the current topic, separated by
//                        commas; blanks around each are dropped. May repeat.
//   @@text               a text line that begins with '@' (one '@' is shown)
//   any other line       text of the current topic, shown as it stands; a tab
//                        stands to the next multiple of eight columns, other
//                        control characters show as '?'
//
// In text, {shown text|ID} is a link to the topic ID; "{{" is a '{' of its
// own, and a '}' outside a link is itself. The first topic is the contents.
// Blank lines at the start and the end of a topic are dropped.
//
// Refused, with the number of the line: text or @keywords before the first
// @topic, another word after '@', a topic without an ID or a title, an ID
// given twice, a link without its '|' or '}', a link with no shown text, a
// link to an ID that no topic has; and a file without any topic.
#include "platform/winsys/help_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "platform/base/unique_fd.h"
#include "platform/winsys/text_layout.h"

namespace platform {
namespace {

constexpr size_t kTabWidth = 8;

// A link as read, before its target's ID is known to exist.
struct PendingLink {
    size_t topic;
    size_t lineNumber;  // in the file, for the error
    std::string id;
    HelpLink link;
};

struct Parser {
    std::vector<HelpTopic> topics;
    std::map<std::string, size_t> ids;
    std::vector<PendingLink> links;
    std::string error;

    bool Fail(size_t lineNumber, const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    }
};

bool IsIdChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

std::string_view Trim(std::string_view s) {
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t')) {
        ++start;
    }
    size_t end = s.size();
    while (end > start && (s[end - 1] == ' ' || s[end - 1] == '\t')) {
        --end;
    }
    return s.substr(start, end - start);
}

// Appends one character of text at the shown column, expanding tabs and
// replacing other control characters.
void PutChar(std::string& shown, char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\t') {
        shown.append(kTabWidth - shown.size() % kTabWidth, ' ');
    } else if (u < 0x20 || u == 0x7F) {
        shown += '?';
    } else {
        shown += c;
    }
}

// Appends a piece of text the same way, character by character.
void PutText(std::string& shown, std::string_view text) {
    for (char c : text) {
        PutChar(shown, c);
    }
}

bool ParseTopicLine(Parser& p, std::string_view rest, size_t lineNumber) {
    rest = Trim(rest);
    size_t idEnd = 0;
    while (idEnd < rest.size() && IsIdChar(rest[idEnd])) {
        ++idEnd;
    }
    std::string id(rest.substr(0, idEnd));
    std::string_view title = Trim(rest.substr(idEnd));
    if (id.empty() || (idEnd < rest.size() && rest[idEnd] != ' ' && rest[idEnd] != '\t')) {
        return p.Fail(lineNumber, "@topic needs an ID of letters, digits, '-', '_' or '.'");
    }
    if (title.empty()) {
        return p.Fail(lineNumber, "@topic " + id + " has no title");
    }
    if (p.ids.count(id) != 0) {
        return p.Fail(lineNumber, "topic ID \"" + id + "\" is given twice");
    }
    p.ids[id] = p.topics.size();
    HelpTopic topic;
    topic.id = id;
    PutText(topic.title, title);
    p.topics.push_back(std::move(topic));
    return true;
}

void ParseKeywords(HelpTopic& topic, std::string_view rest) {
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view word = Trim(rest.substr(0, comma));
        if (!word.empty()) {
            std::string shown;
            PutText(shown, word);
            topic.keywords.push_back(std::move(shown));
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
}

bool ParseTextLine(Parser& p, std::string_view text, size_t lineNumber) {
    HelpTopic& topic = p.topics.back();
    size_t topicIndex = p.topics.size() - 1;
    std::string shown;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            shown += '{';
            i += 2;
            continue;
        }
        if (c != '{') {
            PutChar(shown, c);
            ++i;
            continue;
        }
        size_t bar = text.find('|', i + 1);
        size_t close = text.find('}', i + 1);
        if (bar == std::string_view::npos || close == std::string_view::npos || close < bar) {
            return p.Fail(lineNumber, "a link needs the form {text|ID}");
        }
        std::string_view label = text.substr(i + 1, bar - i - 1);
        std::string id(Trim(text.substr(bar + 1, close - bar - 1)));
        if (label.empty()) {
            return p.Fail(lineNumber, "a link has no text");
        }
        PendingLink pending;
        pending.topic = topicIndex;
        pending.lineNumber = lineNumber;
        pending.id = id;
        pending.link.line = topic.lines.size();
        pending.link.column = shown.size();
        PutText(shown, label);
        pending.link.length = shown.size() - pending.link.column;
        p.links.push_back(std::move(pending));
        i = close + 1;
    }
    topic.lines.push_back(std::move(shown));
    return true;
}

bool ParseLine(Parser& p, std::string_view line, size_t lineNumber) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (!line.empty() && line[0] == ';') {
        return true;
    }
    bool text = line.empty() || line[0] != '@' || line.substr(0, 2) == "@@";
    if (text) {
        if (line.substr(0, 2) == "@@") {
            line.remove_prefix(1);
        }
        if (p.topics.empty()) {
            if (Trim(line).empty()) {
                return true;
            }
            return p.Fail(lineNumber, "text before the first @topic");
        }
        return ParseTextLine(p, line, lineNumber);
    }
    size_t wordEnd = 1;
    while (wordEnd < line.size() && std::isalpha(static_cast<unsigned char>(line[wordEnd]))) {
        ++wordEnd;
    }
    std::string_view word = line.substr(1, wordEnd - 1);
    std::string_view rest = line.substr(wordEnd);
    if (word == "topic") {
        return ParseTopicLine(p, rest, lineNumber);
    }
    if (word == "keywords") {
        if (p.topics.empty()) {
            return p.Fail(lineNumber, "@keywords before the first @topic");
        }
        ParseKeywords(p.topics.back(), rest);
        return true;
    }
    return p.Fail(lineNumber, "unknown \"@" + std::string(word) +
                                  "\" (a text line that begins "
                                  "with '@' is written \"@@\")");
}

bool IsBlank(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
}

// Drops the blank lines a topic begins and ends with; links keep their text.
void TrimTopic(HelpTopic& topic, std::vector<PendingLink>& links, size_t topicIndex) {
    size_t first = 0;
    while (first < topic.lines.size() && IsBlank(topic.lines[first])) {
        ++first;
    }
    size_t last = topic.lines.size();
    while (last > first && IsBlank(topic.lines[last - 1])) {
        --last;
    }
    topic.lines = std::vector<std::string>(topic.lines.begin() + static_cast<std::ptrdiff_t>(first),
                                           topic.lines.begin() + static_cast<std::ptrdiff_t>(last));
    for (PendingLink& l : links) {
        if (l.topic == topicIndex) {
            l.link.line -= first;
        }
    }
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

bool ParseHelpFile(std::string_view text, HelpFile* out, std::string* error) {
    Parser p;
    size_t lineNumber = 0;
    while (!text.empty() || lineNumber == 0) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!ParseLine(p, line, lineNumber)) {
            *error = p.error;
            return false;
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    if (p.topics.empty()) {
        *error = "no @topic in the file";
        return false;
    }
    for (size_t t = 0; t < p.topics.size(); ++t) {
        TrimTopic(p.topics[t], p.links, t);
    }
    for (PendingLink& l : p.links) {
        auto target = p.ids.find(l.id);
        if (target == p.ids.end()) {
            *error = "line " + std::to_string(l.lineNumber) + ": a link to \"" + l.id +
                     "\", which no topic has";
            return false;
        }
        l.link.target = target->second;
        p.topics[l.topic].links.push_back(l.link);
    }
    out->topics = std::move(p.topics);
    return true;
}

bool LoadHelpFile(const std::string& path, HelpFile* out, std::string* error) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd.Get(), &st) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = std::strerror(EISDIR);
        return false;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        ssize_t n = read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *error = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > kHelpFileLimit) {
            *error = "larger than " + std::to_string(kHelpFileLimit / (1024 * 1024)) +
                     " MB, not a help file";
            return false;
        }
    }
    return ParseHelpFile(text, out, error);
}

std::vector<HelpIndexEntry> BuildHelpIndex(const HelpFile& file) {
    std::vector<HelpIndexEntry> index;
    for (size_t t = 0; t < file.topics.size(); ++t) {
        const HelpTopic& topic = file.topics[t];
        index.push_back({topic.title, t});
        for (const std::string& k : topic.keywords) {
            index.push_back({k, t});
        }
    }
    std::stable_sort(index.begin(), index.end(),
                     [](const HelpIndexEntry& a, const HelpIndexEntry& b) {
                         int c = strcasecmp(a.text.c_str(), b.text.c_str());
                         return c != 0 ? c < 0 : a.topic < b.topic;
                     });
    auto same = [](const HelpIndexEntry& a, const HelpIndexEntry& b) {
        return a.topic == b.topic && strcasecmp(a.text.c_str(), b.text.c_str()) == 0;
    };
    index.erase(std::unique(index.begin(), index.end(), same), index.end());
    return index;
}

std::vector<size_t> MatchHelpIndex(const std::vector<HelpIndexEntry>& index,
                                   std::string_view typed) {
    std::string needle = Lower(typed);
    std::vector<size_t> matches;
    for (size_t i = 0; i < index.size(); ++i) {
        if (Lower(index[i].text).find(needle) != std::string::npos) {
            matches.push_back(i);
        }
    }
    return matches;
}

namespace {

// How many bytes of text, in whole characters, fit in `room`.
size_t Fitting(std::string_view text, long room, const TextMeasure& measure) {
    long x = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = detail::CharEnd(text, pos);
        x += measure(text.substr(pos, end - pos));
        if (x > room) {
            return pos;
        }
        pos = end;
    }
    return text.size();
}

}  // namespace

std::vector<HelpRow> LayoutHelpTopic(const HelpTopic& topic, long width,
                                     const TextMeasure& measure) {
    std::vector<HelpRow> rows;
    width = std::max(width, 1L);
    for (size_t l = 0; l < topic.lines.size(); ++l) {
        std::string_view line = topic.lines[l];
        size_t lead = std::min(line.find_first_not_of(' '), line.size());
        // Continuation rows start under the line's first word, unless that
        // would leave them too little room.
        size_t indent = measure(line.substr(0, lead)) < width / 2 ? lead : 0;
        long indentWidth = measure(line.substr(0, indent));
        size_t pos = 0;
        size_t rowIndent = 0;
        long rowIndentWidth = 0;
        do {
            long room = width - rowIndentWidth;
            size_t left = line.size() - pos;
            size_t fit = Fitting(line.substr(pos), room, measure);
            size_t take = left;
            if (fit < left) {
                size_t blank = line.rfind(' ', pos + fit);
                take = blank != std::string::npos && blank > pos
                           ? blank - pos
                           : std::max(fit, detail::CharEnd(line, pos) - pos);
            }
            rows.push_back({l, pos, take, rowIndent});
            pos += take;
            while (pos < line.size() && line[pos] == ' ' && take < left) {
                ++pos;
            }
            rowIndent = indent;
            rowIndentWidth = indentWidth;
        } while (pos < line.size());
    }
    return rows;
}

std::vector<HelpRow> LayoutHelpTopic(const HelpTopic& topic, size_t width) {
    return LayoutHelpTopic(topic, static_cast<long>(std::min<size_t>(width, 1L << 30)),
                           [](std::string_view text) { return static_cast<long>(text.size()); });
}

std::string HelpTopicPlainText(const HelpFile& file, size_t topicIndex) {
    const HelpTopic& topic = file.topics.at(topicIndex);
    std::string text = topic.title + "\n" + std::string(topic.title.size(), '=') + "\n\n";
    for (size_t l = 0; l < topic.lines.size(); ++l) {
        const std::string& line = topic.lines[l];
        size_t pos = 0;
        for (const HelpLink& link : topic.links) {
            if (link.line != l) {
                continue;
            }
            size_t end = link.column + link.length;
            text.append(line, pos, end - pos);
            const std::string& title = file.topics[link.target].title;
            if (strcasecmp(line.substr(link.column, link.length).c_str(), title.c_str()) != 0) {
                text += " [" + title + "]";
            }
            pos = end;
        }
        text.append(line, pos);
        text += '\n';
    }
    return text;
}

}  // namespace platform
