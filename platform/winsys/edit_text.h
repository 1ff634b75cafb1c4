// For the edit control and the front-ends that draw it: the text of an edit
// control as lines. Bytes, lines ending in CR LF; a position is a byte
// offset, and CR LF and a UTF-8 sequence each count as one character when
// the caret moves or a key deletes (a stray byte is one of its own).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EditText {
public:
    const std::string& bytes() const { return text_; }
    size_t size() const { return text_.size(); }
    char operator[](size_t pos) const { return text_[pos]; }

    // At least one: an empty text is one empty line.
    size_t LineCount() const { return lineStarts_.size(); }
    // Where a line starts; a line past the last counts as the last.
    size_t LineStart(size_t line) const;
    // Where a line's text ends: at its CR LF, or at the end of the text.
    size_t LineEnd(size_t line) const;
    // The line a position is in (a position on a CR LF belongs to its line).
    size_t LineOf(size_t pos) const;
    // The position at a column of a line, kept within the line's text.
    size_t PositionAt(size_t line, size_t column) const;
    // The character position before / after pos; CR LF and a UTF-8
    // sequence are one character each, as the text's layout counts them.
    size_t Before(size_t pos) const;
    size_t After(size_t pos) const;

    // Replaces `removed` bytes at pos with `insert`.
    void Replace(size_t pos, size_t removed, std::string_view insert);
    void Assign(std::string text);

private:
    // Recomputes the line starts from the start of `line` on (the lines
    // before it are unchanged by an edit at or after that line's start).
    void RescanFrom(size_t line);

    std::string text_;
    std::vector<size_t> lineStarts_{0};
};

}  // namespace platform
