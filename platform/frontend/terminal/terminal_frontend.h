// The full-screen terminal front-end: the window system drawn with ncurses,
// keys and the mouse turned into messages (see terminal_render.h and
// terminal_input.h for what is drawn and which keys do what).
//
// While it runs, standard error goes to a temporary file so nothing written
// there lands on the screen; what it got is written to the real standard
// error after the terminal is restored. The terminal is restored when the
// front-end is destroyed, at exit(), and on a fatal signal.
#pragma once

#include <memory>
#include <string>

#include "platform/frontend/frontend.h"

namespace platform {

// Takes over the terminal on standard input and output. Returns nullptr
// with the reason in *error when they are no terminal or the terminal cannot
// be initialised; the terminal and standard error are then as they were.
std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(std::string* error);

}  // namespace platform
