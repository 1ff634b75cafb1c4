/*
 * Makes a uniquely named directory with mkdtemp and deletes the whole tree on destruction unless
 * it is kept; an empty path_ means nothing was made, and Remove then has nothing to do.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

TempDir::TempDir(std::string_view prefix, std::string_view base) {
    std::string pattern = std::string(base) + "/" + std::string(prefix) + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempDir::~TempDir() {
    if (!keep_) {
        Remove();
    }
}

fs::path TempDir::operator/(std::string_view name) const {
    return fs::path(path_) / name;
}

bool TempDir::Remove() {
    if (path_.empty()) {
        return true;
    }
    std::error_code ignored;
    // Owner access goes back on from the top down, each directory before the iterator steps into
    // it: one without read or execute permission could not be listed or emptied.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    std::error_code ec;
    fs::remove_all(path_, ec);
    return !ec && !fs::exists(path_, ignored);
}

std::string_view FastTempBase() {
    return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}
