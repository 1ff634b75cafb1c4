// A temporary directory for one fuzzer process, removed when it exits
// normally (a crashing run leaves it for a look).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Made in /dev/shm when the machine has it (the profile writer syncs every
// file), else in /tmp. Aborts when it cannot be made.
inline std::string MakeFuzzTempDir(const char* name) {
    static std::string dir;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    dir = std::string(base) + "/" + name + "-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    });
    return dir;
}
