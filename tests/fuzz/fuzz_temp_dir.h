// A temporary directory for one fuzzer process, removed when it exits
// normally (a crashing run leaves it for a look).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

// Made where files are cheapest to sync (the profile writer syncs every
// file). Aborts when it cannot be made.
inline std::string MakeFuzzTempDir(const char* name) {
    static TempDir dir(name, FastTempBase());
    if (!dir.ok()) {
        std::perror("mkdtemp");
        std::abort();
    }
    return dir.path();
}
