// The "LISTBOX" and "COMBOBOX" (drop-down list) controls.
//
// A list box keeps its items, the selection and the first item shown; rows
// are the system font's line height (text_layout.h). It tells its parent
// of a selection the user made (LBN_SELCHANGE) and of a double click or a
// second click on the same item within kDoubleClickMs (LBN_DBLCLK), as
// WM_COMMAND(id, MAKELPARAM(list, code)). Items set by the program
// (LB_SETCURSEL) are not notified.
//
// A drop-down list shows its selection in one row. Dropped (a click, F4,
// Alt+Down), it grows to show its items below and the keys move a
// highlight; Enter or a click takes the highlighted item (CBN_SELCHANGE
// when it changed), Escape or losing the focus closes it unchanged. Closed,
// Up and Down change the selection at once.
//
// Re-entrancy: notifications run the parent's procedure, which may change
// or destroy the control, so the state is looked up again afterwards.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/clock_api.h"
#include "platform/api/window_api.h"
#include "platform/winsys/list_controls.h"
#include "platform/winsys/text_layout.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "platform/winsys/winsys_internal.h"

namespace platform {
namespace {

using detail::FindWindowRecord;
using detail::Window;

constexpr DWORD kDoubleClickMs = 500;
constexpr HFONT kListFont = 0;

// One record serves both control kinds: list boxes use `top` and the last-click fields, drop-down
// lists use `dropped`, `hot` and `closedHeight`. `selected` is -1 or an index into `items`, so
// code that empties or replaces `items` must also set it back to -1.
struct ListState {
    std::vector<std::string> items;
    int selected = -1;
    // Index of the item in the first visible row. ClampTop keeps it from leaving blank rows at the
    // bottom while there are items above to fill them.
    size_t top = 0;
    // A click on the same item soon after this one is a double click.
    int lastClickItem = -1;
    DWORD lastClickTick = 0;
    // Drop-down lists: dropped, the highlight, the height when closed.
    bool dropped = false;
    // Means something only while dropped: Drop starts it from `selected`, and CloseUp copies it
    // back only when asked to take it.
    int hot = -1;
    // Height to return to on closing, and also the y at which the item rows begin while dropped.
    int16_t closedHeight = 0;
};

// Keyed by window handle and shared by both classes. An entry appears on the first StateOf call
// for a window and goes in ListWindowGone or ResetLists, after which pointers to it are dead.
std::map<HWND, std::unique_ptr<ListState>>& States() {
    static std::map<HWND, std::unique_ptr<ListState>> states;
    return states;
}

bool ClassIs(const Window& w, const char* name) {
    return strcasecmp(w.className.c_str(), name) == 0;
}

// Finds the window's state, making an empty one on first use, so creating a control needs no setup
// here. The class is checked on each call, so a list box handle passed to ComboOf gives nullptr
// rather than a state of the wrong kind.
ListState* StateOf(HWND hwnd, const char* className) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || !ClassIs(*w, className)) {
        return nullptr;
    }
    auto& states = States();
    auto it = states.find(hwnd);
    if (it != states.end()) {
        return it->second.get();
    }
    auto s = std::make_unique<ListState>();
    ListState* result = s.get();
    states[hwnd] = std::move(s);
    return result;
}

ListState* ListOf(HWND hwnd) {
    return StateOf(hwnd, "LISTBOX");
}

ListState* ComboOf(HWND hwnd) {
    return StateOf(hwnd, "COMBOBOX");
}

int RowHeight() {
    return detail::MetricsOf(kListFont).height;
}

// Runs the parent's procedure before returning, because SendMessage is a direct call. A ListState
// pointer fetched before this call must not be used after it. A control that is gone or has no
// parent notifies nobody.
void Notify(HWND hwnd, WORD code) {
    Window* w = FindWindowRecord(hwnd);
    if (!w || w->parent == 0) {
        return;
    }
    HWND parent = w->parent;
    SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(w->id), MAKELPARAM(hwnd, code));
}

// Serves LB_GETTEXT and CB_GETLBTEXT. The terminating zero is copied but not counted in the
// result, so the buffer at `out` must hold the returned length plus one.
LRESULT CopyItem(const ListState& s, WPARAM index, LPARAM out) {
    if (index >= s.items.size() || out == 0) {
        return LB_ERR;
    }
    const std::string& item = s.items[index];
    std::memcpy(reinterpret_cast<char*>(out), item.c_str(), item.size() + 1);
    return static_cast<LRESULT>(item.size());
}

// ---- LISTBOX ---------------------------------------------------------------------------

size_t VisibleRows(HWND hwnd) {
    Window* w = FindWindowRecord(hwnd);
    int height = w ? detail::ClientHeight(*w) : 0;
    // Only whole rows count: a height of 100 with rows of 16 gives 6. The minimum of 1 keeps page
    // steps moving in a window lower than one row.
    return static_cast<size_t>(std::max(1, height / RowHeight()));
}

void ClampTop(HWND hwnd, ListState& s) {
    size_t rows = VisibleRows(hwnd);
    // The largest `top` that still fills the window: 10 items in 4 rows give 6. When all items fit
    // it is 0.
    size_t last = s.items.size() > rows ? s.items.size() - rows : 0;
    s.top = std::min(s.top, last);
}

// Scrolls by the least amount that brings the selection into view. With 4 rows and `top` 2,
// selecting item 9 sets `top` to 6, so it becomes the last row shown; an item above `top` becomes
// the first row.
void ShowSelected(HWND hwnd, ListState& s) {
    if (s.selected < 0) {
        ClampTop(hwnd, s);
        return;
    }
    size_t sel = static_cast<size_t>(s.selected);
    size_t rows = VisibleRows(hwnd);
    if (sel < s.top) {
        s.top = sel;
    } else if (sel >= s.top + rows) {
        s.top = sel - rows + 1;
    }
    ClampTop(hwnd, s);
}

// The user moved the selection to `index` (kept within the items).
void UserSelects(HWND hwnd, long index) {
    ListState* s = ListOf(hwnd);
    if (!s || s->items.empty()) {
        return;
    }
    // Callers may pass an index beyond either end, such as -1 or the item count, and rely on this
    // clamp. The check for an empty list above must come first, since the upper bound would
    // otherwise be -1, below the lower one.
    int target = static_cast<int>(std::clamp(index, 0L, static_cast<long>(s->items.size()) - 1));
    bool changed = target != s->selected;
    s->selected = target;
    ShowSelected(hwnd, *s);
    detail::Changed(hwnd);
    // Comes last, with `changed` already worked out, because the parent may destroy the list while
    // handling it. Picking the selected item again redraws but sends nothing.
    if (changed) {
        Notify(hwnd, LBN_SELCHANGE);
    }
}

// The next item after the selection whose text starts with `c` (any case),
// from the top again after the last.
long TypeAhead(const ListState& s, unsigned char c) {
    size_t n = s.items.size();
    // Starting one past the selection lets a repeated key step through the matches. With Ant, Bee,
    // Axe and item 0 selected, "a" finds 2; pressed again, it starts at 3, wraps to 0 and finds
    // Ant. The selected item itself is tried last.
    size_t start = s.selected < 0 ? 0 : static_cast<size_t>(s.selected) + 1;
    for (size_t step = 0; step < n; ++step) {
        const std::string& item = s.items[(start + step) % n];
        if (!item.empty() && std::tolower(static_cast<unsigned char>(item[0])) == std::tolower(c)) {
            return static_cast<long>((start + step) % n);
        }
    }
    return -1;
}

void ListKey(HWND hwnd, WPARAM key) {
    ListState* s = ListOf(hwnd);
    if (!s) {
        return;
    }
    // -1 when nothing is selected, which the Up and Page Down cases treat separately; for Down, -1
    // + 1 already gives the first item.
    long sel = s->selected;
    long page = static_cast<long>(VisibleRows(hwnd));
    switch (key) {
        case VK_UP:
            UserSelects(hwnd, sel < 0 ? 0 : sel - 1);
            break;
        case VK_DOWN:
            UserSelects(hwnd, sel + 1);
            break;
        case VK_PRIOR:
            UserSelects(hwnd, sel - page);
            break;
        case VK_NEXT:
            // With no selection, goes to the last row of the first page: item 3 when 4 rows are
            // visible.
            UserSelects(hwnd, sel < 0 ? page - 1 : sel + page);
            break;
        case VK_HOME:
            UserSelects(hwnd, 0);
            break;
        case VK_END:
            UserSelects(hwnd, static_cast<long>(s->items.size()) - 1);
            break;
        default:
            break;
    }
}

void ListClick(HWND hwnd, LPARAM lParam) {
    // Focus moves before the state is looked up, so whatever the focus change sets off cannot
    // leave `s` stale.
    SetFocus(hwnd);
    ListState* s = ListOf(hwnd);
    if (!s) {
        return;
    }
    // The y coordinate is signed. A negative one must be turned away before the division, which
    // rounds toward zero and would make -3 / 16 row 0.
    int y = static_cast<int16_t>(HIWORD(lParam));
    if (y < 0) {
        return;
    }
    size_t index = s->top + static_cast<size_t>(y / RowHeight());
    if (index >= s->items.size()) {
        return;
    }
    DWORD now = GetTickCount();
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x50 is
    // 336 ms, still a second click.
    bool second =
        s->lastClickItem == static_cast<int>(index) && now - s->lastClickTick <= kDoubleClickMs;
    // A completed pair is forgotten, so a third quick click starts a new pair instead of counting
    // as another double click. Both fields are stored before UserSelects, whose notification may
    // destroy the list.
    s->lastClickItem = second ? -1 : static_cast<int>(index);
    s->lastClickTick = now;
    UserSelects(hwnd, static_cast<long>(index));
    if (second) {
        Notify(hwnd, LBN_DBLCLK);
    }
}

// Moves the view only; the selection stays where it is, even out of sight. Scroll codes not
// handled here return without a redraw.
void ListScroll(HWND hwnd, WPARAM how) {
    ListState* s = ListOf(hwnd);
    if (!s) {
        return;
    }
    size_t rows = VisibleRows(hwnd);
    switch (how) {
        case SB_LINEUP:
            // `top` is unsigned, so it is compared before subtracting; going below zero would wrap
            // to a huge index. The downward cases may overshoot, and ClampTop below pulls them
            // back.
            s->top = s->top > 0 ? s->top - 1 : 0;
            break;
        case SB_LINEDOWN:
            ++s->top;
            break;
        case SB_PAGEUP:
            s->top = s->top > rows ? s->top - rows : 0;
            break;
        case SB_PAGEDOWN:
            s->top += rows;
            break;
        default:
            return;
    }
    ClampTop(hwnd, *s);
    detail::Changed(hwnd);
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListState* s = ListOf(hwnd);
    if (!s) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
        case LB_ADDSTRING: {
            const char* text = reinterpret_cast<const char*>(lParam);
            s->items.push_back(text ? text : "");
            detail::Changed(hwnd);
            return static_cast<LRESULT>(s->items.size() - 1);
        }
        case LB_RESETCONTENT:
            s->items.clear();
            s->selected = -1;
            s->top = 0;
            s->lastClickItem = -1;
            detail::Changed(hwnd);
            return 0;
        case LB_GETCOUNT:
            return static_cast<LRESULT>(s->items.size());
        case LB_GETCURSEL:
            return s->selected;
        case LB_SETCURSEL: {
            // Read as a signed 16-bit value so that -1 arrives as a request to clear the
            // selection. That request returns LB_ERR although it was carried out; an index past
            // the end also returns LB_ERR but changes nothing.
            long index = static_cast<int16_t>(wParam);
            if (index >= static_cast<long>(s->items.size())) {
                return LB_ERR;
            }
            s->selected = index < 0 ? -1 : static_cast<int>(index);
            ShowSelected(hwnd, *s);
            detail::Changed(hwnd);
            return index < 0 ? LB_ERR : index;
        }
        case LB_GETTEXT:
            return CopyItem(*s, wParam, lParam);
        case LB_GETTEXTLEN:
            return wParam < s->items.size() ? static_cast<LRESULT>(s->items[wParam].size())
                                            : LB_ERR;
        case LB_GETTOPINDEX:
            return static_cast<LRESULT>(s->top);
        case LB_SETTOPINDEX:
            s->top = wParam;
            ClampTop(hwnd, *s);
            detail::Changed(hwnd);
            return 0;
        case WM_KEYDOWN:
            ListKey(hwnd, wParam);
            return 0;
        case WM_CHAR: {
            long index = TypeAhead(*s, static_cast<unsigned char>(wParam & 0xFF));
            if (index >= 0) {
                UserSelects(hwnd, index);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
            ListClick(hwnd, lParam);
            return 0;
        // For a front-end that sends double clicks as their own message; ListClick recognises them
        // from two plain button presses. The selection is not touched here.
        case WM_LBUTTONDBLCLK:
            Notify(hwnd, LBN_DBLCLK);
            return 0;
        case WM_VSCROLL:
            ListScroll(hwnd, wParam);
            return 0;
        case WM_SIZE:
            // A taller window may have room for rows above: with 10 items and `top` 6, growing
            // from 4 rows to 6 moves `top` back to 4.
            ClampTop(hwnd, *s);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---- COMBOBOX ----------------------------------------------------------------------------

void ResizeCombo(HWND hwnd, ListState& s, bool dropped) {
    Window* w = FindWindowRecord(hwnd);
    if (!w) {
        return;
    }
    // The height is recorded only while the list is closed; taken while dropped, it would include
    // the item rows and the control would not shrink back. A closed height of 20 with 5 items of
    // 16 drops to 100.
    if (!s.dropped) {
        s.closedHeight = static_cast<int16_t>(w->rect.bottom - w->rect.top);
    }
    s.dropped = dropped;
    long height = s.closedHeight;
    if (dropped) {
        height += static_cast<long>(s.items.size()) * RowHeight();
    }
    MoveWindow(hwnd, w->rect.left, w->rect.top, static_cast<int16_t>(w->rect.right - w->rect.left),
               detail::Clamp16(height), 1);
}

void Drop(HWND hwnd) {
    ListState* s = ComboOf(hwnd);
    if (!s || s->dropped) {
        return;
    }
    // The highlight is set before the resize and the notification, so a parent that looks at the
    // control during CBN_DROPDOWN finds it already in place.
    s->hot = s->selected;
    ResizeCombo(hwnd, *s, true);
    Notify(hwnd, CBN_DROPDOWN);
}

// Closes the list; `take` makes the highlighted item the selection.
void CloseUp(HWND hwnd, bool take) {
    ListState* s = ComboOf(hwnd);
    if (!s || !s->dropped) {
        return;
    }
    // Worked out before `selected` is overwritten, and kept in a local because `s` may be gone
    // after the first notification.
    bool changed = take && s->hot >= 0 && s->hot != s->selected;
    if (take && s->hot >= 0) {
        s->selected = s->hot;
    }
    // Clears `dropped` before the parent is told, so a nested CloseUp, for instance from a focus
    // loss during CBN_CLOSEUP, returns at once and nothing is sent twice.
    ResizeCombo(hwnd, *s, false);
    Notify(hwnd, CBN_CLOSEUP);
    if (changed) {
        Notify(hwnd, CBN_SELCHANGE);
    }
}

void ComboSelects(HWND hwnd, long index) {
    ListState* s = ComboOf(hwnd);
    if (!s || s->items.empty()) {
        return;
    }
    int target = static_cast<int>(std::clamp(index, 0L, static_cast<long>(s->items.size()) - 1));
    // While dropped, only the highlight moves and the parent hears nothing; the choice becomes the
    // selection when CloseUp takes it.
    if (s->dropped) {
        s->hot = target;
        detail::Changed(hwnd);
        return;
    }
    bool changed = target != s->selected;
    s->selected = target;
    detail::Changed(hwnd);
    if (changed) {
        Notify(hwnd, CBN_SELCHANGE);
    }
}

void ComboKey(HWND hwnd, WPARAM key, LPARAM lParam) {
    ListState* s = ComboOf(hwnd);
    if (!s) {
        return;
    }
    bool alt = (lParam & kKeyAlt) != 0;
    // The keys step from the highlight while dropped and from the selection while closed. With
    // neither set it is -1, and both Up and Down go to item 0.
    long at = s->dropped ? s->hot : s->selected;
    switch (key) {
        case VK_F4:
            s->dropped ? CloseUp(hwnd, true) : Drop(hwnd);
            break;
        case VK_UP:
        case VK_DOWN:
            if (alt) {
                s->dropped ? CloseUp(hwnd, true) : Drop(hwnd);
            } else {
                ComboSelects(hwnd, key == VK_UP ? (at < 0 ? 0 : at - 1) : at + 1);
            }
            break;
        case VK_HOME:
            ComboSelects(hwnd, 0);
            break;
        case VK_END:
            ComboSelects(hwnd, static_cast<long>(s->items.size()) - 1);
            break;
        case VK_RETURN:
            // Enter and Escape on a closed list do nothing, since CloseUp returns early.
            CloseUp(hwnd, true);
            break;
        case VK_ESCAPE:
            CloseUp(hwnd, false);
            break;
        default:
            break;
    }
}

void ComboClick(HWND hwnd, LPARAM lParam) {
    SetFocus(hwnd);
    ListState* s = ComboOf(hwnd);
    if (!s) {
        return;
    }
    if (!s->dropped) {
        Drop(hwnd);
        return;
    }
    // Measured from the bottom of the closed row: with a closed height of 20 and rows of 16, a
    // click at y 55 gives 35 / 16, item 2. A click on the closed row itself or below the last item
    // closes without a change.
    int y = static_cast<int16_t>(HIWORD(lParam)) - s->closedHeight;
    if (y >= 0) {
        size_t index = static_cast<size_t>(y / RowHeight());
        if (index < s->items.size()) {
            s->hot = static_cast<int>(index);
            CloseUp(hwnd, true);
            return;
        }
    }
    CloseUp(hwnd, false);
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListState* s = ComboOf(hwnd);
    if (!s) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
        case CB_ADDSTRING: {
            const char* text = reinterpret_cast<const char*>(lParam);
            s->items.push_back(text ? text : "");
            detail::Changed(hwnd);
            return static_cast<LRESULT>(s->items.size() - 1);
        }
        case CB_RESETCONTENT:
            CloseUp(hwnd, false);
            // Closing a dropped list notifies the parent, which may destroy the control, so the
            // state is fetched again before the items are cleared.
            s = ComboOf(hwnd);
            if (s) {
                s->items.clear();
                s->selected = -1;
                detail::Changed(hwnd);
            }
            return 0;
        case CB_GETCOUNT:
            return static_cast<LRESULT>(s->items.size());
        case CB_GETCURSEL:
            return s->selected;
        case CB_SETCURSEL: {
            long index = static_cast<int16_t>(wParam);
            if (index >= static_cast<long>(s->items.size())) {
                return CB_ERR;
            }
            s->selected = index < 0 ? -1 : static_cast<int>(index);
            detail::Changed(hwnd);
            return index < 0 ? CB_ERR : index;
        }
        case CB_GETLBTEXT:
            return CopyItem(*s, wParam, lParam);
        case CB_SHOWDROPDOWN:
            // Either call does nothing when the list is already in the wanted state. Hiding it
            // this way drops the highlight without taking it.
            wParam ? Drop(hwnd) : CloseUp(hwnd, false);
            return 1;
        case CB_GETDROPPEDSTATE:
            return s->dropped ? 1 : 0;
        case WM_KEYDOWN:
            ComboKey(hwnd, wParam, lParam);
            return 0;
        case WM_CHAR: {
            long index = TypeAhead(*s, static_cast<unsigned char>(wParam & 0xFF));
            if (index >= 0) {
                ComboSelects(hwnd, index);
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        // The second press of a quick pair counts as an ordinary click, so it acts on the list the
        // first press opened.
        case WM_LBUTTONDBLCLK:
            ComboClick(hwnd, lParam);
            return 0;
        case WM_KILLFOCUS:
            CloseUp(hwnd, false);
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

bool ViewListBox(HWND list, ListBoxView* view) {
    ListState* s = view ? ListOf(list) : nullptr;
    if (!s) {
        return false;
    }
    // Done before copying so that `top` cannot lie past the items, which the range taken below
    // depends on. Only the visible rows go into `shown`, while `count` covers the whole list.
    ClampTop(list, *s);
    view->count = s->items.size();
    view->top = s->top;
    view->selected = s->selected;
    size_t end = std::min(s->items.size(), s->top + VisibleRows(list));
    view->shown.assign(s->items.begin() + static_cast<long>(s->top),
                       s->items.begin() + static_cast<long>(end));
    return true;
}

bool ViewComboBox(HWND combo, ComboBoxView* view) {
    ListState* s = view ? ComboOf(combo) : nullptr;
    if (!s) {
        return false;
    }
    view->items = s->items;
    view->selected = s->selected;
    view->dropped = s->dropped;
    view->hot = s->hot;
    return true;
}

namespace detail {

LRESULT ListBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ListProc(hwnd, msg, wParam, lParam);
}

LRESULT ComboBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ComboProc(hwnd, msg, wParam, lParam);
}

// Redraws once for the whole set, where LB_ADDSTRING would do so for each item. The last click is
// forgotten too, as its index would now refer to a different item.
void SetListItems(HWND list, std::vector<std::string> items) {
    ListState* s = ListOf(list);
    if (!s) {
        return;
    }
    s->items = std::move(items);
    s->selected = -1;
    s->top = 0;
    s->lastClickItem = -1;
    Changed(list);
}

// The pointer leads into the list's own storage, so it holds only until the items are next changed
// or the window goes; copy the text to keep it longer.
const std::string* ListItem(HWND list, int index) {
    ListState* s = ListOf(list);
    if (!s || index < 0 || static_cast<size_t>(index) >= s->items.size()) {
        return nullptr;
    }
    return &s->items[static_cast<size_t>(index)];
}

void ResetLists() {
    States().clear();
}

// Without this, a new window given the same handle would start with the old one's items. Harmless
// for windows that have no list state.
void ListWindowGone(HWND hwnd) {
    States().erase(hwnd);
}

}  // namespace detail
}  // namespace platform
