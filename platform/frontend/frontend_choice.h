// Which front-end the process runs with.
#pragma once

namespace platform {

// TAVRO_UI=console|terminal; by default terminal when standard input and
// output are terminals, console otherwise.
enum class FrontEndKind { Console, Terminal };
FrontEndKind ChooseFrontEndKind();

}  // namespace platform
