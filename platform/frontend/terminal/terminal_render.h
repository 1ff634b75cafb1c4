// Draws the window system into a cell grid, one character cell for
// kCellWidth x kCellHeight pixels, and records where each part that reacts to the mouse was drawn.
//
// What is drawn, in creation order so later windows (dialogs) lie on top:
// every top-level window on screen as a frame at its rectangle, its title
// centred in the caption row (the active window's caption highlighted), the
// caption's buttons at its right end ("[_]" minimise, "[^]" maximise or
// "[v]" restore, "[x]" close), the menu bar row with the top-level menu
// texts, and its children: the edit control's visible text with its
// selection and caret, group boxes as frames with their text, push buttons
// as "[ Ok ]" (the default one bold), radio buttons as "(*) Com1" /
// "( ) Com2", static texts; the focus reversed. A minimised window is its
// caption strip. Last the open drop-down menu: grayed items dim, checked ones
// with a check mark, separators as lines, the highlighted item reversed.
#pragma once

#include <string>
#include <vector>

#include "platform/api/win_types.h"
#include "platform/frontend/terminal/cell_grid.h"
#include "platform/winsys/winsys_for_frontends.h"

namespace platform {

// The menu the keyboard or the mouse has opened. `window` 0: none.
struct MenuTrack {
    HWND window = 0;
    int title = -1;        // index of the top-level item shown selected
    bool dropped = false;  // its drop-down is open
    int item = -1;         // highlighted item of the drop-down, -1 none
    bool system = false;   // the window's system menu rather than its menu bar
};

// The system menu of a window: Restore, Move, Size, Minimize, Maximize, a
// separator and Close, each with its SC_ command as id and grayed where it
// does not apply (Restore on a normal window, Size without a sizing frame,
// Move and Size unless normal ...).
std::vector<MenuItemView> SystemMenuItems(HWND hwnd);

enum class HitKind {
    Window,  // anywhere on a window: absorbs the click
    Caption,
    MinimizeButton,
    MaximizeButton,
    CloseButton,
    SystemMenuBox,  // the box at the caption's left end
    SizeCorner,
    Minimized,     // the caption strip of a minimised window
    MenuTitle,     // index: the top-level item
    MenuItem,      // index: the drop-down item (-1 for the frame), id: its command
    Control,       // hwnd: the child window
    PromptButton,  // index: the button of a prompt box
};

struct HitRegion {
    CellRect rect;
    HitKind kind = HitKind::Window;
    HWND hwnd = 0;
    int index = -1;
    UINT id = 0;
};

struct ScreenLayout {
    std::vector<HitRegion> regions;  // in drawing order: later ones lie on top
};

// What the terminal can show, for the choices the drawing makes: with
// colours the parts get their colour roles; without dim a grayed menu item is
// shown in brackets ("[Send]") so it still differs from an enabled one.
struct RenderLook {
    bool colour = false;
    bool dim = true;
};
void SetLook(const RenderLook& look);

// The cells a pixel rectangle covers (a partly covered cell counts).
CellRect PixelsToCells(const RECT& r);

// The top-level window keys go to: the last one on screen that is enabled
// (a running dialog), 0 when there is none. Where the desktop has its own
// focus (the desktop front-end) the window it focused is preferred while it
// is on screen and enabled; 0 prefers none.
HWND ActiveWindow();
void PreferActiveWindow(HWND hwnd);

// Clears the grid and draws the whole screen; `layout` gets every region.
// With `only` set, just that top-level window and its open drop-down are
// drawn (a desktop window shows one window of the screen).
void RenderScreen(CellGrid& grid, const MenuTrack& menu, ScreenLayout* layout, HWND only = 0);

// The region drawn last at a cell, or nullptr.
const HitRegion* HitTest(const ScreenLayout& layout, int row, int col);

// A modal prompt drawn over the screen: a framed box centred on the grid
// with a caption, lines of text, optionally a one-line input field and a row
// of buttons. The selected button (or the input field when `selected` is -1)
// is reversed.
struct PromptView {
    std::string caption;
    std::string icon;  // a one-character picture ("!", "?", "i", "X"), or empty
    std::vector<std::string> lines;
    bool hasInput = false;
    std::string input;
    size_t inputCaret = 0;
    bool inputSelected = false;  // the whole input is selected (shown reversed)
    std::vector<std::string> buttons;
    int selected = 0;
};

// Draws the prompt on top of what the grid holds; adds a PromptButton
// region per button to `layout` (may be nullptr). An icon stands as "(!)"
// left of the lines.
void DrawPrompt(CellGrid& grid, const PromptView& prompt, ScreenLayout* layout);

// The icon a message box type asks for (MB_ICONHAND "X", MB_ICONQUESTION
// "?", MB_ICONEXCLAMATION "!", MB_ICONASTERISK "i"), empty for none.
std::string MessageBoxIcon(UINT type);

}  // namespace platform
