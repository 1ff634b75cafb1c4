// Writing a whole buffer to a descriptor, and making a directory's changes
// last.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

// Writes all `size` bytes of data, going on after a signal and after a short
// write; false on an error (or a write that takes nothing). With `at` >= 0
// the bytes go at that offset (pwrite), else at the descriptor's position.
bool WriteAll(int fd, const char* data, size_t size, off_t at = -1);

// Makes a rename or a new name in dir last across a crash (fsync of the
// directory); nothing when it cannot be opened.
void SyncDirectory(const std::string& dir);

}  // namespace platform
