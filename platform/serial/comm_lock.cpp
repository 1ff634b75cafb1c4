// Exclusive access to a serial device.
#include "platform/serial/comm_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/base/file_io.h"
#include "platform/base/unique_fd.h"

namespace platform::comm {

namespace {

// The PID a lock file holds (ASCII, the usual format), 0 when it holds none.
pid_t ReadLockPid(const std::string& path) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.IsOpen()) {
        return 0;
    }
    char text[32] = {};
    ssize_t n = read(fd.Get(), text, sizeof text - 1);
    if (n <= 0) {
        return 0;
    }
    long pid = std::strtol(text, nullptr, 10);
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool ProcessAlive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

// Writes the lock file under a temporary name and links it into place, so
// no reader ever sees it half written. false with errno from link().
bool CreateLockFile(const std::string& dir, const std::string& path) {
    std::string temp = dir + "/LTMP." + std::to_string(getpid());
    UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.IsOpen()) {
        return false;
    }
    char text[16];
    int len = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    bool written = WriteAll(fd.Get(), text, static_cast<size_t>(len));
    fd.Close();
    bool linked = written && link(temp.c_str(), path.c_str()) == 0;
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return linked;
}

}  // namespace

bool LockDescriptor(int fd) {
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void SetExclusive(int fd) {
    (void)ioctl(fd, TIOCEXCL);
}

void ClearExclusive(int fd) {
    (void)ioctl(fd, TIOCNXCL);
}

std::string LockFileName(const std::string& devicePath) {
    std::string canonical = devicePath;
    if (char* resolved = realpath(devicePath.c_str(), nullptr)) {
        canonical = resolved;
        std::free(resolved);
    }
    return LockNameOf(canonical);
}

std::string LockNameOf(const std::string& canonicalPath) {
    std::string canonical = canonicalPath;
    if (canonical.rfind("/dev/", 0) == 0) {
        canonical.erase(0, 5);
    }
    while (!canonical.empty() && canonical.front() == '/') {
        canonical.erase(0, 1);
    }
    for (char& c : canonical) {
        if (c == '/') {
            c = '_';
        }
    }
    return "LCK.." + canonical;
}

std::string LockDirectory() {
    for (const char* dir : {"/var/lock", "/run/lock"}) {
        if (access(dir, W_OK | X_OK) == 0) {
            return dir;
        }
    }
    return {};
}

LockFileResult AcquireLockFile(const std::string& devicePath) {
    LockFileResult result;
    std::string dir = LockDirectory();
    if (dir.empty()) {
        result.taken = true;
        return result;
    }
    std::string path = dir + "/" + LockFileName(devicePath);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (CreateLockFile(dir, path)) {
            result.taken = true;
            result.path = path;
            return result;
        }
        if (errno != EEXIST) {
            // The directory let us in but not write: behave as without one.
            result.taken = true;
            return result;
        }
        pid_t holder = ReadLockPid(path);
        // Our own PID cannot be a live holder: the descriptor lock taken
        // before this would have failed.
        if (holder > 0 && holder != getpid() && ProcessAlive(holder)) {
            result.holder = holder;
            result.path = path;
            return result;
        }
        unlink(path.c_str());
    }
    result.holder = ReadLockPid(path);
    result.path = path;
    return result;
}

void ReleaseLockFile(const std::string& path) {
    if (!path.empty() && ReadLockPid(path) == getpid()) {
        unlink(path.c_str());
    }
}

}  // namespace platform::comm
