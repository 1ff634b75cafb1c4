// The terminal's input turned into the window system's messages: key codes
// as ncurses reports them become key events, and key and mouse events
// become messages, menu actions and window moves.
//
// Keys: printable and control characters become WM_CHAR to the focus
// window; arrows, Home, End, PgUp, PgDn, Delete and the F-keys WM_KEYDOWN
// with their VK_ codes; Enter, Tab, Backspace, Escape and Space both (a key
// down and its character, as the original platform's translation gives).
// F10 or Alt+letter (Escape followed by the letter) opens the menu bar of the
// active window; Alt+letter with no menu title of that letter chooses the
// first enabled drop-down item with it (Alt+X is Exit). In a dialog Alt+letter
// presses the control with that mnemonic.
#pragma once

#include <vector>

#include "platform/api/win_types.h"
#include "platform/frontend/terminal/terminal_render.h"

namespace platform {

enum class InputKind {
    Char,     // code: the character
    KeyDown,  // code: a VK_ code; modifiers: kKeyShift / kKeyControl
    Alt,      // code: the letter or digit typed with Alt (lower case)
    Resize,   // the terminal changed size
    Mouse,    // the next mouse report belongs here
};

struct InputEvent {
    InputKind kind;
    int code = 0;
    LPARAM modifiers = 0;
    bool operator==(const InputEvent&) const = default;
};

// Key codes read in one go (ncurses getch results: bytes, KEY_* codes,
// KEY_RESIZE, KEY_MOUSE) to events, in order. An Escape directly followed by
// a letter or digit is that letter with Alt; an Escape followed by nothing
// or by another key is the Escape key. Unknown KEY_* codes are dropped.
std::vector<InputEvent> TranslateKeys(const std::vector<int>& keys);

enum class MouseAction { Press, Release, Move, WheelUp, WheelDown };

struct MouseInput {
    int row = 0;
    int col = 0;
    MouseAction action = MouseAction::Press;
};

// Applies input to the window system, using the layout of the picture the
// user sees (the last one drawn).
class TerminalController {
public:
    const MenuTrack& Menu() const { return menu_; }
    void SetLayout(const ScreenLayout& layout) { layout_ = layout; }
    const ScreenLayout& Layout() const { return layout_; }

    // Each returns true when the picture changed without the window system
    // knowing (the menu opened or moved): the caller redraws.
    bool HandleKey(const InputEvent& event);
    bool HandleMouse(const MouseInput& mouse);

    // Opens the active window's menu bar with its first drop-down (F10).
    bool OpenMenuBar();
    void CloseMenu();

private:
    bool MenuKey(const InputEvent& event);
    bool AltKey(int letter);
    void PostKey(const InputEvent& event);
    bool OpenTitle(HWND hwnd, int title);
    void MoveItem(int step);
    bool ChooseItem(int index);
    bool MenuMouse(const HitRegion* hit, const MouseInput& mouse);
    void StartDrag(const HitRegion& hit, const MouseInput& mouse);
    void Drag(const MouseInput& mouse);

    enum class DragKind { None, Move, Size, Edit };
    struct DragState {
        DragKind kind = DragKind::None;
        HWND hwnd = 0;
        int row = 0, col = 0;  // where the drag started
        RECT rect{};           // the window's rectangle then
    };

    MenuTrack menu_;
    ScreenLayout layout_;
    DragState drag_;
    // A key down used up by the menu also uses up the character after it.
    bool swallowChar_ = false;
};

}  // namespace platform
