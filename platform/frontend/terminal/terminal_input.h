// The terminal's input applied to the window system: key and mouse events
// (see key_decoder.h) become messages, menu actions and window moves.
//
// Everything that changes a window (typing, a command, a move, a size, a
// minimise) is posted as a message, so it runs in the message loop between
// the program's steps, never inside the wait that read the input. Only the
// front-end's own picture (which menu is open, a keyboard move in progress)
// changes at once.
//
// Keys:
// - printable and control characters become WM_CHAR to the focus window;
//   arrows, Home, End, PgUp, PgDn, Insert, Delete and the F-keys WM_KEYDOWN
//   with their VK_ codes and the Shift/Ctrl held; Enter, Tab, Backspace,
//   Escape and Space both (a key down and its character);
// - F10 opens the active window's menu bar, Alt+letter the menu-bar menu
//   with that mnemonic (and nothing else), Alt+Space the window's system
//   menu (Restore, Move, Size, Minimize, Maximize, Close); on a minimised
//   window F10 and Alt+letter open the system menu too and Enter restores it;
// - in the system menu's Move and Size the arrows move the window (or its
//   bottom-right corner) a cell at a time, Enter keeps it, Esc puts it back;
// - Alt+F4 closes the active window;
// - Ctrl+Insert copies the focus edit control's selection; Ctrl+C copies it
//   too when there is one and otherwise asks the program to close (as an
//   interrupt does);
// - in a dialog Alt+letter presses the control with that mnemonic.
//
// Mouse: clicks on menus, items, buttons, the caption's buttons, the
// system-menu box at the caption's left; drags on the caption move the
// window and on the bottom-right corner size it, as the pointer goes; a
// press and drag in an edit control selects (Shift extends); the wheel
// scrolls it.
#pragma once

#include <string>
#include <vector>

#include "platform/api/win_types.h"
#include "platform/frontend/terminal/key_decoder.h"
#include "platform/frontend/terminal/terminal_render.h"

namespace platform {

class TerminalController {
public:
    const MenuTrack& Menu() const { return menu_; }
    void SetLayout(const ScreenLayout& layout) { layout_ = layout; }
    const ScreenLayout& Layout() const { return layout_; }

    // Each returns true when the picture changed without the window system
    // knowing (a menu opened or moved): the caller redraws.
    bool Handle(const InputEvent& event);
    bool HandleKey(const InputEvent& event);
    bool HandleMouse(const MouseInput& mouse);

    // Opens the active window's menu bar with its first drop-down (F10).
    bool OpenMenuBar();
    // Opens the system menu of `hwnd` (Alt+Space).
    bool OpenSystemMenu(HWND hwnd);
    void CloseMenu();

    // The window being moved or sized from the keyboard, 0 when none.
    HWND Tracking() const { return track_.hwnd; }

    // Text the user copied since the last call (for the terminal's
    // clipboard); empty when none.
    std::string TakeCopied();
    // True once after Ctrl+C with nothing selected: the program is asked to
    // close as an interrupt asks it.
    bool TakeInterrupt();

private:
    bool MenuKey(const InputEvent& event);
    bool TrackKey(const InputEvent& event);
    bool AltKey(int letter);
    bool CopyKey(const InputEvent& event);
    void PostKey(const InputEvent& event);
    bool OpenTitle(HWND hwnd, int title);
    std::vector<MenuItemView> DropItems() const;
    void MoveItem(int step);
    bool ChooseItem(int index);
    void SystemCommand(HWND hwnd, UINT command);
    bool MenuMouse(const HitRegion* hit, const MouseInput& mouse);
    void StartDrag(const HitRegion& hit, const MouseInput& mouse);
    void Drag(const MouseInput& mouse);
    void PlaceTracked(const RECT& r);

    enum class DragKind { None, Move, Size, Edit };
    struct DragState {
        DragKind kind = DragKind::None;
        HWND hwnd = 0;
        int row = 0, col = 0;  // where the drag started
        RECT rect{};           // the window's rectangle on screen then
    };
    struct TrackState {
        HWND hwnd = 0;
        bool size = false;
        RECT start{};  // where it was: Esc returns there
        RECT now{};
    };

    MenuTrack menu_;
    ScreenLayout layout_;
    DragState drag_;
    TrackState track_;
    std::string copied_;
    bool interrupt_ = false;
    // A key down used up by the menu also uses up the character after it.
    bool swallowChar_ = false;
};

}  // namespace platform
