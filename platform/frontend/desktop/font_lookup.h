// Fonts through fontconfig: the face the desktop front-end draws with.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The file of the monospace face fontconfig prefers ("monospace": DejaVu
// Sans Mono where it is installed); empty with the reason in *error when
// fontconfig finds none.
std::string FindMonospaceFont(std::string* error);

}  // namespace platform
