// SDL's key and text events as input events.
#include "platform/frontend/desktop/desktop_input.h"

#include <SDL.h>

#include <vector>

#include "platform/winsys/winsys_for_frontends.h"

namespace platform {
namespace {

// The VK_ code of a key that is no text, 0 for others.
int VirtualKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_UP:
            return VK_UP;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_END:
            return VK_END;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        default:
            break;
    }
    // Relies on both ranges running without gaps, so F5 gives VK_F1 + 4.
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return VK_F1 + (sym - SDLK_F1);
    }
    return 0;
}

// Appends the bytes of UTF-8 text as characters.
void AppendText(const char* text, std::vector<InputEvent>* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        // The lead byte tells how many continuation bytes follow, and the mask strips its length
        // bits. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        unsigned cp = *p;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra > 0) {
            cp &= 0x3Fu >> extra;
        }
        ++p;
        // A sequence cut short ends at the first byte that is no continuation byte. The
        // terminating zero is one such, so the read cannot pass the end of the text.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) {
            cp = (cp << 6) | (*p & 0x3Fu);
        }
        // Characters are single bytes here: code points up to 0xFF keep their value, and anything
        // above, such as U+20AC, becomes one '?'.
        out->push_back(CharEvent(cp <= 0xFF ? static_cast<int>(cp) : '?'));
    }
}

}  // namespace

LPARAM ModifiersOf(unsigned sdlMods) {
    LPARAM m = 0;
    // Each KMOD_ mask covers the left and the right key; lock states such as Caps Lock are
    // dropped.
    if (sdlMods & KMOD_SHIFT) {
        m |= kKeyShift;
    }
    if (sdlMods & KMOD_CTRL) {
        m |= kKeyControl;
    }
    if (sdlMods & KMOD_ALT) {
        m |= kKeyAlt;
    }
    return m;
}

// Typed text comes from SDL_TEXTINPUT, while key presses yield only what SDL sends no text for.
// Events must be passed in arrival order, since dropText_ carries from a key press to the text
// after it.
void DesktopKeys::Translate(const SDL_Event& event, std::vector<InputEvent>* out) {
    if (event.type == SDL_TEXTINPUT) {
        if (dropText_) {
            dropText_ = false;
            return;
        }
        AppendText(event.text.text, out);
        return;
    }
    if (event.type != SDL_KEYDOWN) {
        return;
    }
    // An Alt key that brought no text must not swallow the text of the next key.
    dropText_ = false;
    SDL_Keycode sym = event.key.keysym.sym;
    LPARAM mods = ModifiersOf(event.key.keysym.mod);
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Both a key and a character go out, in that order, as no text event follows for these
            // control keys.
            out->push_back(KeyEvent(VK_RETURN, mods));
            out->push_back(CharEvent('\r'));
            return;
        case SDLK_TAB:
            out->push_back(KeyEvent(VK_TAB, mods));
            out->push_back(CharEvent('\t'));
            return;
        case SDLK_BACKSPACE:
            out->push_back(KeyEvent(VK_BACK, mods));
            out->push_back(CharEvent(0x08));
            return;
        case SDLK_ESCAPE:
            out->push_back(KeyEvent(VK_ESCAPE, mods));
            out->push_back(CharEvent(0x1B));
            return;
        default:
            break;
    }
    if (int vk = VirtualKey(sym)) {
        out->push_back(KeyEvent(vk, mods));
        return;
    }
    bool alt = (mods & kKeyAlt) != 0;
    bool ctrl = (mods & kKeyControl) != 0;
    // With Ctrl held as well, this is skipped and any text the combination produces is kept.
    if (alt && !ctrl && sym >= ' ' && sym < 0x7F) {
        InputEvent e;
        e.kind = InputKind::Alt;
        e.code = sym >= 'A' && sym <= 'Z' ? sym - 'A' + 'a' : sym;
        out->push_back(e);
        // SDL may still send the letter as text, which would type it besides the Alt event.
        dropText_ = true;
        return;
    }
    if (ctrl && !alt && sym >= 'a' && sym <= 'z') {
        // Ctrl+C gives 'c' - 'a' + 1 = 3, within the control codes 1 to 26.
        out->push_back(CharEvent(sym - 'a' + 1));
        return;
    }
    // Only the key goes out, as the blank itself arrives as text. Alt+Space without Ctrl has
    // already returned above.
    if (sym == SDLK_SPACE) {
        out->push_back(KeyEvent(VK_SPACE, mods));
    }
}

}  // namespace platform
