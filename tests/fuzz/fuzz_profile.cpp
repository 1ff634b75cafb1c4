// The private-profile reader and writer over arbitrary file contents. Each
// input is split into a section, a key, a value, an action and the file's
// contents; the file is written into a temporary TAVRO_DIR, a few keys are
// read (every result terminated and within the buffer), then one write is
// made and read back:
//   - a write with a plain section and key and a value without line breaks
//     succeeds;
//   - after a successful write the key reads back as the value (without the
//     blanks around it), after a deletion as the default;
//   - the program's own keys in other places keep their values.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/api/file_api.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_temp_dir.h"

namespace {

constexpr const char* kFile = "fuzz.ini";
// A default that an ordinary file does not hold, so a missing key shows.
constexpr const char* kDefault = "\001default";
std::string g_path;

struct Entry {
    const char* section;
    const char* key;
};

// Keys the program reads, and names the inputs are likely to hit.
constexpr Entry kProbes[] = {
    {"tavro", "Settings"}, {"tavro", "Position"}, {"ports", "com1"}, {"TAVRO", "position"}};

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        char ca = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char cb = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (ca != cb) {
            return false;
        }
    }
    return true;
}

// A name that no profile syntax can misread: letters, digits and a few
// marks, not empty.
bool PlainName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// Reads section/key with a buffer of `size`; checks the count and the NUL.
std::string Read(const char* section, const char* key, int16_t size) {
    std::vector<char> buffer(static_cast<size_t>(size), 'Z');
    int16_t count = GetPrivateProfileString(section, key, kDefault, buffer.data(), size, kFile);
    FUZZ_CHECK(count >= 0 && count < size, "[%s] %s: count %d for a buffer of %d", section, key,
               count, size);
    FUZZ_CHECK(buffer[static_cast<size_t>(count)] == '\0', "[%s] %s: no NUL after %d characters",
               section, key, count);
    return std::string(buffer.data(), static_cast<size_t>(count));
}

bool WriteFile(const std::string& contents) {
    int fd = open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    close(fd);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    std::string dir = MakeFuzzTempDir("tavro-fuzz-profile");
    setenv("TAVRO_DIR", dir.c_str(), 1);
    g_path = dir + "/" + kFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // c_str() cuts at a NUL, as the functions see the names.
    std::string section = input.ConsumeRandomLengthString(24).c_str();
    std::string key = input.ConsumeRandomLengthString(24).c_str();
    std::string value = input.ConsumeRandomLengthString(48).c_str();
    int action = input.ConsumeIntegralInRange(0, 3);
    std::string contents = input.ConsumeRemainingBytesAsString();
    FUZZ_CHECK(WriteFile(contents), "cannot write %s", g_path.c_str());

    std::string before[std::size(kProbes)];
    for (size_t i = 0; i < std::size(kProbes); i++) {
        before[i] = Read(kProbes[i].section, kProbes[i].key, 256);
        Read(kProbes[i].section, kProbes[i].key, 31);
        Read(kProbes[i].section, kProbes[i].key, 1);
    }
    Read(section.c_str(), key.c_str(), 31);

    // 0, 1: set the value; 2: delete the key; 3: delete the section.
    const char* newValue = action <= 1 ? value.c_str() : nullptr;
    const char* keyName = action == 3 ? nullptr : key.c_str();
    BOOL written = WritePrivateProfileString(section.c_str(), keyName, newValue, kFile);

    bool plain = PlainName(Trim(section)) && (keyName == nullptr || PlainName(Trim(key))) &&
                 (newValue == nullptr || !HasLineBreak(value));
    FUZZ_CHECK(!plain || written, "write of [%s] %s=%s failed", section.c_str(), key.c_str(),
               value.c_str());
    if (!written) {
        return 0;
    }
    std::string now = Read(section.c_str(), key.c_str(), 256);
    std::string expected = newValue ? Trim(value) : kDefault;
    FUZZ_CHECK(now == expected, "[%s] %s reads \"%s\" after the write, expected \"%s\"",
               section.c_str(), key.c_str(), now.c_str(), expected.c_str());

    for (size_t i = 0; i < std::size(kProbes); i++) {
        bool sameSection = SameName(Trim(section), kProbes[i].section);
        bool touched = sameSection && (keyName == nullptr || SameName(Trim(key), kProbes[i].key));
        if (touched) {
            continue;
        }
        std::string after = Read(kProbes[i].section, kProbes[i].key, 256);
        FUZZ_CHECK(after == before[i], "[%s] %s was \"%s\", is \"%s\" after writing [%s] %s",
                   kProbes[i].section, kProbes[i].key, before[i].c_str(), after.c_str(),
                   section.c_str(), key.c_str());
    }
    return 0;
}
