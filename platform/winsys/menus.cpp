// Menus built from menu templates: a tree of items with check and enable
// states, found by command identifier in any submenu.
#include <map>
#include <string>
#include <vector>

#include "platform/api/resource_api.h"
#include "platform/api/window_api.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "platform/winsys/winsys_internal.h"

namespace platform::detail {
namespace {

constexpr UINT kStateBits = MF_CHECKED | MF_GRAYED | MF_DISABLED;
constexpr UINT kEnableBits = MF_GRAYED | MF_DISABLED;

struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT state = 0;
    bool separator = false;
    HMENU submenu = 0;
};

struct Menus {
    std::map<HMENU, std::vector<MenuItem>> menus;
    HMENU next = 1;
};

Menus& M() {
    static Menus menus;
    return menus;
}

HMENU NewMenu() {
    Menus& m = M();
    for (int tries = 0; tries < 0xFFFF; ++tries) {
        HMENU h = m.next;
        m.next = (m.next == 0xFFFF) ? 1 : static_cast<HMENU>(m.next + 1);
        if (m.menus.find(h) == m.menus.end()) {
            m.menus[h];
            return h;
        }
    }
    return 0;
}

// MF_GRAYED in a template means grayed and disabled.
UINT InitialState(UINT flags) {
    UINT state = flags & MF_CHECKED;
    if (flags & MF_GRAYED) {
        state |= MF_GRAYED | MF_DISABLED;
    }
    if (flags & MF_DISABLED) {
        state |= MF_DISABLED;
    }
    return state;
}

// Builds one level of a template starting at items[next]: items up to and
// including the one marked MF_END; a popup's submenu follows the popup item.
HMENU BuildLevel(const MenuItemTemplate* items, size_t& next) {
    HMENU menu = NewMenu();
    if (menu == 0) {
        return 0;
    }
    for (;;) {
        const MenuItemTemplate& t = items[next++];
        MenuItem item;
        item.text = t.text ? t.text : "";
        item.state = InitialState(t.flags);
        if (t.flags & MF_POPUP) {
            item.submenu = BuildLevel(items, next);
        } else if ((t.flags & MF_SEPARATOR) || !t.text) {
            item.separator = true;
            item.state = 0;
        } else {
            item.id = t.id;
        }
        M().menus[menu].push_back(item);
        if (t.flags & MF_END) {
            break;
        }
    }
    return menu;
}

MenuItem* FindItem(HMENU menu, UINT id, int depth = 0) {
    auto& menus = M().menus;
    auto it = menus.find(menu);
    if (it == menus.end() || depth > 16) {
        return nullptr;
    }
    for (MenuItem& item : it->second) {
        if (item.submenu) {
            if (MenuItem* found = FindItem(item.submenu, id, depth + 1)) {
                return found;
            }
        } else if (!item.separator && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

void ResetMenus() {
    M() = Menus{};
}

void DestroyMenuTree(HMENU menu) {
    auto& menus = M().menus;
    auto it = menus.find(menu);
    if (it == menus.end()) {
        return;
    }
    std::vector<HMENU> submenus;
    for (const MenuItem& item : it->second) {
        if (item.submenu) {
            submenus.push_back(item.submenu);
        }
    }
    menus.erase(it);
    for (HMENU sub : submenus) {
        DestroyMenuTree(sub);
    }
}

void MenuChanged(HMENU menu) {
    for (HWND h : platform::AllWindows()) {
        Window* w = FindWindowRecord(h);
        if (w && w->parent == 0 && w->menu == menu) {
            Changed(h);
        }
    }
}

}  // namespace platform::detail

HMENU GetMenu(HWND hwnd) {
    platform::detail::Window* w = platform::detail::FindWindowRecord(hwnd);
    return (w && w->parent == 0) ? w->menu : 0;
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    if (!platform::detail::IsNamePointer(name)) {
        return 0;
    }
    const platform::MenuTemplate* t = platform::FindMenu(instance, name);
    if (!t || !t->items) {
        return 0;
    }
    size_t next = 0;
    return platform::detail::BuildLevel(t->items, next);
}

int16_t CheckMenuItem(HMENU menu, UINT id, UINT flags) {
    using namespace platform::detail;
    MenuItem* item = FindItem(menu, id);
    if (!item) {
        return -1;
    }
    UINT previous = item->state & MF_CHECKED;
    item->state = (item->state & ~static_cast<UINT>(MF_CHECKED)) | (flags & MF_CHECKED);
    if (previous != (item->state & MF_CHECKED)) {
        MenuChanged(menu);
    }
    return static_cast<int16_t>(previous);
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
    using namespace platform::detail;
    MenuItem* item = FindItem(menu, id);
    if (!item) {
        return -1;
    }
    UINT previous = item->state & kEnableBits;
    item->state = (item->state & ~kEnableBits) | (flags & kEnableBits);
    if (previous != (item->state & kEnableBits)) {
        MenuChanged(menu);
    }
    return static_cast<BOOL>(previous);
}

int16_t GetMenuState(HMENU menu, UINT id, UINT /*flags*/) {
    using namespace platform::detail;
    MenuItem* item = FindItem(menu, id);
    if (!item) {
        return -1;
    }
    return static_cast<int16_t>(item->state & kStateBits);
}

void DrawMenuBar(HWND hwnd) {
    if (platform::detail::FindWindowRecord(hwnd)) {
        platform::detail::Changed(hwnd);
    }
}

namespace platform {

std::vector<MenuItemView> ViewMenu(HMENU menu) {
    std::vector<MenuItemView> result;
    auto& menus = detail::M().menus;
    auto it = menus.find(menu);
    if (it == menus.end()) {
        return result;
    }
    for (const detail::MenuItem& item : it->second) {
        MenuItemView view;
        view.text = item.text;
        view.id = item.id;
        view.state = item.state;
        view.separator = item.separator;
        view.submenu = item.submenu;
        result.push_back(view);
    }
    return result;
}

bool ChooseMenuItem(HWND hwnd, UINT id) {
    detail::Window* w = detail::FindWindowRecord(hwnd);
    if (!w || w->parent != 0 || !w->enabled || w->menu == 0) {
        return false;
    }
    detail::MenuItem* item = detail::FindItem(w->menu, id);
    if (!item || (item->state & detail::kEnableBits)) {
        return false;
    }
    return PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(id), 0) != 0;
}

}  // namespace platform
