// For the front-ends (console, terminal): what they read to draw the window
// system, and the calls they make to turn the user's input into messages.
//
// Geometry: pixels. A top-level window with a caption has a frame: a border
// of kFrameBorder pixels left, right and bottom, a caption of kCaptionHeight
// pixels on top and, when it has a menu, a menu bar of kMenuBarHeight pixels
// below the caption. Its client area is the rest, never negative. A child
// window's client area is its whole rectangle. Text is laid out with the
// current front-end's metrics for its font (FrontEnd::MeasureFont and
// TextWidth); a terminal answers one kCellWidth x kCellHeight cell per
// character, and its dialogs fall on whole cells (dialog_layout.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/resource_api.h"
#include "platform/api/win_types.h"
#include "platform/frontend/frontend.h"
#include "platform/winsys/edit_text.h"

namespace platform {

// The frame is one cell wide, the caption and the menu bar one cell high.
constexpr int16_t kFrameBorder = kCellWidth;
constexpr int16_t kCaptionHeight = kCellHeight;
constexpr int16_t kMenuBarHeight = kCellHeight;

enum class ShowState { Normal, Minimized, Maximized };

struct WindowView {
    HWND hwnd = 0;
    HWND parent = 0;  // 0 for a top-level window
    HWND owner = 0;   // a dialog's owner
    std::string className;
    std::string text;  // title or control text
    DWORD style = 0;
    int16_t id = 0;         // a child's control identifier
    RECT windowRect{};      // the current outer rectangle, screen coordinates
    RECT clientRect{};      // the client area, screen coordinates
    bool visible = false;   // its own visibility flag
    bool onScreen = false;  // visible and every ancestor visible
    bool enabled = true;    // false while a modal dialog it owns runs
    bool focused = false;
    ShowState state = ShowState::Normal;
    HMENU menu = 0;
    HICON icon = 0;  // the class icon
    bool isDialog = false;
    WORD checkState = 0;  // buttons: BM_GETCHECK
};

// Fills *view for a live window; false (view untouched) otherwise.
bool ViewWindow(HWND hwnd, WindowView* view);
// Every live window in creation order, and the children of one window.
std::vector<HWND> AllWindows();
std::vector<HWND> ChildWindows(HWND parent);

// The screen as the current front-end reports it.
RECT ScreenRect();

// ---- Menus --------------------------------------------------------------------
struct MenuItemView {
    std::string text;  // with '&' marking the mnemonic; empty for a separator
    UINT id = 0;       // command identifier; 0 for popups and separators
    UINT state = 0;    // MF_CHECKED, MF_GRAYED, MF_DISABLED bits
    bool separator = false;
    HMENU submenu = 0;  // nonzero for a popup
};

// The items of a menu (top level or a submenu), in order; empty for an
// unknown handle.
std::vector<MenuItemView> ViewMenu(HMENU menu);
// The user chose the item `id` of hwnd's menu: posts WM_COMMAND(id, 0) to
// hwnd and returns true when the item exists and is enabled and the window
// is enabled; otherwise nothing happens and it returns false.
bool ChooseMenuItem(HWND hwnd, UINT id);

// ---- Controls -------------------------------------------------------------------
// A click on a button (or a space bar press on it): a push button notifies
// its parent with WM_COMMAND(id, MAKELPARAM(button, BN_CLICKED)); an
// automatic radio button is checked, the others of its group unchecked, and
// then notifies. Group boxes, static controls and disabled buttons ignore
// it. Returns true when the click did something.
bool ClickControl(HWND control);

// The low bits of a button's or a static control's style: which kind it is
// (BS_GROUPBOX, SS_ICON, ...).
constexpr DWORD kControlTypeMask = 0x0F;

// Keyboard: front-ends post WM_KEYDOWN (wParam a VK_ code) and WM_CHAR to the
// focus window. The modifier keys held travel in lParam of WM_KEYDOWN.
constexpr LPARAM kKeyShift = 0x02000000;
constexpr LPARAM kKeyControl = 0x04000000;
constexpr LPARAM kKeyAlt = 0x20000000;

// ---- Window placement by the user ------------------------------------------------
// What the user does to a window with the mouse or the keyboard reaches it
// as messages, so it happens in the message loop between the program's
// steps and never inside a wait. DefWindowProc carries them out:
// - WM_SYSCOMMAND with SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE (ShowWindow) or
//   SC_CLOSE (WM_CLOSE is sent);
// - kMsgPlaceWindow: wParam SWP_NOSIZE moves the window to
//   lParam = MAKELPARAM(x, y); SWP_NOMOVE sizes it to MAKELPARAM(width,
//   height) (screen pixels, the normal rectangle);
// - kMsgScreenChanged: the screen changed size; the window is fitted to it
//   again and hears WM_SIZE.
constexpr UINT kMsgPlaceWindow = 0x03F0;
constexpr UINT kMsgScreenChanged = 0x03F1;
// Posts kMsgScreenChanged to every top-level window.
void PostScreenChanged();

// The picture of an icon loaded with LoadIcon from a program's resources;
// nullptr for the built-in icons and unknown handles.
const IconTemplate* IconResource(HICON icon);

// The mnemonic letter of a control or menu text, in lower case, or 0
// ("E&xit" -> 'x'; "&&" is a plain '&').
char MnemonicOf(std::string_view text);

// ---- Edit controls ---------------------------------------------------------------
// What an edit control shows: its text, the selection and the scroll position.
// The default capacity of a multi-line edit control, as on the original
// platform.
constexpr size_t kEditDefaultCapacity = 30000;
// The most text a control holds at all: positions are 16-bit.
constexpr size_t kEditMaxCapacity = 65535;
// Tabs stand at every kEditTabColumns average characters of the font.
constexpr size_t kEditTabColumns = 8;

struct EditView {
    EditText text;
    size_t anchor = 0;                // where the selection started
    size_t caret = 0;                 // the active end of the selection
    size_t selStart = 0, selEnd = 0;  // min and max of anchor and caret
    size_t firstLine = 0;             // first line shown
    // Horizontal scrolling: every line is shown from this many bytes after
    // its start (in characters, not pixels, so a proportional font scrolls
    // by whole characters). Tab stops stay every kEditTabColumns average
    // characters from the line's start.
    size_t firstColumn = 0;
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

// ---- List boxes and drop-down lists ------------------------------------------------
// "LISTBOX": a column of items, one a row of the system font, at most one of
// them selected. "COMBOBOX" (a drop-down list): the selected item in one
// row; dropped, its items in the rows below, the window grown to hold them
// (drawn over the controls it covers). Both take WM_LBUTTONDOWN (client
// pixels), WM_LBUTTONDBLCLK, the keys and, the list box, the wheel
// (WM_VSCROLL with SB_LINEUP / SB_LINEDOWN). A list box may hold a great
// many items; its view holds only those shown.
struct ListBoxView {
    size_t count = 0;                // items in all
    size_t top = 0;                  // the first item shown
    int selected = -1;               // -1 for none
    std::vector<std::string> shown;  // the items from `top` on that fit the control
};
// Fills *view for a list box; false (view untouched) for any other window.
bool ViewListBox(HWND list, ListBoxView* view);

struct ComboBoxView {
    std::vector<std::string> items;
    int selected = -1;  // -1 for none
    bool dropped = false;
    int hot = -1;  // while dropped: the item the keys or the mouse are on
};
bool ViewComboBox(HWND combo, ComboBoxView* view);

// ---- Fonts ---------------------------------------------------------------------
// Copies the LOGFONT of a live font into *out; false (out untouched) for an
// unknown handle.
bool GetFontLogFont(HFONT font, LOGFONT* out);

// The help viewer's window is a top-level window of class kHelpWindowClass
// whose client area is one child of class kHelpTextClass. That child takes
// the keys (WM_KEYDOWN, WM_CHAR), clicks (WM_LBUTTONDOWN, client pixels)
// and the wheel (WM_VSCROLL with SB_LINEUP / SB_LINEDOWN); front-ends draw
// it from ViewHelpText in the system font (rows of its line height, each
// row's text from the control's left edge, spans measured in that font).
constexpr const char* kHelpWindowClass = "WinHelp";
constexpr const char* kHelpTextClass = "WinHelpText";

enum class HelpRowStyle {
    Text,     // a line of the topic or the search list
    Heading,  // the topic's title, the search field
    Buttons,  // the row of the viewer's buttons
};

// A part of a row that reacts: a link, a search entry or a button.
struct HelpSpanView {
    size_t column = 0;
    size_t length = 0;
    bool selected = false;  // the picked link, the chosen entry
    bool link = false;      // drawn as a link (underlined)
};

struct HelpRowView {
    std::string text;
    HelpRowStyle style = HelpRowStyle::Text;
    std::vector<HelpSpanView> spans;
};

struct HelpTextView {
    std::vector<HelpRowView> rows;  // as many as fit the control, top first
    int cursorRow = -1;             // the caret (the search field), -1 none
    int cursorColumn = 0;
};

// What a help text control shows now; false (view untouched) for a window
// that is not one.
bool ViewHelpText(HWND control, HelpTextView* view);

}  // namespace platform
