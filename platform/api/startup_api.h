// The process's platform: the signal handlers, the front-end (the one
// TAVRO_UI names or the terminal's, falling back to the console when the
// terminal cannot be used) and the program's resources as its instance.
#pragma once

#include "platform/api/resource_api.h"
#include "platform/api/win_types.h"

namespace platform {

// Sets the platform up for a run; returns the program's instance handle.
// Call once, before WinMain.
HINSTANCE StartPlatform(const ResourceSet* resources);
// Destroys what is left of the window system and gives the terminal back
// (with what standard error got meanwhile). Safe without StartPlatform.
void StopPlatform();

}  // namespace platform
