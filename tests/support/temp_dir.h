// A directory of a test's own, made fresh and removed with everything in it
// when the object goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class TempDir {
public:
    // Made as <base>/<prefix>-XXXXXX; path() is empty when it cannot be made.
    explicit TempDir(std::string_view prefix = "tavro-test", std::string_view base = "/tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // A name inside the directory.
    std::filesystem::path operator/(std::string_view name) const;

    // Removes it now, after giving its owner back the permissions a test
    // may have taken away; true when nothing of it is left.
    bool Remove();
    // Leaves it in place when the object goes, for a look after a failure.
    void Keep() { keep_ = true; }

private:
    std::string path_;
    bool keep_ = false;
};

// /dev/shm when the machine has it (no disk under files that are synced on
// every write), else /tmp.
std::string_view FastTempBase();
