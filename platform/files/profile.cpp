// Private-profile files on disk: read whole (within limits), changed as a
// text (profile_text.h), and never rewritten in place: the new contents go
// to a temporary file in the same directory, which ReplaceFile syncs and
// renames over the old one, so a failed write leaves the old file whole.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/api/file_api.h"
#include "platform/base/file_io.h"
#include "platform/base/unique_fd.h"
#include "platform/files/file_handles.h"
#include "platform/files/profile_text.h"
#include "platform/files/settings_directory.h"
#include "platform/frontend/frontend.h"

namespace platform {
namespace {

enum class LoadResult { Loaded, Missing, Failed };

// A settings file larger than this is not read: no profile of ours comes
// near it, and reading on would tie the start-up to whatever the file is.
constexpr off_t kMaxProfileSize = 1024 * 1024;

// What a file that is not a regular one is, for the reason a load failed.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "it is a directory";
    }
    if (S_ISFIFO(mode)) {
        return "it is a FIFO (named pipe)";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket";
    }
    return "it is not a regular file";
}

// Whether a line that is no section, key, comment or blank line holds bytes
// no text file has (NUL and the other controls but tab; a CR of a CR LF is
// the line's end): a file of such lines is not text at all.
bool IsBinaryLine(const std::string& raw) {
    if (ParseLine(raw).kind != LineKind::Other) {
        return false;
    }
    size_t end = !raw.empty() && raw.back() == '\r' ? raw.size() - 1 : raw.size();
    for (size_t i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            return true;
        }
    }
    return false;
}

void ReportOnce(const std::string& text) {
    if (ReportedUnreadable().insert(text).second) {
        ReportDiagnostic(text.c_str());
    }
}

// Says once per file that lines of it are not text: nothing is read from
// them, and a write keeps them as they are, as it keeps every line it does
// not change.
void ReportBinaryLines(const std::string& path, const ProfileText& text) {
    size_t count = 0;
    for (const std::string& line : text.lines) {
        count += IsBinaryLine(line) ? 1 : 0;
    }
    if (count == 0) {
        return;
    }
    ReportOnce("settings file " + path + " is not text: " + std::to_string(count) +
               (count == 1 ? " unreadable line was kept as it is"
                           : " unreadable lines were kept as they are"));
}

// Reads the profile at path into text. Failed (with *reason) for a file that
// exists but cannot be read whole: no permission, a symbolic link loop,
// something other than a regular file, more than kMaxProfileSize bytes, a
// read error. The open never waits (a FIFO in the file's place).
LoadResult Load(const std::string& path, ProfileText* text, std::string* reason) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return LoadResult::Missing;
        }
        *reason = std::strerror(errno);
        return LoadResult::Failed;
    }
    UniqueFd owned(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        *reason = std::strerror(errno);
        return LoadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        *reason = KindOf(st.st_mode);
        return LoadResult::Failed;
    }
    const std::string tooLarge = "it is larger than 1 MB";
    if (st.st_size > kMaxProfileSize) {
        *reason = tooLarge;
        return LoadResult::Failed;
    }
    std::string contents;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *reason = std::strerror(errno);
            return LoadResult::Failed;
        }
        if (n == 0) {
            break;
        }
        contents.append(chunk, static_cast<size_t>(n));
        // It grew while being read.
        if (contents.size() > static_cast<size_t>(kMaxProfileSize)) {
            *reason = tooLarge;
            return LoadResult::Failed;
        }
    }
    *text = SplitProfile(contents);
    ReportBinaryLines(path, *text);
    return LoadResult::Loaded;
}

// Says once per file and reason that a profile cannot be read: its values
// are the defaults for this run, and it is never written over.
void ReportUnreadable(const std::string& path, const std::string& reason) {
    ReportOnce("settings file " + path + " cannot be read (" + reason +
               "); using the defaults, and it will not be written");
}

bool IsBareName(const char* file) {
    return std::strchr(file, '/') == nullptr;
}

std::string ProfilePath(const char* file) {
    if (!IsBareName(file)) {
        return file;
    }
    return ResolveSettingsDirectory() + "/" + file;
}

// Where the text of a file at path finally lives: a symbolic link is kept
// and its target replaced.
std::string ReplacementTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        return path;
    }
    return resolved;
}

// The mode a newly created file gets: 0666 less the umask.
mode_t UsualFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A temporary file that is removed unless it was put in place.
class TempFile {
public:
    explicit TempFile(const std::string& target)
        : path_(TemplateFor(target)), fd_(mkostemp(path_.data(), O_CLOEXEC)) {
        if (!fd_.IsOpen()) {
            path_.clear();
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!path_.empty()) {
            unlink(path_.c_str());
        }
    }

    bool IsOpen() const { return fd_.IsOpen(); }
    int Fd() const { return fd_.Get(); }
    bool CloseFd() { return fd_.Close() == 0; }
    // Puts the file in the place of target (synced, with target's mode when
    // that exists); it is then no longer ours to remove.
    bool ReplaceOver(const std::string& target) {
        if (!ReplaceFile(target.c_str(), path_.c_str())) {
            return false;
        }
        path_.clear();
        return true;
    }

private:
    static std::string TemplateFor(const std::string& target) {
        size_t slash = target.rfind('/');
        std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        return dir + "." + base + ".XXXXXX";
    }

    std::string path_;
    UniqueFd fd_;
};

bool Replace(const std::string& path, const ProfileText& text) {
    std::string target = ReplacementTarget(path);
    std::string data = JoinProfile(text);
    TempFile temp(target);
    if (!temp.IsOpen()) {
        return false;
    }
    // mkostemp made the file 0600; in place of an existing file it takes
    // that file's mode, a new file gets the usual one.
    struct stat st {};
    if (stat(target.c_str(), &st) != 0 && fchmod(temp.Fd(), UsualFileMode()) != 0) {
        return false;
    }
    return WriteAll(temp.Fd(), data.data(), data.size()) && temp.CloseFd() &&
           temp.ReplaceOver(target);
}

int16_t CopyOut(std::string_view value, LPSTR buffer, int16_t size) {
    size_t count = value.size();
    if (count > static_cast<size_t>(size - 1)) {
        count = static_cast<size_t>(size - 1);
    }
    if (count > 0) {
        std::memcpy(buffer, value.data(), count);
    }
    buffer[count] = '\0';
    return static_cast<int16_t>(count);
}

}  // namespace
}  // namespace platform

int16_t GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, int16_t size,
                                LPCSTR file) {
    using namespace platform;
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    std::string_view fallback = def != nullptr ? def : "";
    if (section == nullptr || key == nullptr || file == nullptr) {
        return CopyOut(fallback, buffer, size);
    }
    ProfileText text;
    std::string path = ProfilePath(file);
    std::string reason;
    LoadResult loaded = Load(path, &text, &reason);
    if (loaded == LoadResult::Failed) {
        ReportUnreadable(path, reason);
    }
    if (loaded != LoadResult::Loaded) {
        return CopyOut(fallback, buffer, size);
    }
    std::optional<std::string_view> value = LookUp(text, Trim(section), Trim(key));
    return CopyOut(value ? *value : fallback, buffer, size);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    using namespace platform;
    if (section == nullptr || file == nullptr || file[0] == '\0' || !ValidSection(section)) {
        return 0;
    }
    if (key != nullptr && !ValidKey(key)) {
        return 0;
    }
    if (value != nullptr && HasLineBreak(value)) {
        return 0;
    }
    std::string path = ProfilePath(file);
    ProfileText text;
    // A file that exists but cannot be read is not replaced: its other
    // contents would be lost.
    std::string reason;
    if (Load(path, &text, &reason) == LoadResult::Failed) {
        ReportUnreadable(path, reason);
        return 0;
    }
    if (!ApplyWrite(&text, Trim(section), key, value)) {
        return 1;
    }
    if (IsBareName(file) && !EnsureSettingsDirectory()) {
        return 0;
    }
    return Replace(path, text) ? 1 : 0;
}

std::set<std::string>& platform::ReportedUnreadable() {
    static std::set<std::string> reported;
    return reported;
}
