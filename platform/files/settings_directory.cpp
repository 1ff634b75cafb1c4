// Where the private-profile files live.
#include "platform/files/settings_directory.h"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/api/file_api.h"

namespace platform {
namespace {

std::string DropTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string HomeDirectory() {
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return found->pw_dir;
    }
    // No home at all: the working directory is the only place left.
    return ".";
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ResolveSettingsDirectory() {
    const char* dir = getenv("TAVRO_DIR");
    if (dir != nullptr && dir[0] != '\0') {
        return DropTrailingSlashes(dir);
    }
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return DropTrailingSlashes(config) + "/tavro";
    }
    return DropTrailingSlashes(HomeDirectory()) + "/.config/tavro";
}

bool EnsureSettingsDirectory() {
    std::string dir = ResolveSettingsDirectory();
    if (IsDirectory(dir)) {
        return true;
    }
    // Each prefix ending before a slash, then the whole path.
    for (size_t pos = 1; pos <= dir.size(); pos++) {
        if (pos < dir.size() && dir[pos] != '/') {
            continue;
        }
        std::string prefix = dir.substr(0, pos);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return IsDirectory(dir);
}

const char* SettingsDirectory() {
    // Resolved on every call so a changed environment (tests) is seen; the
    // pointer stays valid until the next call.
    static std::string current;
    current = ResolveSettingsDirectory();
    return current.c_str();
}

}  // namespace platform
