#include "platform/winsys/edit_text.h"

#include <algorithm>

#include "platform/winsys/text_layout.h"

namespace platform {

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

size_t EditText::LineStart(size_t line) const {
    return lineStarts_[std::min(line, lineStarts_.size() - 1)];
}

size_t EditText::LineEnd(size_t line) const {
    return line + 1 < lineStarts_.size() ? lineStarts_[line + 1] - 2 : text_.size();
}

size_t EditText::LineOf(size_t pos) const {
    auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos);
    return static_cast<size_t>(it - lineStarts_.begin()) - 1;
}

size_t EditText::PositionAt(size_t line, size_t column) const {
    line = std::min(line, lineStarts_.size() - 1);
    size_t start = lineStarts_[line];
    return start + std::min(column, LineEnd(line) - start);
}

size_t EditText::Before(size_t pos) const {
    if (pos == 0) {
        return 0;
    }
    if (pos >= 2 && text_[pos - 2] == '\r' && text_[pos - 1] == '\n') {
        return pos - 2;
    }
    // Back over the continuation bytes to the lead byte, when that lead's
    // sequence ends at pos; otherwise the byte before is a stray one.
    size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && IsContinuation(text_[start])) {
        --start;
    }
    return detail::CharEnd(text_, start) == pos ? start : pos - 1;
}

size_t EditText::After(size_t pos) const {
    if (pos >= text_.size()) {
        return text_.size();
    }
    if (pos + 1 < text_.size() && text_[pos] == '\r' && text_[pos + 1] == '\n') {
        return pos + 2;
    }
    return detail::CharEnd(text_, pos);
}

void EditText::Replace(size_t pos, size_t removed, std::string_view insert) {
    // Taken before the bytes change, while the table still matches the text.
    size_t line = LineOf(pos);
    text_.replace(pos, removed, insert);
    RescanFrom(line);
}

void EditText::Assign(std::string text) {
    text_ = std::move(text);
    RescanFrom(0);
}

void EditText::RescanFrom(size_t line) {
    line = std::min(line, lineStarts_.size() - 1);
    lineStarts_.resize(line + 1);
    size_t start = std::min(lineStarts_[line], text_.size());
    for (size_t i = start; i + 1 < text_.size(); ++i) {
        if (text_[i] == '\r' && text_[i + 1] == '\n') {
            lineStarts_.push_back(i + 2);
            ++i;
        }
    }
}

}  // namespace platform
