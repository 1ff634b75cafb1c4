// For the window system's own files: installs what signals become (messages
// to the top-level windows). The message queue installs it on its first look.
#pragma once

namespace platform {
void InstallSignalMessages();
}  // namespace platform
