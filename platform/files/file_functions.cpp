// OpenFile and the _l file functions over POSIX descriptors. A handle is the
// index of a slot in one table of owned descriptors; closing frees the slot
// and the lowest free slot is used next. Each slot also keeps the file's
// position, moved by every read, write and seek made through it, so asking
// where the file stands costs no system call.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/api/file_api.h"
#include "platform/base/file_io.h"
#include "platform/base/unique_fd.h"
#include "platform/files/file_handles.h"
#include "platform/frontend/frontend.h"

namespace platform {

std::vector<OpenHandle>& HandleTable() {
    static std::vector<OpenHandle> table;
    return table;
}

namespace {

// The handles are 16-bit and non-negative.
constexpr size_t kMaxHandles = INT16_MAX;
// Counts are returned as int16_t, so one call moves at most this much.
constexpr size_t kMaxTransfer = INT16_MAX;

// The slot of an open handle, nullptr for any other.
OpenHandle* Slot(HFILE file) {
    std::vector<OpenHandle>& table = HandleTable();
    if (file < 0 || static_cast<size_t>(file) >= table.size()) {
        return nullptr;
    }
    OpenHandle& slot = table[static_cast<size_t>(file)];
    return slot.fd.IsOpen() ? &slot : nullptr;
}

// Takes ownership of fd, just opened and so at position 0; returns its
// handle, or -1 (fd closed) when the table is full.
HFILE AddHandle(UniqueFd fd) {
    std::vector<OpenHandle>& table = HandleTable();
    for (size_t i = 0; i < table.size(); i++) {
        if (!table[i].fd.IsOpen()) {
            table[i] = OpenHandle{std::move(fd), 0};
            return static_cast<HFILE>(i);
        }
    }
    if (table.size() >= kMaxHandles) {
        errno = EMFILE;
        return -1;
    }
    table.push_back(OpenHandle{std::move(fd), 0});
    return static_cast<HFILE>(table.size() - 1);
}

// open(2) flags for an OF_ mode (OF_EXIST and OF_DELETE are handled apart).
// Every open is non-blocking, so a FIFO or a device is never waited on; a
// locked create cuts the file only once it holds the lock.
int OpenFlags(UINT mode) {
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode & OF_CREATE) {
        int truncate = (mode & OF_SHARE_EXCLUSIVE) ? 0 : O_TRUNC;
        return flags | O_RDWR | O_CREAT | truncate;
    }
    if (mode & OF_READWRITE) {
        return flags | O_RDWR;
    }
    if (mode & OF_WRITE) {
        return flags | O_WRONLY;
    }
    return flags | O_RDONLY;
}

// Why OpenFile refused a file that the system would have opened.
enum class Refusal { None, NotRegular, Locked };

// What a file that is not a regular one is, for the refusal's text.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a plain file";
}

struct OpenAttempt {
    Refusal refusal = Refusal::None;
    mode_t kind = 0;  // the file's type when it is not a regular file
};

// A file that exists at path but is not a regular file: its type in
// attempt. Used when open itself failed (a FIFO without a reader, a socket).
bool NotRegularAtPath(const char* path, OpenAttempt* attempt) {
    struct stat st {};
    if (stat(path, &st) != 0 || S_ISREG(st.st_mode)) {
        return false;
    }
    attempt->refusal = Refusal::NotRegular;
    attempt->kind = st.st_mode;
    return true;
}

// Whether fd is the file that path names now.
bool StillAtPath(int fd, const char* path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Locks the open file at path for this descriptor alone. A holder that
// renamed or removed the file before letting go leaves the lock free on a
// file that path no longer names: that file is not ours, and the caller
// opens path again.
enum class LockResult { Held, Busy, Moved, Failed };

LockResult LockAtPath(int fd, const char* path) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
    }
    return StillAtPath(fd, path) ? LockResult::Held : LockResult::Moved;
}

// One attempt: a handle, or -1 with errno set (EACCES and attempt->refusal
// for a refusal of our own).
HFILE TryOpen(const char* path, UINT mode, OpenAttempt* attempt) {
    if (mode & OF_EXIST) {
        struct stat st {};
        return stat(path, &st) == 0 ? 0 : -1;
    }
    if (mode & OF_DELETE) {
        return unlink(path) == 0 ? 0 : -1;
    }
    // A few rounds at most: each Moved means another copy finished with
    // the file in between.
    for (int round = 0; round < 8; round++) {
        int fd = open(path, OpenFlags(mode), 0666);
        if (fd < 0) {
            int err = errno;
            if (NotRegularAtPath(path, attempt)) {
                errno = EACCES;
                return -1;
            }
            errno = err;
            return -1;
        }
        UniqueFd owned(fd);
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            return -1;
        }
        if (!S_ISREG(st.st_mode)) {
            attempt->refusal = Refusal::NotRegular;
            attempt->kind = st.st_mode;
            errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
            return -1;
        }
        // Reads and writes of a regular file wait for the disk as usual.
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            return -1;
        }
        if (!(mode & OF_SHARE_EXCLUSIVE)) {
            return AddHandle(std::move(owned));
        }
        LockResult lock = LockAtPath(fd, path);
        if (lock == LockResult::Moved) {
            continue;
        }
        if (lock == LockResult::Busy) {
            attempt->refusal = Refusal::Locked;
            errno = EWOULDBLOCK;
            return -1;
        }
        if (lock == LockResult::Failed) {
            return -1;
        }
        if ((mode & OF_CREATE) && ftruncate(fd, 0) != 0) {
            return -1;
        }
        return AddHandle(std::move(owned));
    }
    errno = EAGAIN;
    return -1;
}

// Whether a failure with err is one the user is asked about.
bool Promptable(UINT mode, int err, const OpenAttempt& attempt) {
    if (!(mode & OF_PROMPT) || attempt.refusal != Refusal::None) {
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
    if (mode & (OF_EXIST | OF_DELETE)) {
        return;
    }
    const char* verb = (mode & OF_CREATE) ? "cannot create " : "cannot open ";
    std::string text = std::string(verb) + path + ": " + std::strerror(err);
    ReportDiagnostic(text.c_str());
}

// The diagnostic for a refusal of our own.
void ReportRefusal(const char* path, const OpenAttempt& attempt) {
    std::string text;
    if (attempt.refusal == Refusal::Locked) {
        text = std::string(path) + " is locked: another copy of the program is writing into it";
    } else {
        text = std::string("cannot open ") + path + ": it is " + KindOf(attempt.kind) +
               ", not a regular file";
    }
    ReportDiagnostic(text.c_str());
}

// The code OFSTRUCT carries: ours for a refusal of our own, else errno's.
UINT ErrorCode(int err, const OpenAttempt& attempt) {
    if (attempt.refusal == Refusal::Locked) {
        return OF_ERR_SHARING;
    }
    if (attempt.refusal == Refusal::NotRegular) {
        return OF_ERR_NOT_REGULAR;
    }
    return static_cast<UINT>(err);
}

void FillRecord(OFSTRUCT* ofs, const char* path, UINT err) {
    if (ofs == nullptr) {
        return;
    }
    ofs->cBytes = static_cast<BYTE>(sizeof *ofs);
    ofs->fFixedDisk = 1;
    ofs->nErrCode = err;
    size_t len = std::strlen(path);
    if (len >= sizeof ofs->szPathName) {
        len = sizeof ofs->szPathName - 1;
    }
    std::memcpy(ofs->szPathName, path, len);
    ofs->szPathName[len] = '\0';
}

std::string DirectoryOf(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        return ".";
    }
    if (slash == path) {
        return "/";
    }
    return std::string(path, static_cast<size_t>(slash - path));
}

// An open regular file at path for reading, or a closed UniqueFd.
UniqueFd OpenRegularForReading(const char* path) {
    UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (!fd.IsOpen() || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return UniqueFd();
    }
    return fd;
}

// The file whose text a replace or an append moves, open for reading; a
// closed UniqueFd when either name is missing or it is no regular file.
UniqueFd OpenSource(const char* target, const char* source) {
    if (target == nullptr || source == nullptr) {
        return UniqueFd();
    }
    return OpenRegularForReading(source);
}

// Copies all of in to out from offset at on; false on a read or write error.
bool CopyAllTo(int in, int out, off_t at) {
    std::vector<char> chunk(64 * 1024);
    off_t from = 0;
    for (;;) {
        ssize_t n = pread(in, chunk.data(), chunk.size(), from);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!WriteAll(out, chunk.data(), static_cast<size_t>(n), at + from)) {
            return false;
        }
        from += n;
    }
}

// The file system type of /proc (statfs(2)), whose links name a process's
// open files ("/proc/self/fd/1", "pipe:[1234]") rather than paths.
constexpr long kProcFileSystem = 0x9fa0;

// The links followed at most before a chain counts as a loop, as the kernel
// counts them.
constexpr int kMostLinks = 40;

bool InProcFileSystem(const std::string& dir) {
    struct statfs fs {};
    return statfs(dir.c_str(), &fs) == 0 && fs.f_type == kProcFileSystem;
}

// Where the link at `link` points: its text, taken from the link's
// directory when relative. Empty (errno set) when it cannot be read.
std::string LinkTarget(const std::string& link) {
    std::vector<char> text(PATH_MAX + 1);
    ssize_t n = readlink(link.c_str(), text.data(), text.size());
    if (n < 0) {
        return std::string();
    }
    if (static_cast<size_t>(n) >= text.size()) {
        errno = ENAMETOOLONG;
        return std::string();
    }
    std::string target(text.data(), static_cast<size_t>(n));
    if (target.empty() || target[0] == '/' || link.find('/') == std::string::npos) {
        return target;
    }
    std::string dir = DirectoryOf(link.c_str());
    return dir == "/" ? "/" + target : dir + "/" + target;
}

// The refusal of path, whose chain of links reached `at`, because that is
// `what` ("a directory"): "it is a directory, not a regular file", or "it
// links to /dev/null, a character device, not a regular file".
void ReportTargetKind(const char* path, const std::string& at, const std::string& what) {
    std::string text = std::string("cannot open ") + path + ": ";
    text += at == path ? "it is " + what : "it links to " + at + ", " + what;
    ReportDiagnostic((text + ", not a regular file").c_str());
}

// The refusal of path for the system's reason err at `at`.
void ReportTargetError(const char* path, const std::string& at, int err) {
    std::string text = std::string("cannot open ") + path + ": ";
    text += at == path ? std::strerror(err) : "it links to " + at + ": " + std::strerror(err);
    ReportDiagnostic(text.c_str());
}

// Follows the links at path to the file a write there would reach; false
// (reported) when that is no regular file or name not there yet.
bool FollowToTarget(const char* path, std::string* target) {
    std::string at = path;
    for (int links = 0; links <= kMostLinks; links++) {
        struct stat st {};
        if (lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                *target = at;  // a new file: its directory is checked by the create
                return true;
            }
            ReportTargetError(path, at, errno);
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            *target = at;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            ReportTargetKind(path, at, KindOf(st.st_mode));
            return false;
        }
        if (InProcFileSystem(DirectoryOf(at.c_str()))) {
            ReportTargetKind(path, at, "a process's open file");
            return false;
        }
        std::string next = LinkTarget(at);
        if (next.empty()) {
            ReportTargetError(path, at, errno != 0 ? errno : ENOENT);
            return false;
        }
        at = next;
    }
    ReportTargetError(path, path, ELOOP);
    return false;
}

}  // namespace
}  // namespace platform

HFILE OpenFile(LPCSTR path, OFSTRUCT* ofs, UINT mode) {
    if (path == nullptr) {
        platform::FillRecord(ofs, "", static_cast<UINT>(EINVAL));
        return -1;
    }
    for (;;) {
        platform::OpenAttempt attempt;
        HFILE file = platform::TryOpen(path, mode, &attempt);
        int err = file < 0 ? errno : 0;
        platform::FillRecord(ofs, path, platform::ErrorCode(err, attempt));
        if (file >= 0) {
            return file;
        }
        if (attempt.refusal != platform::Refusal::None) {
            platform::ReportRefusal(path, attempt);
            return -1;
        }
        if (!platform::Promptable(mode, err, attempt)) {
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
    platform::OpenHandle* slot = platform::Slot(file);
    if (slot == nullptr || (buffer == nullptr && count > 0)) {
        return -1;
    }
    size_t want = count < platform::kMaxTransfer ? count : platform::kMaxTransfer;
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < want) {
        ssize_t n = read(slot->fd.Get(), out + done, want - done);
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
        slot->position += n;
    }
    return static_cast<int16_t>(done);
}

int16_t _lwrite(HFILE file, const void* buffer, UINT count) {
    platform::OpenHandle* slot = platform::Slot(file);
    if (slot == nullptr || (buffer == nullptr && count > 0)) {
        return -1;
    }
    if (count == 0) {
        // As on DOS: writing nothing ends the file at the current position.
        return ftruncate(slot->fd.Get(), slot->position) == 0 ? 0 : -1;
    }
    size_t want = count < platform::kMaxTransfer ? count : platform::kMaxTransfer;
    const char* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < want) {
        ssize_t n = write(slot->fd.Get(), in + done, want - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Disk full, an I/O error: what got there is counted, so a
            // short count tells the caller the rest is missing.
            slot->writeError = n < 0 ? errno : EIO;
            return done > 0 ? static_cast<int16_t>(done) : -1;
        }
        done += static_cast<size_t>(n);
        slot->position += n;
    }
    return static_cast<int16_t>(done);
}

LONG _llseek(HFILE file, LONG offset, int16_t origin) {
    platform::OpenHandle* slot = platform::Slot(file);
    if (slot == nullptr) {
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
    off_t pos = slot->position;
    // Asking where the file stands (the receiver does it for every line)
    // needs no system call.
    if (whence != SEEK_CUR || offset != 0) {
        pos = lseek(slot->fd.Get(), static_cast<off_t>(offset), whence);
        if (pos < 0) {
            return -1;
        }
        slot->position = pos;
    }
    if (pos > INT32_MAX) {
        return -1;
    }
    return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE file) {
    platform::OpenHandle* slot = platform::Slot(file);
    if (slot == nullptr) {
        return -1;
    }
    platform::EndTransferProgress(file);
    return static_cast<HFILE>(slot->fd.Close());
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

int platform::FileDescriptor(HFILE file) {
    platform::OpenHandle* slot = platform::Slot(file);
    return slot ? slot->fd.Get() : -1;
}

uint64_t platform::FilePosition(HFILE file) {
    platform::OpenHandle* slot = platform::Slot(file);
    return slot ? static_cast<uint64_t>(slot->position) : 0;
}

BOOL ReplaceFile(LPCSTR replaced, LPCSTR replacement) {
    platform::UniqueFd fd = platform::OpenSource(replaced, replacement);
    if (!fd.IsOpen()) {
        return 0;
    }
    struct stat old {};
    if (stat(replaced, &old) == 0) {
        // Only a file is replaced; a directory or a device in its place stays.
        if (!S_ISREG(old.st_mode) || fchmod(fd.Get(), old.st_mode & 07777) != 0) {
            return 0;
        }
    }
    if (fsync(fd.Get()) != 0 || rename(replacement, replaced) != 0) {
        return 0;
    }
    platform::SyncDirectory(platform::DirectoryOf(replaced));
    return 1;
}

BOOL AppendFile(LPCSTR to, LPCSTR from) {
    platform::UniqueFd in = platform::OpenSource(to, from);
    if (!in.IsOpen()) {
        return 0;
    }
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool created = false;
    platform::UniqueFd out(open(to, flags));
    if (!out.IsOpen() && errno == ENOENT) {
        out = platform::UniqueFd(open(to, flags | O_CREAT | O_EXCL, 0666));
        created = out.IsOpen();
    }
    struct stat st {};
    if (!out.IsOpen() || fstat(out.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    off_t start = st.st_size;
    if (platform::CopyAllTo(in.Get(), out.Get(), start) && fsync(out.Get()) == 0) {
        if (created) {
            platform::SyncDirectory(platform::DirectoryOf(to));
        }
        return 1;
    }
    // Undo: the file as it was, or no file when there was none.
    if (created) {
        unlink(to);
        return 0;
    }
    if (ftruncate(out.Get(), start) == 0) {
        fsync(out.Get());
    }
    return 0;
}

BOOL ResolveFileTarget(LPCSTR path, LPSTR target, UINT size) {
    if (path == nullptr || target == nullptr || size == 0) {
        return 0;
    }
    std::string found;
    if (!platform::FollowToTarget(path, &found)) {
        return 0;
    }
    if (found.size() >= size) {
        platform::ReportTargetError(path, found, ENAMETOOLONG);
        return 0;
    }
    std::memcpy(target, found.c_str(), found.size() + 1);
    return 1;
}

LPCSTR FileWriteError(HFILE file) {
    platform::OpenHandle* slot = platform::Slot(file);
    if (slot == nullptr || slot->writeError == 0) {
        return "";
    }
    return std::strerror(slot->writeError);
}
