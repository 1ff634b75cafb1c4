// Exclusive access to a serial device: flock on the descriptor, the
// terminal's exclusive mode, and a UUCP-style lock file that other serial
// programs honour.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::comm {

// flock(LOCK_EX | LOCK_NB); false with errno set when another open file
// holds the lock (EWOULDBLOCK) or the call fails.
bool LockDescriptor(int fd);
// TIOCEXCL / TIOCNXCL; a device that does not take them is no error.
void SetExclusive(int fd);
void ClearExclusive(int fd);

// "LCK..ttyS0" for /dev/ttyS0, "LCK..pts_3" for /dev/pts/3: the device's
// canonical path (symlinks resolved) without "/dev/", '/' made '_'.
std::string LockFileName(const std::string& devicePath);
// The same name for a path whose links are already resolved.
std::string LockNameOf(const std::string& canonicalPath);
// The first writable of /var/lock and /run/lock; empty when neither is.
std::string LockDirectory();

struct LockFileResult {
    bool taken = false;  // false: another live process holds the device
    pid_t holder = 0;    // that process
    // The lock file: the one created, or the holder's when not taken; empty
    // when taken without one (no writable lock directory).
    std::string path;
};
// Creates the lock file holding this process's PID as ten right-aligned
// digits and a newline. A lock file whose process is gone (or that holds no
// PID) is stale: it is removed and taken. Without a writable lock directory
// nothing is created and the result is taken.
LockFileResult AcquireLockFile(const std::string& devicePath);
// Removes the lock file if it still holds this process's PID.
void ReleaseLockFile(const std::string& path);

}  // namespace platform::comm
