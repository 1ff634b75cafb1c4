// Which front-end the process runs with.
#pragma once

#include <memory>

#include "platform/frontend/frontend.h"

namespace platform {

// TAVRO_UI=console|terminal; by default terminal when standard input and
// output are terminals, console otherwise.
enum class FrontEndKind { Console, Terminal };
FrontEndKind ChooseFrontEndKind();

// The front-end of that choice; the console, with a diagnostic saying why,
// when the terminal cannot be used.
std::unique_ptr<FrontEnd> MakeChosenFrontEnd();

}  // namespace platform
