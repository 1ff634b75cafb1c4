// Resources as data: menus, dialog templates and the string table of a
// program, registered once as the program's instance.
#pragma once

#include "platform/api/win_types.h"

namespace platform {

// One menu item. A popup opens a submenu: its items follow it up to the item
// marked MF_END (in flags). The last top-level item carries MF_END too.
struct MenuItemTemplate {
    LPCSTR text;  // nullptr for a separator
    UINT id;      // command identifier; 0 for popups and separators
    UINT flags;   // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_END
};

struct MenuTemplate {
    LPCSTR name;
    const MenuItemTemplate* items;
};

// One control of a dialog template; positions in dialog units.
struct DialogItemTemplate {
    LPCSTR className;  // "BUTTON", "STATIC", "EDIT"
    LPCSTR text;
    int16_t id;
    int16_t x, y, cx, cy;
    DWORD style;
};

struct DialogTemplate {
    LPCSTR name;
    DWORD style;
    int16_t x, y, cx, cy;
    LPCSTR caption;
    const DialogItemTemplate* items;
    int16_t itemCount;
};

struct StringEntry {
    UINT id;
    LPCSTR text;
};

// An icon as a small picture of characters (rows of text), for front-ends.
struct IconTemplate {
    LPCSTR name;
    const LPCSTR* rows;
    int16_t rowCount;
};

struct ResourceSet {
    const MenuTemplate* menus;
    int16_t menuCount;
    const DialogTemplate* dialogs;
    int16_t dialogCount;
    const StringEntry* strings;
    int16_t stringCount;
    const IconTemplate* icons;
    int16_t iconCount;
};

// Registers a program's resources; the result is its instance handle
// (nonzero). The set is not copied and must outlive its use.
HINSTANCE RegisterInstance(const ResourceSet* resources);
const ResourceSet* InstanceResources(HINSTANCE instance);

const MenuTemplate* FindMenu(HINSTANCE instance, LPCSTR name);
const DialogTemplate* FindDialog(HINSTANCE instance, LPCSTR name);
const StringEntry* FindString(HINSTANCE instance, UINT id);
const IconTemplate* FindIcon(HINSTANCE instance, LPCSTR name);

}  // namespace platform
