// For the window system's own files: installs what signals become (messages
// to the top-level windows). The message queue installs it on its first look.
#pragma once

#include <cstdint>

namespace platform {
void InstallSignalMessages();
// Queues WM_QUIT behind the messages already posted (PostQuitMessage puts
// it ahead of them), so they are delivered first.
void PostQuitBehindMessages(int16_t exitCode);
}  // namespace platform
