// The window system's own calls on list boxes, beyond their messages.
#pragma once

#include <string>
#include <vector>

#include "platform/api/win_types.h"

namespace platform::detail {

LRESULT ListBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Replaces a list box's items at once (a folder of many files), with no
// selection, shown from the first.
void SetListItems(HWND list, std::vector<std::string> items);
// An item of a list box; nullptr for an index out of range or another window.
const std::string* ListItem(HWND list, int index);
// Parts of ResetWindowSystem and of window destruction.
void ResetLists();
void ListWindowGone(HWND hwnd);

}  // namespace platform::detail
