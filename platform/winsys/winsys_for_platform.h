// For the platform's set-up and tear-down (platform/startup): what it
// needs from the window system itself.
#pragma once

namespace platform {

// Destroys every window without a message, empties the queue and forgets
// classes, menus, fonts, edit controls and icons: the window system as it
// was before the program started.
void ResetWindowSystem();

}  // namespace platform
