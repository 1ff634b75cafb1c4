// The built-in "EDIT" control: a text of bytes with a caret, a selection and
// a scroll position. Lines end in CR LF.
//
// Capacity: kEditDefaultCapacity characters unless EM_LIMITTEXT sets another
// (0 means kEditMaxCapacity). An insertion (EM_REPLACESEL, typing) that would
// make the text longer first sends WM_COMMAND(id, MAKELPARAM(edit,
// EN_MAXTEXT)) to the parent, from inside the call; the parent may change the
// control there (empty it, say). Afterwards the text is inserted if it now
// fits, otherwise nothing is inserted. WM_SETTEXT is not limited by the
// capacity, only by kEditMaxCapacity (a longer text is refused with
// EN_ERRSPACE to the parent).
//
// Each change is reported to the front-end as TextRemoved / TextInserted.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/api/win_types.h"
#include "platform/winsys/edit_text.h"

namespace platform {

// The default capacity of a multi-line edit control, as on the original
// platform.
constexpr size_t kEditDefaultCapacity = 30000;
// The most text a control holds at all: positions are 16-bit.
constexpr size_t kEditMaxCapacity = 65535;

// The size of one character cell of the control, in pixels: the number of
// lines and columns it shows follows from its client rectangle.
constexpr int16_t kEditLineHeight = 16;
constexpr int16_t kEditCharWidth = 8;

struct EditView {
    EditText text;
    size_t anchor = 0;                // where the selection started
    size_t caret = 0;                 // the active end of the selection
    size_t selStart = 0, selEnd = 0;  // min and max of anchor and caret
    size_t firstLine = 0;             // first line shown
    size_t firstColumn = 0;           // first column shown
    HFONT font = 0;
    size_t capacity = kEditDefaultCapacity;
    bool multiline = false;
    bool readOnly = false;
};

// Fills *view for an edit control; false (view untouched) for any other
// window.
bool ViewEdit(HWND edit, EditView* view);
// Scrolls the view by whole lines and columns (mouse wheel, scroll bars);
// the caret stays where it is. The first line and column stay within the text.
void EditScroll(HWND edit, long lines, long columns);

// The class procedure of "EDIT" (what subclassing gets back from
// SetWindowLong).
LRESULT EditWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace platform
