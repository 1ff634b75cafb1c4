// The "EDIT" control: text, caret and selection, scrolling, capacity.
//
// Re-entrancy: the control sends EN_MAXTEXT / EN_ERRSPACE to its parent from
// inside its own message handling, and the parent may change the control
// (or destroy it) there. So no reference into the control's state is kept
// across that call: the state is looked up again by handle afterwards.
#include "platform/winsys/winsys_internal.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/api/window_api.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/text_layout.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

using detail::AdvanceX;
using detail::CharEnd;
using detail::FindWindowRecord;
using detail::MetricsOf;
using detail::NearestPosition;
using detail::Window;

// Keeps the text, selection and scroll position of each edit control in a map keyed by window
// handle, filled on the first use of a handle. EditWndProc receives the messages: typing, deleting
// and EM_REPLACESEL meet in ReplaceSelection, while WM_SETTEXT replaces everything through
// OnSetText. Both tell the front-end what was removed and inserted and then report the window as
// changed. ViewEdit and EditScroll give access to the state from outside the message path. An
// entry lives until EditWindowGone or ResetEdits removes it.
struct EditState {
    EditText text;
    // The anchor is the fixed end of the selection and the caret the moving one. Either may be the
    // larger, and equal values mean that nothing is selected.
    size_t anchor = 0;
    size_t caret = 0;
    size_t firstLine = 0;
    size_t firstColumn = 0;
    HFONT font = 0;
    // Limits what typing and EM_REPLACESEL may grow the text to; WM_SETTEXT checks only against
    // kEditMaxCapacity.
    size_t capacity = kEditDefaultCapacity;
};

// The map owns the states. A pointer from StateOf stays good while other controls come and go, but
// not once its own entry is erased.
std::map<HWND, std::unique_ptr<EditState>>& States() {
    static std::map<HWND, std::unique_ptr<EditState>> states;
    return states;
}

bool IsEditWindow(const Window& w) {
    return strcasecmp(w.className.c_str(), "EDIT") == 0;
}

// ---- View ------------------------------------------------------------------------
// Lines are the font's line height apart; across, each line is measured
// with the font (text_layout.h) from its start, and shown from firstColumn
// bytes on.

std::string_view LineText(const EditState& s, size_t line) {
    size_t start = s.text.LineStart(line);
    return std::string_view(s.text.bytes()).substr(start, s.text.LineEnd(line) - start);
}

// The lines that fit the client area, at least one.
size_t VisibleLines(HWND hwnd, const EditState& s) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        return 1;
    }
    return static_cast<size_t>(std::max(1, detail::ClientHeight(*w) / MetricsOf(s.font).height));
}

long VisibleWidth(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    return w ? std::max<long>(0, detail::ClientWidth(*w)) : 0;
}

// The x of a position in its line, from the line's start.
long XOf(const EditState& s, size_t pos) {
    size_t line = s.text.LineOf(pos);
    return AdvanceX(s.font, LineText(s, line), 0, pos - s.text.LineStart(line), 0);
}

// The position of a line nearest to x (from the line's start).
size_t PositionAtX(const EditState& s, size_t line, long x) {
    line = std::min(line, s.text.LineCount() - 1);
    return s.text.LineStart(line) + NearestPosition(s.font, LineText(s, line), x);
}

void ClampView(EditState& s) {
    // Needs LineCount to be at least 1, also for empty text, or the unsigned subtraction would
    // wrap.
    s.firstLine = std::min(s.firstLine, s.text.LineCount() - 1);
    s.firstColumn = std::min(s.firstColumn, kEditMaxCapacity);
}

// Scrolls so that the caret's line is shown and, across, the caret with
// room for an average character after it (or the caret at the left edge
// when the control is narrower than that).
void ScrollCaretIntoView(HWND hwnd, EditState& s) {
    size_t lines = VisibleLines(hwnd, s);
    size_t line = s.text.LineOf(s.caret);
    size_t column = s.caret - s.text.LineStart(line);
    if (line < s.firstLine) {
        s.firstLine = line;
    } else if (line >= s.firstLine + lines) {
        s.firstLine = line - lines + 1;
    }
    if (column <= s.firstColumn) {
        s.firstColumn = column;
        return;
    }
    std::string_view text = LineText(s, line);
    long width = VisibleWidth(hwnd);
    long room = MetricsOf(s.font).aveCharWidth;
    long caretX = AdvanceX(s.font, text, 0, column, 0);
    long firstX = AdvanceX(s.font, text, 0, s.firstColumn, 0);
    while (s.firstColumn < column && caretX - firstX + room > width) {
        size_t next = CharEnd(text, s.firstColumn);
        firstX = AdvanceX(s.font, text, s.firstColumn, next, firstX);
        s.firstColumn = next;
    }
}

// ---- State ------------------------------------------------------------------------

// The state of an edit control, made on first use from its window text.
EditState* StateOf(HWND hwnd) {
    auto& states = States();
    auto it = states.find(hwnd);
    if (it != states.end()) {
        return it->second.get();
    }
    // Reached only for a handle without an entry. A known handle is answered without looking at
    // the window, so EditWindowGone must erase the entry before the handle can stand for another
    // window.
    Window* w = FindWindowRecord(hwnd);
    if (!w || !IsEditWindow(*w)) {
        return nullptr;
    }
    auto s = std::make_unique<EditState>();
    // Window text longer than the maximum is cut here, whereas OnSetText refuses it.
    s->text.Assign(w->text.substr(0, kEditMaxCapacity));
    EditState* result = s.get();
    states[hwnd] = std::move(s);
    return result;
}

bool IsMultiline(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    return w && (w->style & ES_MULTILINE);
}

bool IsReadOnly(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    return w && (w->style & ES_READONLY);
}

void NotifyParent(HWND hwnd, WORD code) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || w->parent == 0) {
        return;
    }
    // The parent and id are copied out first, because the record may be gone once the parent has
    // handled the message.
    HWND parent = w->parent;
    WPARAM id = static_cast<WPARAM>(w->id);
    SendMessage(parent, WM_COMMAND, id, MAKELPARAM(hwnd, code));
}

size_t SelStart(const EditState& s) {
    return std::min(s.anchor, s.caret);
}

size_t SelEnd(const EditState& s) {
    return std::max(s.anchor, s.caret);
}

// Replaces the selection with `insert`. When the result would pass the
// capacity the parent hears EN_MAXTEXT first (and may change the control);
// then the text goes in if it fits now, otherwise nothing changes. Returns
// true when the text was replaced.
bool ReplaceSelection(HWND hwnd, const std::string& insert, bool scroll) {
    EditState* s = StateOf(hwnd);
    if (!s) {
        return false;
    }
    auto fits = [&insert](const EditState& st) {
        size_t removed = SelEnd(st) - SelStart(st);
        // A replacement no longer than the selection is allowed even when the text is already over
        // its capacity, as it can be after WM_SETTEXT or a lowered limit. Otherwise such text
        // could not be deleted.
        if (insert.size() <= removed) {
            return true;  // never grows
        }
        // With capacity 100, 98 characters and 3 selected, inserting 5 gives exactly 100 and fits;
        // inserting 6 does not.
        return st.text.size() - removed + insert.size() <= st.capacity;
    };
    if (!fits(*s)) {
        NotifyParent(hwnd, EN_MAXTEXT);
        s = StateOf(hwnd);
        if (!s || !fits(*s)) {
            return false;
        }
    }
    // Both ends are brought back inside the text before the position and length are taken from
    // them.
    s->anchor = std::min(s->anchor, s->text.size());
    s->caret = std::min(s->caret, s->text.size());
    size_t pos = SelStart(*s);
    size_t removed = SelEnd(*s) - pos;
    s->text.Replace(pos, removed, insert);
    s->anchor = s->caret = pos + insert.size();
    // Worked out before the front-end is called, because the state may not be used after that.
    bool atEnd = s->caret == s->text.size();
    ClampView(*s);
    if (scroll) {
        ScrollCaretIntoView(hwnd, *s);
    }
    // The front-end hears of the change last; nothing of the state is used
    // after it.
    FrontEnd& fe = CurrentFrontEnd();
    if (removed > 0) {
        fe.TextRemoved(hwnd, pos, removed);
    }
    if (!insert.empty()) {
        fe.TextInserted(hwnd, pos, insert.data(), insert.size(), atEnd);
    }
    detail::Changed(hwnd);
    return true;
}

// Read-only is enforced here and for the Delete key, not in ReplaceSelection, so a program can
// still change a read-only control with EM_REPLACESEL.
LRESULT OnChar(HWND hwnd, WPARAM wParam) {
    if (IsReadOnly(hwnd)) {
        return 0;
    }
    EditState* s = StateOf(hwnd);
    if (!s) {
        return 0;
    }
    unsigned char ch = static_cast<unsigned char>(wParam & 0xFF);
    bool multiline = IsMultiline(hwnd);
    if (ch == VK_BACK) {
        // Without a selection, Backspace selects the character before the caret and then deletes
        // it like any other selection.
        if (s->anchor == s->caret) {
            s->anchor = s->text.Before(s->caret);
        }
        ReplaceSelection(hwnd, "", true);
    } else if (ch == '\r' || ch == '\n') {
        if (multiline) {
            ReplaceSelection(hwnd, "\r\n", true);
        }
    } else if (ch == '\t') {
        if (multiline) {
            ReplaceSelection(hwnd, "\t", true);
        }
    } else if (ch >= 0x20 && ch != 0x7F) {
        ReplaceSelection(hwnd, std::string(1, static_cast<char>(ch)), true);
    }
    return 0;
}

LRESULT OnKeyDown(HWND hwnd, WPARAM key, LPARAM lParam) {
    EditState* s = StateOf(hwnd);
    if (!s) {
        return 0;
    }
    bool shift = (lParam & kKeyShift) != 0;
    bool control = (lParam & kKeyControl) != 0;
    bool multiline = IsMultiline(hwnd);
    size_t lines = VisibleLines(hwnd, *s);
    size_t pos = s->caret;
    size_t line = s->text.LineOf(pos);
    // Up, down and the page keys keep the caret's x, not its byte column.
    long x = XOf(*s, pos);
    switch (key) {
        case VK_LEFT:
            pos = (!shift && s->anchor != s->caret) ? SelStart(*s) : s->text.Before(pos);
            break;
        case VK_RIGHT:
            pos = (!shift && s->anchor != s->caret) ? SelEnd(*s) : s->text.After(pos);
            break;
        case VK_UP:
            if (!multiline || line == 0) {
                break;
            }
            pos = PositionAtX(*s, line - 1, x);
            break;
        case VK_DOWN:
            if (!multiline) {
                break;
            }
            pos = PositionAtX(*s, line + 1, x);
            break;
        case VK_HOME:
            pos = control ? 0 : s->text.LineStart(line);
            break;
        case VK_END:
            pos = control ? s->text.size() : s->text.LineEnd(line);
            break;
        case VK_PRIOR:
            if (!multiline) {
                break;
            }
            s->firstLine = s->firstLine > lines ? s->firstLine - lines : 0;
            pos = PositionAtX(*s, line > lines ? line - lines : 0, x);
            break;
        case VK_NEXT:
            if (!multiline) {
                break;
            }
            s->firstLine += lines;
            ClampView(*s);
            pos = PositionAtX(*s, line + lines, x);
            break;
        case VK_DELETE:
            if (IsReadOnly(hwnd)) {
                return 0;
            }
            if (s->anchor == s->caret) {
                s->caret = s->text.After(s->caret);
            }
            ReplaceSelection(hwnd, "", true);
            return 0;
        default:
            return 0;
    }
    s->caret = pos;
    if (!shift) {
        s->anchor = pos;
    }
    ScrollCaretIntoView(hwnd, *s);
    detail::Changed(hwnd);
    return 0;
}

// The character position nearest to a point of the client area (a click,
// a drag): the line under it, and in that line the boundary nearest to
// the point's x measured from where the line is shown.
size_t PositionAtPoint(const EditState& s, LPARAM lParam) {
    int x = std::max<int>(0, static_cast<int16_t>(LOWORD(lParam)));
    int y = std::max<int>(0, static_cast<int16_t>(HIWORD(lParam)));
    size_t line = std::min(s.firstLine + static_cast<size_t>(y / MetricsOf(s.font).height),
                           s.text.LineCount() - 1);
    std::string_view text = LineText(s, line);
    long shownX = AdvanceX(s.font, text, 0, s.firstColumn, 0);
    return PositionAtX(s, line, shownX + x);
}

LRESULT OnSetText(HWND hwnd, LPARAM lParam) {
    const char* text = reinterpret_cast<const char*>(lParam);
    std::string incoming = text ? text : "";
    // Text over the maximum is refused whole: the parent hears EN_ERRSPACE, the old text stays and
    // the result is 0.
    if (incoming.size() > kEditMaxCapacity) {
        NotifyParent(hwnd, EN_ERRSPACE);
        return 0;
    }
    EditState* s = StateOf(hwnd);
    if (!s) {
        return 0;
    }
    size_t oldLength = s->text.size();
    s->text.Assign(std::move(incoming));
    s->anchor = s->caret = 0;
    s->firstLine = s->firstColumn = 0;
    // The front-end gets a pointer into this copy, so the data stays valid even if the control
    // changes during the calls.
    std::string copy = s->text.bytes();
    FrontEnd& fe = CurrentFrontEnd();
    if (oldLength > 0) {
        fe.TextRemoved(hwnd, 0, oldLength);
    }
    if (!copy.empty()) {
        fe.TextInserted(hwnd, 0, copy.data(), copy.size(), true);
    }
    detail::Changed(hwnd);
    return 1;
}

}  // namespace

LRESULT detail::EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    EditState* s = StateOf(hwnd);
    if (!s) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
        case WM_CREATE:
        case WM_DESTROY:
            return 0;
        case EM_SETSEL: {
            size_t size = s->text.size();
            s->anchor = std::min<size_t>(LOWORD(lParam), size);
            s->caret = std::min<size_t>(HIWORD(lParam), size);
            if (wParam == 0) {
                ScrollCaretIntoView(hwnd, *s);
            }
            detail::Changed(hwnd);
            return 1;
        }
        case EM_GETSEL:
            return MAKELONG(SelStart(*s), SelEnd(*s));
        case EM_REPLACESEL: {
            const char* text = reinterpret_cast<const char*>(lParam);
            ReplaceSelection(hwnd, text ? std::string(text) : std::string(), true);
            return 0;
        }
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(s->text.LineCount());
        case EM_LIMITTEXT:
            s->capacity = wParam ? static_cast<size_t>(wParam) : kEditMaxCapacity;
            return 0;
        case WM_SETTEXT:
            return OnSetText(hwnd, lParam);
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            if (!out || wParam == 0) {
                return 0;
            }
            size_t n = std::min<size_t>(s->text.size(), wParam - 1u);
            std::memcpy(out, s->text.bytes().data(), n);
            out[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(s->text.size());
        case WM_SETFONT:
            s->font = static_cast<HFONT>(wParam);
            if (LOWORD(lParam)) {
                detail::Changed(hwnd);
            }
            return 0;
        case WM_GETFONT:
            return s->font;
        case WM_CHAR:
            return OnChar(hwnd, wParam);
        case WM_KEYDOWN:
            return OnKeyDown(hwnd, wParam, lParam);
        case WM_LBUTTONDOWN: {
            SetFocus(hwnd);
            s = StateOf(hwnd);
            if (!s) {
                return 0;
            }
            s->caret = PositionAtPoint(*s, lParam);
            if (!(wParam & MK_SHIFT)) {
                s->anchor = s->caret;
            }
            ScrollCaretIntoView(hwnd, *s);
            detail::Changed(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (wParam & MK_LBUTTON) {
                s->caret = PositionAtPoint(*s, lParam);
                ScrollCaretIntoView(hwnd, *s);
                detail::Changed(hwnd);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Returns false and leaves the view untouched when the handle has no edit state. The view carries
// both the raw anchor and caret and the ordered start and end; multiline and readOnly come from
// the window's current style.
bool ViewEdit(HWND edit, EditView* view) {
    if (!view) {
        return false;
    }
    EditState* s = StateOf(edit);
    if (!s) {
        return false;
    }
    view->text = s->text;
    view->anchor = s->anchor;
    view->caret = s->caret;
    view->selStart = SelStart(*s);
    view->selEnd = SelEnd(*s);
    view->firstLine = s->firstLine;
    view->firstColumn = s->firstColumn;
    view->font = s->font;
    view->capacity = s->capacity;
    view->multiline = IsMultiline(edit);
    view->readOnly = IsReadOnly(edit);
    return true;
}

void EditScroll(HWND edit, long lines, long columns) {
    EditState* s = StateOf(edit);
    if (!s) {
        return;
    }
    long line = static_cast<long>(s->firstLine) + lines;
    long column = static_cast<long>(s->firstColumn) + columns;
    s->firstLine = static_cast<size_t>(std::max(0L, line));
    s->firstColumn = static_cast<size_t>(std::max(0L, column));
    ClampView(*s);
    detail::Changed(edit);
}

namespace detail {

// Drops the state of every edit control at once; pointers from StateOf are invalid afterwards.
void ResetEdits() {
    States().clear();
}

// Does nothing for a handle without a state, so it can be called for windows of other classes too.
void EditWindowGone(HWND hwnd) {
    States().erase(hwnd);
}

}  // namespace detail
}  // namespace platform
