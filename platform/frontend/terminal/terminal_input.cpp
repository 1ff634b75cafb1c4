// Key codes to events, and events to messages, menu actions and window moves.
#include "platform/frontend/terminal/terminal_input.h"

#include <curses.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/winsys/edit_control.h"
#include "platform/winsys/window_view.h"

namespace platform {
namespace {

InputEvent Key(int vk, LPARAM modifiers = 0) {
    return InputEvent{InputKind::KeyDown, vk, modifiers};
}

InputEvent Char(int ch) {
    return InputEvent{InputKind::Char, ch, 0};
}

// A key that is both a key down and a character.
void KeyAndChar(std::vector<InputEvent>& out, int vk, int ch, LPARAM modifiers = 0) {
    out.push_back(Key(vk, modifiers));
    out.push_back(Char(ch));
}

struct KeyMapping {
    int key;
    int vk;
    LPARAM modifiers;
};

const KeyMapping kKeys[] = {
    {KEY_UP, VK_UP, 0},
    {KEY_DOWN, VK_DOWN, 0},
    {KEY_LEFT, VK_LEFT, 0},
    {KEY_RIGHT, VK_RIGHT, 0},
    {KEY_SR, VK_UP, kKeyShift},
    {KEY_SF, VK_DOWN, kKeyShift},
    {KEY_SLEFT, VK_LEFT, kKeyShift},
    {KEY_SRIGHT, VK_RIGHT, kKeyShift},
    {KEY_HOME, VK_HOME, 0},
    {KEY_END, VK_END, 0},
    {KEY_SHOME, VK_HOME, kKeyShift},
    {KEY_SEND, VK_END, kKeyShift},
    {KEY_PPAGE, VK_PRIOR, 0},
    {KEY_NPAGE, VK_NEXT, 0},
    {KEY_DC, VK_DELETE, 0},
    {KEY_SDC, VK_DELETE, kKeyShift},
};

bool IsClass(HWND hwnd, const char* name) {
    WindowView v;
    return ViewWindow(hwnd, &v) && strcasecmp(v.className.c_str(), name) == 0;
}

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

bool Enabled(HWND hwnd) {
    WindowView v;
    return ViewWindow(hwnd, &v) && v.enabled;
}

std::vector<MenuItemView> Titles(HWND hwnd) {
    WindowView v;
    if (!ViewWindow(hwnd, &v) || v.menu == 0) {
        return {};
    }
    return ViewMenu(v.menu);
}

std::vector<MenuItemView> DropItems(const MenuTrack& menu) {
    std::vector<MenuItemView> titles = Titles(menu.window);
    if (menu.title < 0 || menu.title >= static_cast<int>(titles.size())) {
        return {};
    }
    return ViewMenu(titles[static_cast<size_t>(menu.title)].submenu);
}

bool Choosable(const MenuItemView& item) {
    return !item.separator && item.submenu == 0 && (item.state & (MF_GRAYED | MF_DISABLED)) == 0;
}

int FirstItem(const std::vector<MenuItemView>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].separator) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

std::vector<InputEvent> TranslateKeys(const std::vector<int>& keys) {
    std::vector<InputEvent> out;
    for (size_t i = 0; i < keys.size(); ++i) {
        int k = keys[i];
        if (k == 27) {
            if (i + 1 < keys.size() && keys[i + 1] >= 0 && keys[i + 1] < 0x80 &&
                std::isalnum(keys[i + 1])) {
                out.push_back(InputEvent{InputKind::Alt, std::tolower(keys[i + 1]), 0});
                ++i;
            } else {
                KeyAndChar(out, VK_ESCAPE, 27);
            }
            continue;
        }
        if (k == KEY_RESIZE) {
            out.push_back(InputEvent{InputKind::Resize, 0, 0});
            continue;
        }
        if (k == KEY_MOUSE) {
            out.push_back(InputEvent{InputKind::Mouse, 0, 0});
            continue;
        }
        if (k >= KEY_F(1) && k <= KEY_F(12)) {
            out.push_back(Key(VK_F1 + (k - KEY_F(1))));
            continue;
        }
        if (k == KEY_ENTER || k == '\r' || k == '\n') {
            KeyAndChar(out, VK_RETURN, '\r');
            continue;
        }
        if (k == KEY_BACKSPACE || k == 0x7F || k == 0x08) {
            KeyAndChar(out, VK_BACK, 0x08);
            continue;
        }
        if (k == '\t') {
            KeyAndChar(out, VK_TAB, '\t');
            continue;
        }
        if (k == KEY_BTAB) {
            KeyAndChar(out, VK_TAB, '\t', kKeyShift);
            continue;
        }
        if (k == ' ') {
            KeyAndChar(out, VK_SPACE, ' ');
            continue;
        }
        const KeyMapping* mapping = std::find_if(std::begin(kKeys), std::end(kKeys),
                                                 [k](const KeyMapping& m) { return m.key == k; });
        if (mapping != std::end(kKeys)) {
            out.push_back(Key(mapping->vk, mapping->modifiers));
            continue;
        }
        if (k >= 0 && k <= 0xFF) {
            out.push_back(Char(k));
        }
    }
    return out;
}

// ---- Keys -------------------------------------------------------------------------

bool TerminalController::HandleKey(const InputEvent& event) {
    if (event.kind == InputKind::Resize || event.kind == InputKind::Mouse) {
        return false;
    }
    if (menu_.window != 0) {
        if (IsWindow(menu_.window) && Enabled(menu_.window)) {
            return MenuKey(event);
        }
        CloseMenu();
    }
    if (event.kind == InputKind::Char && swallowChar_) {
        swallowChar_ = false;
        return false;
    }
    swallowChar_ = false;
    if (event.kind == InputKind::KeyDown && event.code == VK_F10) {
        return OpenMenuBar();
    }
    if (event.kind == InputKind::Alt) {
        return AltKey(event.code);
    }
    PostKey(event);
    return false;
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
        PostMessage(target, WM_KEYDOWN, static_cast<WPARAM>(event.code), event.modifiers | 1);
    }
}

bool TerminalController::AltKey(int letter) {
    HWND active = ActiveWindow();
    std::vector<MenuItemView> titles = Titles(active);
    if (titles.empty()) {
        // A dialog: the letter presses the control it is the mnemonic of.
        if (active == 0) {
            return false;
        }
        HWND focus = GetFocus();
        HWND target = focus != 0 && TopLevelOf(focus) == active ? focus : active;
        PostMessage(target, WM_SYSCHAR, static_cast<WPARAM>(letter), 1);
        return false;
    }
    for (size_t i = 0; i < titles.size(); ++i) {
        if (MnemonicOf(titles[i].text) == letter) {
            return OpenTitle(active, static_cast<int>(i));
        }
    }
    for (const MenuItemView& title : titles) {
        for (const MenuItemView& item : ViewMenu(title.submenu)) {
            if (Choosable(item) && MnemonicOf(item.text) == letter) {
                ChooseMenuItem(active, item.id);
                return false;
            }
        }
    }
    return false;
}

bool TerminalController::OpenMenuBar() {
    HWND active = ActiveWindow();
    if (Titles(active).empty()) {
        return false;
    }
    return OpenTitle(active, 0);
}

void TerminalController::CloseMenu() {
    menu_ = MenuTrack{};
}

bool TerminalController::OpenTitle(HWND hwnd, int title) {
    std::vector<MenuItemView> titles = Titles(hwnd);
    if (titles.empty()) {
        CloseMenu();
        return true;
    }
    int n = static_cast<int>(titles.size());
    menu_.window = hwnd;
    menu_.title = ((title % n) + n) % n;
    menu_.dropped = true;
    menu_.item = FirstItem(DropItems(menu_));
    return true;
}

void TerminalController::MoveItem(int step) {
    std::vector<MenuItemView> items = DropItems(menu_);
    int n = static_cast<int>(items.size());
    if (n == 0) {
        return;
    }
    int index = menu_.item < 0 ? (step > 0 ? -1 : 0) : menu_.item;
    for (int tries = 0; tries < n; ++tries) {
        index = ((index + step) % n + n) % n;
        if (!items[static_cast<size_t>(index)].separator) {
            menu_.item = index;
            return;
        }
    }
}

bool TerminalController::ChooseItem(int index) {
    std::vector<MenuItemView> items = DropItems(menu_);
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return false;
    }
    const MenuItemView& item = items[static_cast<size_t>(index)];
    if (!Choosable(item)) {
        menu_.item = item.separator ? menu_.item : index;
        return true;
    }
    HWND hwnd = menu_.window;
    CloseMenu();
    ChooseMenuItem(hwnd, item.id);
    return true;
}

bool TerminalController::MenuKey(const InputEvent& event) {
    if (event.kind == InputKind::Char) {
        if (swallowChar_) {
            swallowChar_ = false;
            return false;
        }
        int letter = event.code < 0x80 ? std::tolower(event.code) : event.code;
        std::vector<MenuItemView> items = DropItems(menu_);
        for (size_t i = 0; i < items.size(); ++i) {
            if (!items[i].separator && MnemonicOf(items[i].text) == letter) {
                return ChooseItem(static_cast<int>(i));
            }
        }
        return false;
    }
    if (event.kind == InputKind::Alt) {
        std::vector<MenuItemView> titles = Titles(menu_.window);
        for (size_t i = 0; i < titles.size(); ++i) {
            if (MnemonicOf(titles[i].text) == event.code) {
                return OpenTitle(menu_.window, static_cast<int>(i));
            }
        }
        CloseMenu();
        AltKey(event.code);
        return true;
    }
    swallowChar_ = true;
    switch (event.code) {
        case VK_ESCAPE:
        case VK_F10:
            CloseMenu();
            return true;
        case VK_LEFT:
            return OpenTitle(menu_.window, menu_.title - 1);
        case VK_RIGHT:
            return OpenTitle(menu_.window, menu_.title + 1);
        case VK_UP:
        case VK_DOWN:
            if (!menu_.dropped) {
                return OpenTitle(menu_.window, menu_.title);
            }
            MoveItem(event.code == VK_UP ? -1 : 1);
            return true;
        case VK_HOME:
            menu_.item = -1;
            MoveItem(1);
            return true;
        case VK_END:
            menu_.item = 0;
            MoveItem(-1);
            return true;
        case VK_RETURN:
        case VK_SPACE:
            if (!menu_.dropped) {
                return OpenTitle(menu_.window, menu_.title);
            }
            return ChooseItem(menu_.item);
        default:
            return false;
    }
}

// ---- Mouse ------------------------------------------------------------------------

bool TerminalController::MenuMouse(const HitRegion* hit, const MouseInput& mouse) {
    if (hit != nullptr && hit->kind == HitKind::MenuTitle) {
        if (mouse.action != MouseAction::Press) {
            return false;
        }
        if (hit->hwnd == menu_.window && hit->index == menu_.title) {
            CloseMenu();
            return true;
        }
        return OpenTitle(hit->hwnd, hit->index);
    }
    if (hit != nullptr && hit->kind == HitKind::MenuItem) {
        if (hit->index < 0) {
            return false;  // the drop-down's frame
        }
        if (mouse.action == MouseAction::Press) {
            menu_.item = hit->index;
            return true;
        }
        return ChooseItem(hit->index);
    }
    if (mouse.action == MouseAction::Press) {
        CloseMenu();
        return true;
    }
    return false;
}

void TerminalController::StartDrag(const HitRegion& hit, const MouseInput& mouse) {
    drag_ = DragState{};
    drag_.hwnd = hit.hwnd;
    drag_.row = mouse.row;
    drag_.col = mouse.col;
    GetWindowRect(hit.hwnd, &drag_.rect);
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
    int dx = (mouse.col - drag_.col) * 8;
    int dy = (mouse.row - drag_.row) * 16;
    const RECT& r = drag_.rect;
    switch (drag_.kind) {
        case DragKind::Move:
            SetWindowPos(drag_.hwnd, 0, static_cast<int16_t>(r.left + dx),
                         static_cast<int16_t>(r.top + dy), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            break;
        case DragKind::Size: {
            // Never smaller than the caption's buttons and one line of text.
            int width = std::max(r.right - r.left + dx, 20 * 8);
            int height = std::max(r.bottom - r.top + dy, 4 * 16);
            SetWindowPos(drag_.hwnd, 0, 0, 0, static_cast<int16_t>(width),
                         static_cast<int16_t>(height), SWP_NOMOVE | SWP_NOZORDER);
            break;
        }
        case DragKind::Edit: {
            RECT client{};
            WindowView v;
            if (ViewWindow(drag_.hwnd, &v)) {
                client = v.clientRect;
            }
            int x = mouse.col * 8 - client.left;
            int y = mouse.row * 16 - client.top;
            UINT msg = mouse.action == MouseAction::Release ? WM_LBUTTONUP : WM_MOUSEMOVE;
            PostMessage(drag_.hwnd, msg, MK_LBUTTON, MAKELPARAM(x, y));
            break;
        }
        case DragKind::None:
            break;
    }
    if (mouse.action == MouseAction::Release) {
        drag_ = DragState{};
    }
}

bool TerminalController::HandleMouse(const MouseInput& mouse) {
    if (drag_.kind != DragKind::None &&
        (mouse.action == MouseAction::Move || mouse.action == MouseAction::Release)) {
        Drag(mouse);
        return false;
    }
    const HitRegion* hit = HitTest(layout_, mouse.row, mouse.col);
    if (menu_.window != 0 &&
        (mouse.action == MouseAction::Press || mouse.action == MouseAction::Release)) {
        return MenuMouse(hit, mouse);
    }
    if (hit == nullptr) {
        return false;
    }
    HitRegion region = *hit;  // the layout may be replaced by what follows
    if (!Enabled(TopLevelOf(region.hwnd))) {
        return false;
    }
    if (mouse.action == MouseAction::WheelUp || mouse.action == MouseAction::WheelDown) {
        if (region.kind == HitKind::Control && IsClass(region.hwnd, "EDIT")) {
            EditScroll(region.hwnd, mouse.action == MouseAction::WheelUp ? -3 : 3, 0);
        }
        return false;
    }
    if (mouse.action != MouseAction::Press) {
        return false;
    }
    switch (region.kind) {
        case HitKind::CloseButton:
            PostMessage(region.hwnd, WM_CLOSE, 0, 0);
            return false;
        case HitKind::MaximizeButton:
            ShowWindow(region.hwnd, IsZoomed(region.hwnd) ? SW_RESTORE : SW_SHOWMAXIMIZED);
            return false;
        case HitKind::MinimizeButton:
            ShowWindow(region.hwnd, SW_MINIMIZE);
            return false;
        case HitKind::Minimized:
            ShowWindow(region.hwnd, SW_RESTORE);
            return false;
        case HitKind::Caption:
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
                WindowView v;
                ViewWindow(region.hwnd, &v);
                int x = mouse.col * 8 - v.clientRect.left;
                int y = mouse.row * 16 - v.clientRect.top;
                PostMessage(region.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                StartDrag(region, mouse);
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
