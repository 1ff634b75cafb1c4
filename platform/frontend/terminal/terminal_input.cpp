// Key and mouse events to messages, menu actions and window moves.
#include "platform/frontend/terminal/terminal_input.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

// The smallest a window is sized to: its caption's buttons and a line.
constexpr int kMinWidth = 20 * kCellWidth;
// TrackKey and Drag both clamp to these two limits, so sizing by arrow keys and by the mouse stop
// at the same smallest window.
constexpr int kMinHeight = 4 * kCellHeight;

bool IsClass(HWND hwnd, const char* name) {
    WindowView v;
    return ViewWindow(hwnd, &v) && strcasecmp(v.className.c_str(), name) == 0;
}

// Climbs the parent links to the window that has none; owner links are not followed, so an owned
// dialog is its own top level. The result is 0 when a window on the way cannot be viewed. The
// 64-step limit ends the walk even if the links formed a loop.
HWND TopLevelOf(HWND hwnd) {
    for (int depth = 0; hwnd != 0 && depth < 64; ++depth) {
        WindowView v;
        if (!ViewWindow(hwnd, &v)) {
            return 0;
        }
        if (v.parent == 0) {
            return hwnd;
        }
        hwnd = v.parent;
    }
    return 0;
}

// A window that cannot be viewed counts as disabled, so callers that test this need no separate
// check that it still exists.
bool Enabled(HWND hwnd) {
    WindowView v;
    return ViewWindow(hwnd, &v) && v.enabled;
}

bool Minimized(HWND hwnd) {
    WindowView v;
    return ViewWindow(hwnd, &v) && v.state == ShowState::Minimized;
}

RECT ShownRect(HWND hwnd) {
    WindowView v;
    return ViewWindow(hwnd, &v) ? v.windowRect : RECT{};
}

// The menu bar's titles, empty for a window that is gone, has no menu or is minimized.
// MenuBarWindow and OpenTitle take an empty list to mean that there is no menu bar to open.
std::vector<MenuItemView> Titles(HWND hwnd) {
    WindowView v;
    if (!ViewWindow(hwnd, &v) || v.menu == 0 || v.state == ShowState::Minimized) {
        return {};
    }
    return ViewMenu(v.menu);
}

// The window whose menu bar the menu keys open while `active` is the
// active window: its own, or for a window without one that is no dialog (the
// help viewer) its owner's, so the main window's menus work beside it. 0
// when there is none.
HWND MenuBarWindow(HWND active) {
    if (!Titles(active).empty()) {
        return active;
    }
    WindowView v;
    // A dialog never borrows its owner's menu bar, which lets AltKey send the letter to the
    // dialog's controls instead. A disabled owner is refused too.
    if (!ViewWindow(active, &v) || v.isDialog || v.owner == 0 || !Enabled(v.owner) ||
        Titles(v.owner).empty()) {
        return 0;
    }
    return v.owner;
}

// Either state bit, grayed or disabled, rules an item out. So does a submenu, since the menus here
// drop one level only.
bool Choosable(const MenuItemView& item) {
    return !item.separator && item.submenu == 0 && (item.state & (MF_GRAYED | MF_DISABLED)) == 0;
}

// Grayed items count here, only separators are passed over. The -1 for a list with nothing else is
// a value ChooseItem turns down.
int FirstItem(const std::vector<MenuItemView>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].separator) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// `which` says what the pair means: with SWP_NOMOVE it is width and height, with SWP_NOSIZE left
// and top. The window changes only when the message is handled, so a caller must not expect
// ShownRect to give the new place right after this.
void PostPlace(HWND hwnd, UINT which, long a, long b) {
    PostMessage(hwnd, kMsgPlaceWindow, static_cast<WPARAM>(which),
                MAKELPARAM(static_cast<int16_t>(a), static_cast<int16_t>(b)));
}

// Where the mouse is, in the client coordinates of `hwnd` (pixels, as
// mouse messages carry them).
LPARAM ClientPoint(HWND hwnd, const MouseInput& mouse) {
    WindowView v;
    RECT client = ViewWindow(hwnd, &v) ? v.clientRect : RECT{};
    // A cell's top left pixel less the client area's origin: column 12 over a client area starting
    // at column 10 gives 2 * kCellWidth. During a drag the mouse may be left of or above the area,
    // and the result is then negative.
    return MAKELPARAM(mouse.col * kCellWidth - client.left, mouse.row * kCellHeight - client.top);
}

// The selected text of an edit control, its line ends as the clipboard
// wants them (LF).
std::string SelectedText(HWND edit) {
    EditView e;
    // No selection gives an empty string, which CopyKey reads as nothing to copy.
    if (!ViewEdit(edit, &e) || e.selEnd <= e.selStart) {
        return {};
    }
    std::string out;
    for (size_t i = e.selStart; i < e.selEnd && i < e.text.size(); ++i) {
        // Only the CR of a CR LF pair that lies wholly in the selection is dropped: "ab\r\ncd"
        // becomes "ab\ncd". A CR whose LF is outside the selection is kept.
        if (e.text[i] == '\r' && i + 1 < e.selEnd && e.text[i + 1] == '\n') {
            continue;
        }
        out += e.text[i];
    }
    return out;
}

}  // namespace

// True asks the caller to repaint because the controller's own state, such as the open menu,
// changed. Input that is merely posted to a window returns false.
bool TerminalController::Handle(const InputEvent& event) {
    if (event.kind == InputKind::Mouse) {
        return HandleMouse(event.mouse);
    }
    return HandleKey(event);
}

// The swap empties copied_, so one copy is handed out once; the caller asks after each event.
std::string TerminalController::TakeCopied() {
    std::string out;
    out.swap(copied_);
    return out;
}

bool TerminalController::TakeInterrupt() {
    bool was = interrupt_;
    interrupt_ = false;
    return was;
}

// ---- Keys -------------------------------------------------------------------------

bool TerminalController::HandleKey(const InputEvent& event) {
    if (event.kind == InputKind::Mouse) {
        return false;
    }
    // The modes are tried in order: a keyboard move or size takes the key first, then an open
    // menu, and only then the windows. A mode whose window has gone is dropped and the same key
    // goes on to the next step.
    if (track_.hwnd != 0) {
        if (IsWindow(track_.hwnd)) {
            return TrackKey(event);
        }
        track_ = TrackState{};
    }
    if (menu_.window != 0) {
        // A menu whose window has been disabled meanwhile, as by a dialog, is closed rather than
        // worked.
        if (IsWindow(menu_.window) && Enabled(menu_.window)) {
            return MenuKey(event);
        }
        CloseMenu();
    }
    // Drops the character that follows a key already acted on, such as the Enter that restored a
    // window. The flag holds for one event only: whatever comes next clears it.
    if (event.kind == InputKind::Char && swallowChar_) {
        swallowChar_ = false;
        return false;
    }
    swallowChar_ = false;
    // Must come before PostKey, or Ctrl+C would reach the focused window as a WM_CHAR. False is
    // right even after a copy, since the caller learns of it from TakeCopied and TakeInterrupt.
    if (CopyKey(event)) {
        return false;
    }
    HWND active = ActiveWindow();
    if (event.kind == InputKind::KeyDown) {
        if (event.code == VK_F10 && event.modifiers == 0) {
            return OpenMenuBar();
        }
        // The function key codes are consecutive, so VK_F1 + 3 is F4: Alt+F4 closes the active
        // window.
        if (event.code == VK_F1 + 3 && (event.modifiers & kKeyAlt) && active != 0) {
            SystemCommand(active, SC_CLOSE);
            return false;
        }
        if (event.code == VK_RETURN && active != 0 && Minimized(active)) {
            // Without this the Enter's own character would be posted to the window just restored.
            swallowChar_ = true;
            SystemCommand(active, SC_RESTORE);
            return false;
        }
    }
    if (event.kind == InputKind::Alt) {
        return AltKey(event.code);
    }
    PostKey(event);
    return false;
}

bool TerminalController::CopyKey(const InputEvent& event) {
    bool ctrlInsert = event.kind == InputKind::KeyDown && event.code == VK_INSERT &&
                      (event.modifiers & kKeyControl);
    // Ctrl+C arrives as the control character 3, not as a key press.
    bool ctrlC = event.kind == InputKind::Char && event.code == 3;
    if (!ctrlInsert && !ctrlC) {
        return false;
    }
    HWND focus = GetFocus();
    std::string text;
    // A focus left in a window that is not the active one does not count, the same rule PostKey
    // follows.
    if (focus != 0 && TopLevelOf(focus) == ActiveWindow() && IsClass(focus, "EDIT")) {
        text = SelectedText(focus);
    }
    if (!text.empty()) {
        // With nothing selected the two keys differ: Ctrl+C asks for an interrupt, Ctrl+Insert
        // does nothing. Both are used up either way.
        copied_ = text;
    } else if (ctrlC) {
        interrupt_ = true;
    }
    return true;
}

void TerminalController::PostKey(const InputEvent& event) {
    HWND active = ActiveWindow();
    HWND target = GetFocus();
    // Keys belong to the active window: a focus left in a window that a
    // dialog has disabled does not get them.
    if (target == 0 || TopLevelOf(target) != active) {
        target = active;
    }
    if (target == 0) {
        return;
    }
    if (event.kind == InputKind::Char) {
        PostMessage(target, WM_CHAR, static_cast<WPARAM>(event.code), 1);
    } else {
        // Shift and Control travel in lParam beside the repeat count of 1; Alt is masked out.
        LPARAM modifiers = event.modifiers & (kKeyShift | kKeyControl);
        PostMessage(target, WM_KEYDOWN, static_cast<WPARAM>(event.code), modifiers | 1);
    }
}

bool TerminalController::AltKey(int letter) {
    HWND active = ActiveWindow();
    if (active == 0) {
        return false;
    }
    // A minimized window shows no menu bar, so Alt with any letter opens its system menu, as
    // Alt+Space does for every active window.
    if (letter == ' ' || Minimized(active)) {
        return OpenSystemMenu(active);
    }
    HWND bar = MenuBarWindow(active);
    if (bar == 0) {
        // A dialog: the letter presses the control it is the mnemonic of.
        HWND focus = GetFocus();
        HWND target = focus != 0 && TopLevelOf(focus) == active ? focus : active;
        PostMessage(target, WM_SYSCHAR, static_cast<WPARAM>(letter), 1);
        return false;
    }
    std::vector<MenuItemView> titles = Titles(bar);
    for (size_t i = 0; i < titles.size(); ++i) {
        // The first title with the mnemonic wins. A letter that no title has is dropped, not
        // passed on to the window.
        if (MnemonicOf(titles[i].text) == letter) {
            return OpenTitle(bar, static_cast<int>(i));
        }
    }
    return false;
}

bool TerminalController::OpenMenuBar() {
    HWND active = ActiveWindow();
    if (active == 0) {
        return false;
    }
    HWND bar = MenuBarWindow(active);
    if (bar == 0) {
        // F10 on a minimized window falls back to its system menu; a dialog has neither way and
        // ignores the key.
        return Minimized(active) ? OpenSystemMenu(active) : false;
    }
    return OpenTitle(bar, 0);
}

bool TerminalController::OpenSystemMenu(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return false;
    }
    menu_ = MenuTrack{};
    menu_.window = hwnd;
    menu_.system = true;
    menu_.dropped = true;
    // -1 stands before the first item, so the step below lands on item 0 or the next one that can
    // be chosen. `window` and `system` must be set by then, as MoveItem reads the items through
    // them. With nothing to choose it stays -1.
    menu_.item = -1;
    MoveItem(1);  // the first enabled item
    return true;
}

void TerminalController::CloseMenu() {
    // A zero `window` is what marks that no menu is open; HandleKey and HandleMouse test just
    // that.
    menu_ = MenuTrack{};
}

// Replaces whatever menu was open. It returns true even when the window has no titles, because a
// menu may have been closed and the picture must follow.
bool TerminalController::OpenTitle(HWND hwnd, int title) {
    std::vector<MenuItemView> titles = Titles(hwnd);
    if (titles.empty()) {
        CloseMenu();
        return true;
    }
    int n = static_cast<int>(titles.size());
    menu_ = MenuTrack{};
    menu_.window = hwnd;
    // Wraps an index past either end: with 5 titles, -1 becomes 4 and 5 becomes 0. The added n is
    // needed because % keeps the sign of a negative number.
    menu_.title = ((title % n) + n) % n;
    menu_.dropped = true;
    // DropItems looks at menu_, so the window and title have to be in place before this call.
    menu_.item = FirstItem(DropItems());
    return true;
}

// Asks for the items afresh on each call, so a menu the program changes while it is open is seen
// as it now is. A stored title index may then be out of range, hence the check.
std::vector<MenuItemView> TerminalController::DropItems() const {
    if (menu_.system) {
        return SystemMenuItems(menu_.window);
    }
    std::vector<MenuItemView> titles = Titles(menu_.window);
    if (menu_.title < 0 || menu_.title >= static_cast<int>(titles.size())) {
        return {};
    }
    return ViewMenu(titles[static_cast<size_t>(menu_.title)].submenu);
}

void TerminalController::MoveItem(int step) {
    std::vector<MenuItemView> items = DropItems();
    int n = static_cast<int>(items.size());
    if (n == 0) {
        return;
    }
    // Chooses the start so that the first step lands on an end: from -1, Down goes to item 0,
    // while Up starts at 0 and wraps to the last item.
    int index = menu_.item < 0 ? (step > 0 ? -1 : 0) : menu_.item;
    // The system menu skips what does not apply; the menu bar's menus show
    // grayed items under the cursor, as the original does.
    for (int tries = 0; tries < n; ++tries) {
        // With 6 items, a step of 1 from 5 gives 0 and a step of -1 from 0 gives 5. At most n
        // steps are tried, so a menu of separators alone ends the loop with the item unchanged.
        index = ((index + step) % n + n) % n;
        const MenuItemView& item = items[static_cast<size_t>(index)];
        if (!item.separator && (!menu_.system || Choosable(item))) {
            menu_.item = index;
            return;
        }
    }
}

void TerminalController::SystemCommand(HWND hwnd, UINT command) {
    // Move and Size are not posted: they start the keyboard mode that TrackKey runs until Enter,
    // Esc or a mouse press.
    if (command == SC_MOVE || command == SC_SIZE) {
        track_ = TrackState{};
        track_.hwnd = hwnd;
        track_.size = command == SC_SIZE;
        // `now` follows each arrow key, while `start` stays as it is for Esc to go back to.
        track_.start = track_.now = ShownRect(hwnd);
        return;
    }
    PostMessage(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(command), 0);
}

bool TerminalController::ChooseItem(int index) {
    std::vector<MenuItemView> items = DropItems();
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return false;
    }
    const MenuItemView& item = items[static_cast<size_t>(index)];
    if (!Choosable(item)) {
        // An item that cannot be chosen keeps the menu open and only takes the highlight; a
        // separator does not take even that.
        menu_.item = item.separator ? menu_.item : index;
        return true;
    }
    // CloseMenu wipes menu_, so what is needed from it is copied first. `item` refers into the
    // local list and outlives the closing.
    HWND hwnd = menu_.window;
    bool system = menu_.system;
    CloseMenu();
    if (system) {
        SystemCommand(hwnd, item.id);
    } else {
        ChooseMenuItem(hwnd, item.id);
    }
    return true;
}

bool TerminalController::MenuKey(const InputEvent& event) {
    if (event.kind == InputKind::Char) {
        if (swallowChar_) {
            swallowChar_ = false;
            return false;
        }
        // Typed ASCII letters match in either case; tolower is kept away from larger codes, which
        // are not valid arguments for it.
        int letter = event.code < 0x80 ? std::tolower(event.code) : event.code;
        std::vector<MenuItemView> items = DropItems();
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].separator && MnemonicOf(items[i].text) == letter) {
                // A grayed item with this mnemonic is highlighted and the menu stays open, as
                // ChooseItem decides.
                return ChooseItem(static_cast<int>(i));
            }
        }
        return false;
    }
    if (event.kind == InputKind::Alt) {
        HWND hwnd = menu_.window;
        if (event.code == ' ') {
            return OpenSystemMenu(hwnd);
        }
        std::vector<MenuItemView> titles = Titles(hwnd);
        for (size_t i = 0; i < titles.size(); ++i) {
            if (MnemonicOf(titles[i].text) == event.code) {
                return OpenTitle(hwnd, static_cast<int>(i));
            }
        }
        // Alt with a letter that no title has leaves the menu altogether.
        CloseMenu();
        return true;
    }
    swallowChar_ = true;
    int titleCount = static_cast<int>(Titles(menu_.window).size());
    switch (event.code) {
        case VK_ESCAPE:
        case VK_F10:
            CloseMenu();
            return true;
        case VK_LEFT:
        case VK_RIGHT: {
            int step = event.code == VK_LEFT ? -1 : 1;
            if (menu_.system) {
                // From the system menu on to the menu bar's first or last menu.
                return titleCount > 0 ? OpenTitle(menu_.window, step > 0 ? 0 : titleCount - 1)
                                      : true;
            }
            // With 3 titles, Right from title 2 gives 3 and Left from title 0 gives -1; both lead
            // to the system menu, so Left and Right go round through it.
            int next = menu_.title + step;
            if (next < 0 || next >= titleCount) {
                // Past either end of the menu bar: the system menu.
                return OpenSystemMenu(menu_.window);
            }
            return OpenTitle(menu_.window, next);
        }
        case VK_UP:
        case VK_DOWN:
            if (!menu_.dropped) {
                return OpenTitle(menu_.window, menu_.title);
            }
            MoveItem(event.code == VK_UP ? -1 : 1);
            return true;
        case VK_HOME:
            // Home starts before the first item and steps down, so a leading separator is skipped.
            menu_.item = -1;
            MoveItem(1);
            return true;
        case VK_END:
            // End starts at item 0 and steps up, which wraps to the last item.
            menu_.item = 0;
            MoveItem(-1);
            return true;
        case VK_RETURN:
        case VK_SPACE:
            if (!menu_.dropped) {
                return OpenTitle(menu_.window, menu_.title);
            }
            // With no item highlighted the index is -1: ChooseItem returns false and the menu
            // stays open.
            return ChooseItem(menu_.item);
        default:
            return false;
    }
}

void TerminalController::PlaceTracked(const RECT& r) {
    // The posted change is applied later, so the next arrow key builds on this rectangle. Read
    // back from the window, two quick presses could both start from the same old place and count
    // as one.
    track_.now = r;
    if (track_.size) {
        PostPlace(track_.hwnd, SWP_NOMOVE, r.right - r.left, r.bottom - r.top);
    } else {
        PostPlace(track_.hwnd, SWP_NOSIZE, r.left, r.top);
    }
}

bool TerminalController::TrackKey(const InputEvent& event) {
    if (event.kind != InputKind::KeyDown) {
        return false;  // the characters of Enter and Esc
    }
    RECT r = track_.now;
    int dx = 0, dy = 0;
    switch (event.code) {
        case VK_LEFT:
            dx = -kCellWidth;
            break;
        case VK_RIGHT:
            dx = kCellWidth;
            break;
        case VK_UP:
            dy = -kCellHeight;
            break;
        case VK_DOWN:
            dy = kCellHeight;
            break;
        case VK_RETURN:
            // The places have been posted key by key, so Enter has nothing left to apply and just
            // ends the mode.
            track_ = TrackState{};
            swallowChar_ = true;
            return true;
        case VK_ESCAPE: {
            // PlaceTracked posts either the position or the size, depending on track_.size. Esc
            // therefore calls it once with each setting to put back both, whichever mode was
            // running.
            RECT start = track_.start;
            track_.size = false;
            PlaceTracked(start);
            track_.size = true;
            PlaceTracked(start);
            track_ = TrackState{};
            swallowChar_ = true;
            return true;
        }
        default:
            return false;
    }
    if (track_.size) {
        // Sizing moves the right and bottom edges and keeps the top left corner. At the smallest
        // width, Left would put the right edge short of r.left + kMinWidth, and max holds it
        // there.
        r.right = static_cast<int16_t>(std::max<long>(r.right + dx, r.left + kMinWidth));
        r.bottom = static_cast<int16_t>(std::max<long>(r.bottom + dy, r.top + kMinHeight));
    } else {
        r.left = static_cast<int16_t>(r.left + dx);
        r.right = static_cast<int16_t>(r.right + dx);
        r.top = static_cast<int16_t>(r.top + dy);
        r.bottom = static_cast<int16_t>(r.bottom + dy);
    }
    PlaceTracked(r);
    return true;
}

// ---- Mouse ------------------------------------------------------------------------

bool TerminalController::MenuMouse(const HitRegion* hit, const MouseInput& mouse) {
    if (hit != nullptr && hit->kind == HitKind::MenuTitle) {
        // Only the press acts on a title; the release that follows it must not undo what the press
        // opened.
        if (mouse.action != MouseAction::Press) {
            return false;
        }
        // A press on the title whose menu is already open closes it; one on another title switches
        // to that menu.
        if (!menu_.system && hit->hwnd == menu_.window && hit->index == menu_.title) {
            CloseMenu();
            return true;
        }
        return OpenTitle(hit->hwnd, hit->index);
    }
    if (hit != nullptr && hit->kind == HitKind::MenuItem) {
        if (hit->index < 0) {
            return false;  // the drop-down's frame
        }
        // The press highlights and the release chooses, so pressing on a title, dragging down and
        // letting go over an item works as well as a click.
        if (mouse.action == MouseAction::Press) {
            menu_.item = hit->index;
            return true;
        }
        return ChooseItem(hit->index);
    }
    if (mouse.action == MouseAction::Press) {
        // Worked out before CloseMenu clears menu_. A press on the box of the system menu that is
        // open only closes it, while a press on another window's box opens that one.
        bool box = hit != nullptr && hit->kind == HitKind::SystemMenuBox && menu_.system &&
                   hit->hwnd == menu_.window;
        CloseMenu();
        if (hit != nullptr && hit->kind == HitKind::SystemMenuBox && !box) {
            return OpenSystemMenu(hit->hwnd);
        }
        // The press is spent on closing the menu and does not reach the window under it.
        return true;
    }
    return false;
}

void TerminalController::StartDrag(const HitRegion& hit, const MouseInput& mouse) {
    drag_ = DragState{};
    drag_.hwnd = hit.hwnd;
    drag_.row = mouse.row;
    drag_.col = mouse.col;
    // The start cell and rectangle stay fixed for the whole drag; Drag works out each place from
    // them, not from the previous event.
    drag_.rect = ShownRect(hit.hwnd);
    switch (hit.kind) {
        case HitKind::Caption:
            drag_.kind = DragKind::Move;
            break;
        case HitKind::SizeCorner:
            drag_.kind = DragKind::Size;
            break;
        default:
            drag_.kind = DragKind::Edit;
            break;
    }
}

void TerminalController::Drag(const MouseInput& mouse) {
    if (!IsWindow(drag_.hwnd)) {
        drag_ = DragState{};
        return;
    }
    // Pressed at column 10 and now at 13, dx is 3 * kCellWidth, added to the rectangle as it was
    // at the press. Moves already applied are not counted twice.
    long dx = static_cast<long>(mouse.col - drag_.col) * kCellWidth;
    long dy = static_cast<long>(mouse.row - drag_.row) * kCellHeight;
    const RECT& r = drag_.rect;
    switch (drag_.kind) {
        case DragKind::Move:
            PostPlace(drag_.hwnd, SWP_NOSIZE, r.left + dx, r.top + dy);
            break;
        case DragKind::Size:
            PostPlace(drag_.hwnd, SWP_NOMOVE, std::max<long>(r.right - r.left + dx, kMinWidth),
                      std::max<long>(r.bottom - r.top + dy, kMinHeight));
            break;
        case DragKind::Edit: {
            // The edit control sees a held button moving and then let go, which is how a selection
            // is dragged out.
            UINT msg = mouse.action == MouseAction::Release ? WM_LBUTTONUP : WM_MOUSEMOVE;
            PostMessage(drag_.hwnd, msg, MK_LBUTTON, ClientPoint(drag_.hwnd, mouse));
            break;
        }
        case DragKind::None:
            break;
    }
    // Cleared only after the release was handled above, so the last position still reaches the
    // window.
    if (mouse.action == MouseAction::Release) {
        drag_ = DragState{};
    }
}

bool TerminalController::HandleMouse(const MouseInput& mouse) {
    // Comes before the button check and the hit test: a drag goes on when the mouse leaves the
    // window, and any release ends it.
    if (drag_.kind != DragKind::None &&
        (mouse.action == MouseAction::Move || mouse.action == MouseAction::Release)) {
        Drag(mouse);
        return false;
    }
    if (mouse.button != 0 &&
        (mouse.action == MouseAction::Press || mouse.action == MouseAction::Release)) {
        return false;  // the middle and right buttons do nothing here
    }
    if (track_.hwnd != 0 && mouse.action == MouseAction::Press) {
        track_ = TrackState{};  // a click ends a keyboard move where it is
    }
    const HitRegion* hit = HitTest(layout_, mouse.row, mouse.col);
    // An open menu takes presses and releases wherever they fall. Wheel events are not held back
    // and still scroll what is under the mouse.
    if (menu_.window != 0 &&
        (mouse.action == MouseAction::Press || mouse.action == MouseAction::Release)) {
        return MenuMouse(hit, mouse);
    }
    if (hit == nullptr) {
        return false;
    }
    HitRegion region = *hit;  // the layout may be replaced by what follows
    // Tests the top-level window, since a control may be enabled itself while a dialog has
    // disabled the window around it.
    if (!Enabled(TopLevelOf(region.hwnd))) {
        return false;
    }
    if (mouse.action == MouseAction::WheelUp || mouse.action == MouseAction::WheelDown) {
        if (region.kind == HitKind::Control && IsClass(region.hwnd, "EDIT")) {
            // One wheel notch is three lines. An edit control is scrolled by a direct call; the
            // help text and list boxes get three posted line scrolls instead.
            EditScroll(region.hwnd, mouse.action == MouseAction::WheelUp ? -3 : 3, 0);
        } else if (region.kind == HitKind::Control &&
                   (IsClass(region.hwnd, kHelpTextClass) || IsClass(region.hwnd, "LISTBOX"))) {
            WPARAM line = mouse.action == MouseAction::WheelUp ? SB_LINEUP : SB_LINEDOWN;
            for (int i = 0; i < 3; ++i) {
                PostMessage(region.hwnd, WM_VSCROLL, line, 0);
            }
        }
        return false;
    }
    // Past this point only a left press is left: other buttons and wheel turns returned earlier,
    // and moves and releases stop here.
    if (mouse.action != MouseAction::Press) {
        return false;
    }
    switch (region.kind) {
        case HitKind::CloseButton:
            SystemCommand(region.hwnd, SC_CLOSE);
            return false;
        case HitKind::MaximizeButton:
            SystemCommand(region.hwnd, IsZoomed(region.hwnd) ? SC_RESTORE : SC_MAXIMIZE);
            return false;
        case HitKind::MinimizeButton:
            SystemCommand(region.hwnd, SC_MINIMIZE);
            return false;
        case HitKind::Minimized:
            SystemCommand(region.hwnd, SC_RESTORE);
            return false;
        case HitKind::SystemMenuBox:
            return OpenSystemMenu(region.hwnd);
        case HitKind::Caption:
            // A maximized window stays where it is, so its caption starts no drag.
            if (!IsZoomed(region.hwnd)) {
                StartDrag(region, mouse);
            }
            return false;
        case HitKind::SizeCorner:
            StartDrag(region, mouse);
            return false;
        case HitKind::MenuTitle:
            return OpenTitle(region.hwnd, region.index);
        case HitKind::Control:
            if (IsClass(region.hwnd, "EDIT")) {
                // Shift goes along with the press, so the control can tell a Shift+click from a
                // plain one.
                WPARAM keys = MK_LBUTTON | ((mouse.modifiers & kKeyShift) ? MK_SHIFT : 0);
                PostMessage(region.hwnd, WM_LBUTTONDOWN, keys, ClientPoint(region.hwnd, mouse));
                // From here the moves and the release go to this control through Drag, even when
                // the mouse is outside it.
                StartDrag(region, mouse);
            } else if (IsClass(region.hwnd, kHelpTextClass) || IsClass(region.hwnd, "LISTBOX") ||
                       IsClass(region.hwnd, "COMBOBOX")) {
                PostMessage(region.hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                            ClientPoint(region.hwnd, mouse));
            } else if (IsClass(region.hwnd, "BUTTON")) {
                // Through the queue, so the click runs in the dialog's own
                // loop like a key press does.
                PostMessage(region.hwnd, WM_LBUTTONUP, 0, 0);
            }
            return false;
        default:
            return false;
    }
}

}  // namespace platform
