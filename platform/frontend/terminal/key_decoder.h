// The bytes a terminal sends for keys and the mouse, decoded into input
// events. The front-end reads standard input itself (ncurses only draws), so
// what is understood here is exactly what terminals send:
//
// - plain bytes: printable and 8-bit bytes are characters; CR is Enter, TAB
//   Tab, DEL and BS Backspace, other control bytes characters (Ctrl+C is 3);
// - ESC followed by a printable byte is that byte with Alt (ESC Space is
//   Alt+Space); an ESC with nothing after it within the escape delay is the
//   Escape key;
// - CSI sequences (ESC [ ...): arrows, Home, End, Insert, Delete, PgUp, PgDn,
//   F1 to F12, Shift+Tab, each with the xterm modifier parameter
//   (";2" Shift, ";3" Alt, ";5" Ctrl ...), and the linux console's
//   ESC [ [ A ... E for F1 to F5;
// - SS3 sequences (ESC O ...): arrows, Home and End in application mode,
//   F1 to F4, the keypad's Enter;
// - mouse reports in SGR form (ESC [ < b ; x ; y M or m) and in the old
//   X10 form (ESC [ M b x y), with button-event motion.
//
// Invariants: every byte fed ends up in exactly one event or is dropped as
// part of an unknown sequence; a sequence split across reads decodes as if
// it came in one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/api/win_types.h"

namespace platform {

enum class InputKind {
    Char,     // code: the character
    KeyDown,  // code: a VK_ code; modifiers: kKeyShift / kKeyControl / kKeyAlt
    Alt,      // code: the character typed with Alt (letters in lower case)
    Mouse,    // mouse: where and what
};

enum class MouseAction { Press, Release, Move, WheelUp, WheelDown };

struct MouseInput {
    int row = 0;
    int col = 0;
    MouseAction action = MouseAction::Press;
    LPARAM modifiers = 0;  // kKeyShift / kKeyControl / kKeyAlt
    int button = 0;        // 0 left, 1 middle, 2 right
    bool operator==(const MouseInput&) const = default;
};

struct InputEvent {
    InputKind kind = InputKind::Char;
    int code = 0;
    LPARAM modifiers = 0;
    MouseInput mouse{};
    bool operator==(const InputEvent&) const = default;
};

// A key down of a VK_ code with the modifiers held, and a typed character.
InputEvent KeyEvent(int vk, LPARAM modifiers = 0);
InputEvent CharEvent(int ch);

class KeyDecoder {
public:
    // Decodes `bytes` after what is held; complete events are appended to
    // *out. A sequence that may still go on (a lone ESC, ESC [ 1 ;) is held
    // for the next call.
    void Feed(std::string_view bytes, std::vector<InputEvent>* out);
    // True while bytes are held for the rest of a sequence.
    bool Pending() const { return !held_.empty(); }
    // The escape delay ran out: what is held is taken as typed (ESC alone is
    // the Escape key, ESC [ is Alt+[).
    void Flush(std::vector<InputEvent>* out);

private:
    std::string held_;
};

}  // namespace platform
