// Which front-end the process runs with.
#pragma once

#include <memory>

#include "platform/frontend/frontend.h"

namespace platform {

// TAVRO_UI=console|terminal|desktop; by default terminal when standard
// input and output are terminals, console otherwise (never the desktop: a
// run that inherited DISPLAY opens no window unless asked to).
enum class FrontEndKind { Console, Terminal, Desktop };
FrontEndKind ChooseFrontEndKind();

// The front-end of that choice. When the desktop cannot be used, the one
// the automatic rule picks; when the terminal cannot be used, the console;
// each time with a line on standard error saying why.
std::unique_ptr<FrontEnd> MakeChosenFrontEnd();

}  // namespace platform
