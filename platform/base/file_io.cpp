/*
 * Loops until a buffer is fully written, and flushes a directory on a best-effort basis, its
 * failures going unreported.
 */
#include "platform/base/file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool WriteAll(int fd, const char* data, size_t size, off_t at) {
    size_t done = 0;
    while (done < size) {
        // After 3 of 10 bytes at offset 100, the next pwrite sends 7 at 103.
        ssize_t n = at >= 0 ? pwrite(fd, data + done, size - done, at + static_cast<off_t>(done))
                            : write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure, since retrying it could loop forever.
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void SyncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    fsync(fd);
    close(fd);
}

}  // namespace platform
