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

constexpr UINT kEnableBits = MF_GRAYED | MF_DISABLED;

struct MenuItem {
    std::string text;
    UINT id = 0;
    UINT state = 0;
    bool separator = false;
    // Nonzero for a popup. A popup keeps id 0, and FindItem searches its submenu without comparing
    // the popup's own id.
    HMENU submenu = 0;
};

struct Menus {
    // Submenus are entries of their own here, tied to their parent by handle alone, so erasing a
    // parent leaves them behind unless they are destroyed too.
    std::map<HMENU, std::vector<MenuItem>> menus;
    HMENU next = 1;
};

Menus& M() {
    static Menus menus;
    return menus;
}

HMENU NewMenu() {
    Menus& m = M();
    HMENU h = AllocateHandle(m.menus, m.next);
    if (h != 0) {
        // Indexing creates the empty entry, which makes the handle live before a nested BuildLevel
        // asks for another one.
        m.menus[h];
    }
    return h;
}

// The items of a live menu, or nullptr.
std::vector<MenuItem>* ItemsOf(HMENU menu) {
    auto& menus = M().menus;
    auto it = menus.find(menu);
    return it == menus.end() ? nullptr : &it->second;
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
    // The recursion shares `next`, so a nested call leaves it just past the submenu. With File
    // (popup), Open, Exit (MF_END), Help (MF_END), the top level reads 0, the nested call reads 1
    // and 2, and the top level resumes at 3. The loop has no other bound, so each level must have
    // an item marked MF_END.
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
        // Tested after the recursion, so a popup marked MF_END still gets its submenu before this
        // level closes.
        if (t.flags & MF_END) {
            break;
        }
    }
    return menu;
}

// Searches depth first in item order, so the first of several items sharing an id wins. The
// starting menu has depth 0 and menus down to depth 16 are searched. The pointer refers into the
// menu's vector and dies with that menu.
MenuItem* FindItem(HMENU menu, UINT id, int depth = 0) {
    std::vector<MenuItem>* items = ItemsOf(menu);
    if (!items || depth > 16) {
        return nullptr;
    }
    for (MenuItem& item : *items) {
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

// Sets the `bits` of the state of item `id` to those in `flags`, telling
// the windows showing the menu when that changes them. The bits as they
// were, or -1 when the menu has no such item.
int16_t SetItemBits(HMENU menu, UINT id, UINT bits, UINT flags) {
    MenuItem* item = FindItem(menu, id);
    if (!item) {
        return -1;
    }
    UINT previous = item->state & bits;
    // Bits outside `bits` survive. Graying a checked item through EnableMenuItem turns MF_CHECKED
    // into MF_CHECKED | MF_GRAYED and returns 0, the earlier enable bits.
    item->state = (item->state & ~bits) | (flags & bits);
    if (previous != (item->state & bits)) {
        MenuChanged(menu);
    }
    return static_cast<int16_t>(previous);
}

}  // namespace

// Handle numbering restarts at 1 as well, so a handle kept from before may later name a different
// menu.
void ResetMenus() {
    M() = Menus{};
}

void DestroyMenuTree(HMENU menu) {
    std::vector<MenuItem>* items = ItemsOf(menu);
    if (!items) {
        return;
    }
    // The submenu handles are copied out first because the erase below destroys the items that
    // hold them.
    std::vector<HMENU> submenus;
    for (const MenuItem& item : *items) {
        if (item.submenu) {
            submenus.push_back(item.submenu);
        }
    }
    M().menus.erase(menu);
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

// Builds a new tree on every call, so two loads of one template have separate check and enable
// states.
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
    return platform::detail::SetItemBits(menu, id, MF_CHECKED, flags);
}

// The result is the previous enable bits, not success: 0 means the item was enabled, and a missing
// item gives a nonzero value.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
    return platform::detail::SetItemBits(menu, id, platform::detail::kEnableBits, flags);
}

namespace platform {

// Returns copies, with submenus as handles to pass back in here. An unknown menu and one without
// items both give an empty list.
std::vector<MenuItemView> ViewMenu(HMENU menu) {
    std::vector<MenuItemView> result;
    const std::vector<detail::MenuItem>* items = detail::ItemsOf(menu);
    if (!items) {
        return result;
    }
    for (const detail::MenuItem& item : *items) {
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
    // Either bit blocks the choice, since EnableMenuItem can set MF_GRAYED without MF_DISABLED.
    if (!item || (item->state & detail::kEnableBits)) {
        return false;
    }
    // The command is queued, so true means it was posted, not that the window has handled it.
    return PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(id), 0) != 0;
}

}  // namespace platform
