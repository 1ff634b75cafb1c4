// OpenFile and the _l file functions over POSIX descriptors. A handle is the
// index of a slot in one table of owned descriptors; closing frees the slot
// and the lowest free slot is used next.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/api/file_api.h"
#include "platform/base/unique_fd.h"
#include "platform/frontend/frontend.h"
#include "platform/testing/platform_testing.h"

namespace platform {
namespace {

// The handles are 16-bit and non-negative.
constexpr size_t kMaxHandles = INT16_MAX;
// Counts are returned as int16_t, so one call moves at most this much.
constexpr size_t kMaxTransfer = INT16_MAX;

std::vector<UniqueFd>& HandleTable() {
    static std::vector<UniqueFd> table;
    return table;
}

// The descriptor behind a handle, -1 when the handle is not open.
int Descriptor(HFILE file) {
    std::vector<UniqueFd>& table = HandleTable();
    if (file < 0 || static_cast<size_t>(file) >= table.size()) {
        return -1;
    }
    return table[static_cast<size_t>(file)].Get();
}

// Takes ownership of fd; returns its handle, or -1 (fd closed) when the
// table is full.
HFILE AddHandle(UniqueFd fd) {
    std::vector<UniqueFd>& table = HandleTable();
    for (size_t i = 0; i < table.size(); i++) {
        if (!table[i].IsOpen()) {
            table[i] = std::move(fd);
            return static_cast<HFILE>(i);
        }
    }
    if (table.size() >= kMaxHandles) {
        errno = EMFILE;
        return -1;
    }
    table.push_back(std::move(fd));
    return static_cast<HFILE>(table.size() - 1);
}

// open(2) flags for an OF_ mode (OF_EXIST is handled apart).
int OpenFlags(UINT mode) {
    int flags = O_CLOEXEC | O_NOCTTY;
    if (mode & OF_CREATE) {
        return flags | O_RDWR | O_CREAT | O_TRUNC;
    }
    if (mode & OF_READWRITE) {
        return flags | O_RDWR;
    }
    if (mode & OF_WRITE) {
        return flags | O_WRONLY;
    }
    return flags | O_RDONLY;
}

// One attempt: a handle, or -1 with errno set.
HFILE TryOpen(const char* path, UINT mode) {
    if (mode & OF_EXIST) {
        struct stat st {};
        return stat(path, &st) == 0 ? 0 : -1;
    }
    int fd = open(path, OpenFlags(mode), 0666);
    if (fd < 0) {
        return -1;
    }
    UniqueFd owned(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    return AddHandle(std::move(owned));
}

// Whether a failure with err is one the user is asked about.
bool Promptable(UINT mode, int err) {
    if (!(mode & OF_PROMPT)) {
        return false;
    }
    return (mode & OF_CREATE) || err == ENOENT;
}

std::string PromptText(const char* path, UINT mode, int err) {
    if (err == ENOENT) {
        return std::string("Cannot find file ") + path + ".";
    }
    const char* verb = (mode & OF_CREATE) ? "Cannot create file " : "Cannot open file ";
    return std::string(verb) + path + ": " + std::strerror(err) + ".";
}

// A file that could not be opened says why, for the user and for scripts:
// the program itself only learns that the open failed.
void ReportOpenFailure(const char* path, UINT mode, int err) {
    if (mode & OF_EXIST) {
        return;
    }
    const char* verb = (mode & OF_CREATE) ? "cannot create " : "cannot open ";
    std::string text = std::string(verb) + path + ": " + std::strerror(err);
    ReportDiagnostic(text.c_str());
}

void FillRecord(OFSTRUCT* ofs, const char* path, int err) {
    if (ofs == nullptr) {
        return;
    }
    ofs->cBytes = static_cast<BYTE>(sizeof *ofs);
    ofs->fFixedDisk = 1;
    ofs->nErrCode = static_cast<UINT>(err);
    size_t len = std::strlen(path);
    if (len >= sizeof ofs->szPathName) {
        len = sizeof ofs->szPathName - 1;
    }
    std::memcpy(ofs->szPathName, path, len);
    ofs->szPathName[len] = '\0';
}

}  // namespace
}  // namespace platform

HFILE OpenFile(LPCSTR path, OFSTRUCT* ofs, UINT mode) {
    if (path == nullptr) {
        platform::FillRecord(ofs, "", EINVAL);
        return -1;
    }
    for (;;) {
        HFILE file = platform::TryOpen(path, mode);
        int err = file < 0 ? errno : 0;
        platform::FillRecord(ofs, path, err);
        if (file >= 0) {
            return file;
        }
        if (!platform::Promptable(mode, err)) {
            platform::ReportOpenFailure(path, mode, err);
            return -1;
        }
        std::string text = platform::PromptText(path, mode, err);
        if (!platform::CurrentFrontEnd().AskRetryCancel(text.c_str())) {
            platform::ReportOpenFailure(path, mode, err);
            return -1;
        }
    }
}

int16_t _lread(HFILE file, void* buffer, UINT count) {
    int fd = platform::Descriptor(file);
    if (fd < 0 || (buffer == nullptr && count > 0)) {
        return -1;
    }
    size_t want = count < platform::kMaxTransfer ? count : platform::kMaxTransfer;
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < want) {
        ssize_t n = read(fd, out + done, want - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return done > 0 ? static_cast<int16_t>(done) : -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int16_t>(done);
}

int16_t _lwrite(HFILE file, const void* buffer, UINT count) {
    int fd = platform::Descriptor(file);
    if (fd < 0 || (buffer == nullptr && count > 0)) {
        return -1;
    }
    if (count == 0) {
        // As on DOS: writing nothing ends the file at the current position.
        off_t at = lseek(fd, 0, SEEK_CUR);
        if (at < 0 || ftruncate(fd, at) != 0) {
            return -1;
        }
        return 0;
    }
    size_t want = count < platform::kMaxTransfer ? count : platform::kMaxTransfer;
    const char* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < want) {
        ssize_t n = write(fd, in + done, want - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Disk full, an I/O error: what got there is counted, so a
            // short count tells the caller the rest is missing.
            return done > 0 ? static_cast<int16_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int16_t>(done);
}

LONG _llseek(HFILE file, LONG offset, int16_t origin) {
    int fd = platform::Descriptor(file);
    if (fd < 0) {
        return -1;
    }
    int whence;
    switch (origin) {
        case 0:
            whence = SEEK_SET;
            break;
        case 1:
            whence = SEEK_CUR;
            break;
        case 2:
            whence = SEEK_END;
            break;
        default:
            errno = EINVAL;
            return -1;
    }
    off_t pos = lseek(fd, static_cast<off_t>(offset), whence);
    if (pos < 0 || pos > INT32_MAX) {
        return -1;
    }
    return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE file) {
    if (platform::Descriptor(file) < 0) {
        return -1;
    }
    return static_cast<HFILE>(platform::HandleTable()[static_cast<size_t>(file)].Close());
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    const char* dir = platform::SettingsDirectory();
    size_t len = std::strlen(dir);
    if (buffer == nullptr || len + 1 > size) {
        return 0;
    }
    std::memcpy(buffer, dir, len + 1);
    return static_cast<UINT>(len);
}

void platform::CloseAllFiles() {
    platform::HandleTable().clear();
}
