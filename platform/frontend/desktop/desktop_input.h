// The desktop's keyboard and mouse as the terminal front-end's input events
// (key_decoder.h), so the same controller (terminal_input.h) turns them into
// messages and menu actions.
//
// - Typed text (SDL's text input) becomes one character per byte: code
//   points up to 255 as that byte, others as '?'.
// - Enter, Tab, Backspace and Escape become a key down and their character,
//   as a terminal sends them; Space a key down (its character comes as text).
// - Arrows, Home, End, Page Up/Down, Insert, Delete and F1 to F12 become key
//   downs with the Shift, Ctrl and Alt held.
// - Ctrl+letter becomes the control character (Ctrl+C is 3); Alt+letter an
//   Alt event with the letter in lower case, and the text the desktop sends
//   for the same key press is dropped.
#pragma once

#include <vector>

#include "platform/frontend/terminal/key_decoder.h"

union SDL_Event;

namespace platform {

class DesktopKeys {
public:
    // Appends the events `event` stands for (none for other kinds).
    void Translate(const SDL_Event& event, std::vector<InputEvent>* out);

private:
    bool dropText_ = false;
};

// The modifier bits of the keys held (SDL's KMOD_ bits) as kKeyShift,
// kKeyControl and kKeyAlt.
LPARAM ModifiersOf(unsigned sdlMods);

}  // namespace platform
