// Terminal input bytes to key and mouse events.
#include "platform/frontend/terminal/key_decoder.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

constexpr char kEsc = 0x1B;

InputEvent Key(int vk, LPARAM modifiers = 0) {
    return KeyEvent(vk, modifiers);
}

InputEvent Char(int ch) {
    return CharEvent(ch);
}

// A printable byte typed with Alt (ESC and the byte): letters in lower case.
InputEvent Alt(unsigned char ch) {
    InputEvent e;
    e.kind = InputKind::Alt;
    e.code = std::tolower(ch);
    return e;
}

// Enter, Tab, Backspace, Escape and Space are a key down and a character,
// as the original platform's translation gives.
void KeyAndChar(std::vector<InputEvent>* out, int vk, int ch, LPARAM modifiers = 0) {
    out->push_back(Key(vk, modifiers));
    out->push_back(Char(ch));
}

void PlainByte(unsigned char b, std::vector<InputEvent>* out) {
    switch (b) {
        case '\r':
        case '\n':
            KeyAndChar(out, VK_RETURN, '\r');
            return;
        case '\t':
            KeyAndChar(out, VK_TAB, '\t');
            return;
        case 0x7F:
        case 0x08:
            KeyAndChar(out, VK_BACK, 0x08);
            return;
        case ' ':
            KeyAndChar(out, VK_SPACE, ' ');
            return;
        case kEsc:
            KeyAndChar(out, VK_ESCAPE, 0x1B);
            return;
        default:
            out->push_back(Char(b));
            return;
    }
}

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl).
LPARAM Modifiers(int param) {
    if (param < 2) {
        return 0;
    }
    int bits = param - 1;
    LPARAM m = 0;
    if (bits & 1) {
        m |= kKeyShift;
    }
    if (bits & 2) {
        m |= kKeyAlt;
    }
    if (bits & 4) {
        m |= kKeyControl;
    }
    return m;
}

// The final byte of a CSI or SS3 sequence without a number: arrows, Home,
// End, F1 to F4, back-tab.
int LetterKey(char final) {
    switch (final) {
        case 'A':
            return VK_UP;
        case 'B':
            return VK_DOWN;
        case 'C':
            return VK_RIGHT;
        case 'D':
            return VK_LEFT;
        case 'H':
            return VK_HOME;
        case 'F':
            return VK_END;
        case 'P':
            return VK_F1;
        case 'Q':
            return VK_F1 + 1;
        case 'R':
            return VK_F1 + 2;
        case 'S':
            return VK_F1 + 3;
        default:
            return 0;
    }
}

// ESC [ n ~ : the editing keypad and the function keys.
int TildeKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return VK_HOME;
        case 2:
            return VK_INSERT;
        case 3:
            return VK_DELETE;
        case 4:
        case 8:
            return VK_END;
        case 5:
            return VK_PRIOR;
        case 6:
            return VK_NEXT;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return VK_F1 + (n - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return VK_F1 + 5 + (n - 17);
        case 23:
        case 24:
            return VK_F1 + 10 + (n - 23);
        default:
            return 0;
    }
}

void MouseEvent(int b, int x, int y, bool release, std::vector<InputEvent>* out) {
    InputEvent e;
    e.kind = InputKind::Mouse;
    MouseInput& m = e.mouse;
    m.col = x - 1;
    m.row = y - 1;
    if (b & 4) {
        m.modifiers |= kKeyShift;
    }
    if (b & 8) {
        m.modifiers |= kKeyAlt;
    }
    if (b & 16) {
        m.modifiers |= kKeyControl;
    }
    int button = b & 3;
    if (b & 64) {
        if (release) {
            return;  // wheels have no release worth telling
        }
        m.action = button == 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
        if (button > 1) {
            return;  // sideways wheels
        }
    } else if (b & 32) {
        m.action = MouseAction::Move;
        m.button = button;
    } else if (release || button == 3) {
        // SGR says which button went up; X10 reports every release as 3.
        m.action = MouseAction::Release;
        m.button = button == 3 ? 0 : button;
    } else {
        m.action = MouseAction::Press;
        m.button = button;
    }
    out->push_back(e);
}

enum class Parse { Done, NeedMore };

// Parses one CSI sequence starting at s[0] == ESC, s[1] == '['. *used gets
// the bytes taken.
Parse Csi(std::string_view s, size_t* used, std::vector<InputEvent>* out) {
    size_t i = 2;
    if (i >= s.size()) {
        return Parse::NeedMore;
    }
    if (s[i] == 'M') {
        // X10 mouse: three bytes follow, each value + 32.
        if (s.size() < 6) {
            return Parse::NeedMore;
        }
        int b = static_cast<unsigned char>(s[3]) - 32;
        int x = static_cast<unsigned char>(s[4]) - 32;
        int y = static_cast<unsigned char>(s[5]) - 32;
        *used = 6;
        MouseEvent(b, x, y, false, out);
        return Parse::Done;
    }
    if (s[i] == '[') {
        // The linux console's F1 to F5.
        if (i + 1 >= s.size()) {
            return Parse::NeedMore;
        }
        char c = s[i + 1];
        *used = i + 2;
        if (c >= 'A' && c <= 'E') {
            out->push_back(Key(VK_F1 + (c - 'A')));
        }
        return Parse::Done;
    }
    char prefix = 0;
    if (s[i] == '<' || s[i] == '?' || s[i] == '>' || s[i] == '=') {
        prefix = s[i++];
    }
    std::vector<int> params;
    int current = -1;
    for (; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isdigit(c)) {
            current = (current < 0 ? 0 : current) * 10 + (c - '0');
            if (current > 100000) {
                current = 100000;
            }
            continue;
        }
        if (c == ';' || c == ':') {
            params.push_back(current < 0 ? 0 : current);
            current = -1;
            continue;
        }
        if (c >= 0x20 && c <= 0x2F) {
            continue;  // intermediate bytes: none of ours use them
        }
        break;
    }
    if (i >= s.size()) {
        return Parse::NeedMore;
    }
    if (current >= 0 || !params.empty()) {
        params.push_back(current < 0 ? 0 : current);
    }
    char final = s[i];
    *used = i + 1;
    auto param = [&params](size_t k, int fallback) {
        return k < params.size() ? params[k] : fallback;
    };
    if (prefix == '<') {
        if ((final == 'M' || final == 'm') && params.size() >= 3) {
            MouseEvent(params[0], params[1], params[2], final == 'm', out);
        }
        return Parse::Done;
    }
    if (prefix != 0) {
        return Parse::Done;  // replies to queries: not keys
    }
    if (final == '~') {
        int vk = TildeKey(param(0, 0));
        if (vk != 0) {
            out->push_back(Key(vk, Modifiers(param(1, 1))));
        }
        return Parse::Done;
    }
    if (final == 'Z') {
        KeyAndChar(out, VK_TAB, '\t', kKeyShift);
        return Parse::Done;
    }
    int vk = LetterKey(final);
    if (vk != 0) {
        out->push_back(Key(vk, Modifiers(param(1, 1))));
    }
    return Parse::Done;
}

// One event (or none) from the front of s. NeedMore when s may be the start
// of a longer sequence.
Parse One(std::string_view s, size_t* used, std::vector<InputEvent>* out) {
    unsigned char b = static_cast<unsigned char>(s[0]);
    if (b != static_cast<unsigned char>(kEsc)) {
        *used = 1;
        PlainByte(b, out);
        return Parse::Done;
    }
    if (s.size() < 2) {
        return Parse::NeedMore;
    }
    char next = s[1];
    if (next == '[') {
        return Csi(s, used, out);
    }
    if (next == 'O') {
        if (s.size() < 3) {
            return Parse::NeedMore;
        }
        char final = s[2];
        if (final == 'M') {
            *used = 3;
            KeyAndChar(out, VK_RETURN, '\r');
            return Parse::Done;
        }
        int vk = LetterKey(final);
        if (vk != 0) {
            *used = 3;
            out->push_back(Key(vk));
            return Parse::Done;
        }
        // Not a sequence: Alt+O, and the byte after it on its own.
        *used = 2;
        out->push_back(Alt('O'));
        return Parse::Done;
    }
    unsigned char n = static_cast<unsigned char>(next);
    if (n >= 0x20 && n < 0x7F) {
        *used = 2;
        out->push_back(Alt(n));
        return Parse::Done;
    }
    // ESC before a control byte or another ESC: the Escape key, then that.
    *used = 1;
    PlainByte(b, out);
    return Parse::Done;
}

}  // namespace

InputEvent KeyEvent(int vk, LPARAM modifiers) {
    InputEvent e;
    e.kind = InputKind::KeyDown;
    e.code = vk;
    e.modifiers = modifiers;
    return e;
}

InputEvent CharEvent(int ch) {
    InputEvent e;
    e.kind = InputKind::Char;
    e.code = ch;
    return e;
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<InputEvent>* out) {
    held_.append(bytes.data(), bytes.size());
    size_t pos = 0;
    while (pos < held_.size()) {
        size_t used = 0;
        if (One(std::string_view(held_).substr(pos), &used, out) == Parse::NeedMore) {
            // A sequence runs on past what has come: keep it for the next
            // read, unless it has grown too long to be one.
            if (held_.size() - pos > 64) {
                used = 1;
                PlainByte(static_cast<unsigned char>(held_[pos]), out);
            } else {
                break;
            }
        }
        pos += used;
    }
    held_.erase(0, pos);
}

void KeyDecoder::Flush(std::vector<InputEvent>* out) {
    std::string rest;
    rest.swap(held_);
    if (rest.empty()) {
        return;
    }
    // What waited in vain for the rest of a sequence: ESC and the byte after
    // it are Alt+byte (or Escape alone); anything further is typed as it
    // stands.
    size_t pos = 0;
    if (rest.size() >= 2 && rest[0] == kEsc && static_cast<unsigned char>(rest[1]) >= 0x20 &&
        static_cast<unsigned char>(rest[1]) < 0x7F) {
        out->push_back(Alt(static_cast<unsigned char>(rest[1])));
        pos = 2;
    } else {
        PlainByte(static_cast<unsigned char>(rest[0]), out);
        pos = 1;
    }
    for (; pos < rest.size(); ++pos) {
        PlainByte(static_cast<unsigned char>(rest[pos]), out);
    }
}

}  // namespace platform
