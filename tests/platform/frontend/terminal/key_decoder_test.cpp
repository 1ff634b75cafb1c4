// What terminals send for keys and the mouse, decoded: the byte strings are
// the ones xterm, tmux, the linux console and a vt100 send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/frontend/terminal/key_decoder.h"
#include "platform/winsys/winsys_for_frontends.h"
#include "tests/platform/frontend/terminal/decode_keys.h"

namespace {

using platform::InputEvent;
using platform::InputKind;
using platform::MouseAction;

// Byte strings go into a KeyDecoder, and Describe turns the events that come out into one line of
// text to compare with the expected one. Whole strings go through DecodeKeys, which flushes at the
// end; the tests for split and unfinished sequences call Feed, Pending and Flush themselves to see
// what is held between reads. Feed adds its events to the vector it is given and keeps an
// unfinished sequence until more bytes complete it or Flush takes it as typed.
std::string Describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        // A mouse event carries its modifiers in the mouse part, the other kinds in the event
        // itself.
        LPARAM m = e.kind == InputKind::Mouse ? e.mouse.modifiers : e.modifiers;
        std::string mods = std::string(m & platform::kKeyShift ? " shift" : "") +
                           (m & platform::kKeyControl ? " ctrl" : "") +
                           (m & platform::kKeyAlt ? " alt" : "");
        // Modifiers are written for keys and the mouse only, so Shift+Tab reads "key 9 shift; char
        // 9; ".
        switch (e.kind) {
            case InputKind::Char:
                out += "char " + std::to_string(e.code);
                break;
            case InputKind::KeyDown:
                out += "key " + std::to_string(e.code) + mods;
                break;
            case InputKind::Alt:
                out += "alt " + std::to_string(e.code);
                break;
            case InputKind::Mouse: {
                // Indexed by the number of the action, so the names must stand in the order of
                // MouseAction, and a new action needs a name here.
                static const char* const kActions[] = {"press", "release", "move", "wheel-up",
                                                       "wheel-down"};
                // Row before column, both from zero. A button is named only when its number is not
                // 0, so a plain left press has none.
                out += std::string("mouse ") + kActions[static_cast<int>(e.mouse.action)] + " " +
                       std::to_string(e.mouse.row) + "," + std::to_string(e.mouse.col) +
                       (e.mouse.button ? " button " + std::to_string(e.mouse.button) : "") + mods;
                break;
            }
        }
        // Also follows the last event, so expected texts end in "; " and no events at all give an
        // empty text.
        out += "; ";
    }
    return out;
}

struct Case {
    const char* name;
    // Filled from a plain literal, which ends at its first zero byte, so a case written this way
    // cannot contain one.
    std::string bytes;
    std::string expected;
};

// Mouse reports count from one and give the column first: 48;80;24 is 32 for motion plus 16 for
// Ctrl at column 80, row 24, so "move 23,79 ctrl". The X10 form adds 32 to each value: '+' is 43,
// column 11, and '&' is 38, row 6, which makes "5,10". A key's modifier parameter is one more than
// its bits: 6 is 1 + 1 for Shift + 4 for Ctrl.
TEST(KeyDecoder, WhatTerminalsSend) {
    // Some literals are split after \x1b because a hex escape takes in every hex digit that
    // follows: an F, f or 1 written directly behind it would become part of the number.
    const Case cases[] = {
        {"printable", "aZ~", "char 97; char 90; char 126; "},
        {"8-bit byte", "\xe9", "char 233; "},
        {"Ctrl+C is a key, not a signal", "\x03", "char 3; "},
        {"Enter: CR, and LF from a pasted line", "\r\n", "key 13; char 13; key 13; char 13; "},
        {"Backspace: DEL (xterm) and BS (vt100)", "\x7f\x08", "key 8; char 8; key 8; char 8; "},
        {"Tab and Shift+Tab", "\t\x1b[Z", "key 9; char 9; key 9 shift; char 9; "},
        {"Space", " ", "key 32; char 32; "},
        {"Escape alone", "\x1b", "key 27; char 27; "},
        {"Escape twice", "\x1b\x1b", "key 27; char 27; key 27; char 27; "},
        {"Alt+letter",
         "\x1bx\x1b"
         "F",
         "alt 120; alt 102; "},
        {"Alt+digit",
         "\x1b"
         "1",
         "alt 49; "},
        {"Alt+Space", "\x1b ", "alt 32; "},
        {"Alt+O is not the start of an SS3 key", "\x1bo", "alt 111; "},
        {"arrows, normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", "key 38; key 40; key 39; key 37; "},
        {"arrows, application mode", "\x1bOA\x1bOD", "key 38; key 37; "},
        {"Shift+arrows (xterm)", "\x1b[1;2A\x1b[1;2D", "key 38 shift; key 37 shift; "},
        {"Ctrl+Home, Ctrl+End", "\x1b[1;5H\x1b[1;5F", "key 36 ctrl; key 35 ctrl; "},
        {"Shift+Ctrl+End", "\x1b[1;6F", "key 35 shift ctrl; "},
        {"Home and End: xterm, application, tmux/linux", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~",
         "key 36; key 35; key 36; key 35; key 36; key 35; "},
        {"Insert, Delete, PgUp, PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         "key 45; key 46; key 33; key 34; "},
        {"Ctrl+Insert, Shift+Delete", "\x1b[2;5~\x1b[3;2~", "key 45 ctrl; key 46 shift; "},
        {"F1-F4: vt100 / xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS",
         "key 112; key 113; key 114; key 115; "},
        {"F1-F5: linux console", "\x1b[[A\x1b[[E", "key 112; key 116; "},
        {"F5, F10, F12", "\x1b[15~\x1b[21~\x1b[24~", "key 116; key 121; key 123; "},
        {"Alt+F4 (xterm)", "\x1b[1;3S", "key 115 alt; "},
        {"keypad Enter, application mode", "\x1bOM", "key 13; char 13; "},
        {"a terminal's reply to a query is not a key", "\x1b[?1;2c\x1b[>0;95;0c", ""},
        {"unknown CSI key", "\x1b[99~", ""},
        {"SGR mouse: press, drag, release", "\x1b[<0;11;6M\x1b[<32;12;6M\x1b[<0;12;6m",
         "mouse press 5,10; mouse move 5,11; mouse release 5,11; "},
        {"SGR mouse: wheel", "\x1b[<64;5;5M\x1b[<65;5;5M",
         "mouse wheel-up 4,4; mouse wheel-down 4,4; "},
        {"SGR mouse: Shift+press, right button", "\x1b[<4;1;1M\x1b[<2;3;1M",
         "mouse press 0,0 shift; mouse press 0,2 button 2; "},
        {"SGR mouse: Ctrl+drag", "\x1b[<48;80;24M", "mouse move 23,79 ctrl; "},
        {"SGR mouse beyond column 223", "\x1b[<0;300;2M", "mouse press 1,299; "},
        {"X10 mouse: press and release", "\x1b[M +&\x1b[M#+&",
         "mouse press 5,10; mouse release 5,10; "},
        {"X10 mouse: drag with button 1", "\x1b[M@,&", "mouse move 5,11; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(terminal_test::DecodeKeys(c.bytes)), c.expected);
    }
}

// A read can end in the middle of a sequence: the rest comes with the next.
TEST(KeyDecoder, SequencesSplitAcrossReads) {
    const struct {
        const char* name;
        std::vector<std::string> reads;
        std::string expected;
    } cases[] = {
        {"ESC, then the rest of Ctrl+Home", {"\x1b", "[1;5H"}, "key 36 ctrl; "},
        {"in the parameters", {"\x1b[1;", "2A"}, "key 38 shift; "},
        {"a mouse report in three", {"\x1b[<0;1", "0;", "5M"}, "mouse press 4,9; "},
        {"X10 mouse in two", {"\x1b[M ", "+&"}, "mouse press 5,10; "},
        {"ESC O, then the final", {"\x1bO", "A"}, "key 38; "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One decoder serves all reads of a case, since the unfinished bytes are held inside it.
        platform::KeyDecoder decoder;
        std::vector<InputEvent> events;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            decoder.Feed(c.reads[i], &events);
            // Checked after each read but the last: a case of three reads is checked after reads 0
            // and 1. An event at that point would mean the start of a sequence was taken as typed.
            if (i + 1 < c.reads.size()) {
                EXPECT_EQ(events.size(), 0u) << "after read " << i;
            }
        }
        // There is no Flush before this, so the last byte of the sequence must have completed it
        // by itself.
        EXPECT_FALSE(decoder.Pending());
        EXPECT_EQ(Describe(events), c.expected);
    }
}

// What is held when the escape delay runs out is taken as typed.
TEST(KeyDecoder, HeldBytesAtTheEscapeDelay) {
    // The ESC joins the byte after it as Alt, and what follows comes out as plain characters: in
    // the last case '1' is 49 and ';' is 59.
    const Case cases[] = {
        {"ESC alone is the Escape key", "\x1b", "key 27; char 27; "},
        {"ESC [ is Alt+[", "\x1b[", "alt 91; "},
        {"ESC O is Alt+O", "\x1bO", "alt 111; "},
        {"a sequence cut short: Alt+[, then the digits", "\x1b[1;", "alt 91; char 49; char 59; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::KeyDecoder decoder;
        std::vector<InputEvent> events;
        decoder.Feed(c.bytes, &events);
        // Pending tells the caller that bytes are held and a Flush may be needed. The test needs
        // no clock, because it calls Flush where the delay would have run out.
        EXPECT_TRUE(decoder.Pending());
        EXPECT_EQ(events.size(), 0u);
        decoder.Flush(&events);
        EXPECT_FALSE(decoder.Pending());
        EXPECT_EQ(Describe(events), c.expected);
    }
}

// Garbage that never ends a sequence is not held for ever.
TEST(KeyDecoder, AnEndlessSequenceIsGivenUp) {
    platform::KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed("\x1b[" + std::string(100, '1'), &events);
    // Events have to come from Feed itself, before any Flush, so there is a limit to how much the
    // decoder holds.
    EXPECT_FALSE(events.empty());
    decoder.Feed("x", &events);
    // Brings out whatever is still held. Only the last event is checked, so the test does not fix
    // where the decoder gives up, just that the x typed afterwards arrives as a character.
    decoder.Flush(&events);
    EXPECT_EQ(events.back().kind, InputKind::Char);
    EXPECT_EQ(events.back().code, 'x');
}

}  // namespace
