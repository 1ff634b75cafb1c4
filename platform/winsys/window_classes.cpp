// Window classes: the built-in ones and those the program registers.
#include <strings.h>

#include <string>
#include <vector>

#include "platform/api/window_api.h"
#include "platform/winsys/list_controls.h"
#include "platform/winsys/winsys_internal.h"

namespace platform::detail {
namespace {

// Holds two lists of window classes, a fixed built-in one and one that RegisterClass adds to, and
// looks names up in both without regard to case. RegisterClass asks FindClass before it adds, so a
// name found in either list is refused and a program cannot replace a built-in class.
std::vector<WindowClass>& UserClasses() {
    static std::vector<WindowClass> classes;
    return classes;
}

const std::vector<WindowClass>& BuiltinClasses() {
    static const std::vector<WindowClass> classes = {
        {"EDIT", 0, &platform::detail::EditWndProc, 0, 0, 0, 0, ""},
        {"BUTTON", 0, &ButtonWndProc, 0, 0, 0, 0, ""},
        {"STATIC", 0, &StaticWndProc, 0, 0, 0, 0, ""},
        {"LISTBOX", 0, &ListBoxWndProc, 0, 0, 0, 0, ""},
        {"COMBOBOX", 0, &ComboBoxWndProc, 0, 0, 0, 0, ""},
        {kDialogClass, 0, &DialogWndProc, 0, 0, 0, 0, ""},
    };
    return classes;
}

}  // namespace

// The pointer leads into one of the vectors. For a registered class it holds only until the next
// RegisterClass, whose push_back may move the elements, or until ResetClasses.
const WindowClass* FindClass(LPCSTR name) {
    for (const WindowClass& c : BuiltinClasses()) {
        if (strcasecmp(c.name.c_str(), name) == 0) {
            return &c;
        }
    }
    for (const WindowClass& c : UserClasses()) {
        if (strcasecmp(c.name.c_str(), name) == 0) {
            return &c;
        }
    }
    return nullptr;
}

void ResetClasses() {
    UserClasses().clear();
}

}  // namespace platform::detail

using platform::detail::IsNamePointer;

BOOL RegisterClass(const WNDCLASS* wc) {
    using platform::detail::WindowClass;
    // IsNamePointer has to come before the look at the first character, because a class name may
    // be a small number instead of an address.
    if (!wc || !wc->lpfnWndProc || !IsNamePointer(wc->lpszClassName) ||
        wc->lpszClassName[0] == '\0') {
        return 0;
    }
    if (platform::detail::FindClass(wc->lpszClassName)) {
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    // A menu named by number leaves menuName empty, and CreateWindow then loads no class menu.
    if (IsNamePointer(wc->lpszMenuName)) {
        c.menuName = wc->lpszMenuName;
    }
    platform::detail::UserClasses().push_back(std::move(c));
    return 1;
}
