// SDL's key and text events as the controller's input events.
#include "platform/frontend/desktop/desktop_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/winsys/winsys_for_frontends.h"

namespace {

using platform::InputEvent;
using platform::InputKind;

// The modifiers default to none, so a table row names them only where Shift or Ctrl must reach the
// controller.
InputEvent Ev(InputKind kind, int code, LPARAM modifiers = 0) {
    InputEvent e;
    e.kind = kind;
    e.code = code;
    e.modifiers = modifiers;
    return e;
}

// Only the key symbol and the modifiers are filled in; the scancode, the window and the repeat
// count stay zero, so the cases rest on those two fields alone.
SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// The text is UTF-8 held in a fixed array inside the event, so a longer string is cut to fit and
// still ends in a zero.
SDL_Event Text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

// Failed cases print their events as numbers: the kind, the code and the modifiers, so an Alt+F
// shows 102 as its code. No events give an empty string.
std::string Describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        out += "(" + std::to_string(static_cast<int>(e.kind)) + "," + std::to_string(e.code) + "," +
               std::to_string(e.modifiers) + ")";
    }
    return out;
}

// A row may hold several SDL events, since what a text event yields can depend on the key before
// it. The two bytes C3 A9 decode to 0xE9, which still fits one byte; the three bytes E2 82 AC do
// not, and give a single '?'. Ctrl+C gives 3, the low five bits of 'c' (0x63).
TEST(DesktopKeysTest, KeysAndTextBecomeTheTerminalsEvents) {
    const LPARAM shift = platform::kKeyShift, ctrl = platform::kKeyControl;
    struct Case {
        const char* name;
        std::vector<SDL_Event> in;
        std::vector<InputEvent> out;
    } cases[] = {
        {"typed text", {KeyDown(SDLK_a, 0), Text("a")}, {Ev(InputKind::Char, 'a')}},
        {"Latin-1 text as its byte", {Text("\xC3\xA9")}, {Ev(InputKind::Char, 0xE9)}},
        {"beyond Latin-1", {Text("\xE2\x82\xAC")}, {Ev(InputKind::Char, '?')}},
        {"Enter",
         {KeyDown(SDLK_RETURN, 0)},
         {Ev(InputKind::KeyDown, VK_RETURN), Ev(InputKind::Char, '\r')}},
        {"Shift+Tab",
         {KeyDown(SDLK_TAB, KMOD_LSHIFT)},
         {Ev(InputKind::KeyDown, VK_TAB, shift), Ev(InputKind::Char, '\t')}},
        {"Escape",
         {KeyDown(SDLK_ESCAPE, 0)},
         {Ev(InputKind::KeyDown, VK_ESCAPE), Ev(InputKind::Char, 0x1B)}},
        {"Shift+Down", {KeyDown(SDLK_DOWN, KMOD_RSHIFT)}, {Ev(InputKind::KeyDown, VK_DOWN, shift)}},
        {"F10", {KeyDown(SDLK_F10, 0)}, {Ev(InputKind::KeyDown, VK_F10)}},
        {"Ctrl+Insert",
         {KeyDown(SDLK_INSERT, KMOD_LCTRL)},
         {Ev(InputKind::KeyDown, VK_INSERT, ctrl)}},
        {"Ctrl+C", {KeyDown(SDLK_c, KMOD_LCTRL)}, {Ev(InputKind::Char, 3)}},
        {"Alt+F, its text dropped",
         {KeyDown(SDLK_f, KMOD_LALT), Text("f")},
         {Ev(InputKind::Alt, 'f')}},
        {"text after Alt+F is kept",
         {KeyDown(SDLK_f, KMOD_LALT), KeyDown(SDLK_x, 0), Text("x")},
         {Ev(InputKind::Alt, 'f'), Ev(InputKind::Char, 'x')}},
        {"Space",
         {KeyDown(SDLK_SPACE, 0), Text(" ")},
         {Ev(InputKind::KeyDown, VK_SPACE), Ev(InputKind::Char, ' ')}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh translator, because an Alt key leaves it waiting to drop a text
        // event and that must not carry over into the next row.
        platform::DesktopKeys keys;
        std::vector<InputEvent> got;
        for (const SDL_Event& e : c.in) {
            // Results are gathered over the calls: the Alt+F, then x case expects the events of
            // separate calls in one list, so a call must add to the list and not replace it.
            keys.Translate(e, &got);
        }
        EXPECT_EQ(got, c.out) << c.name << ": got " << Describe(got);
    }
}

}  // namespace
