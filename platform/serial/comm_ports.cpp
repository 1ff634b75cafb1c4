// Port names and the devices behind them.
#include "platform/serial/comm_ports.h"

#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>

#include "platform/api/file_api.h"

namespace platform::comm {

// Maps a COM name to a zero-based port number, that number to a device path, and inspects an
// opened descriptor to tell a pseudo-terminal or USB adapter from other devices. Numbers stay
// zero-based between functions: "COM3" gives 2, which selects TAVRO_COM3, then the key com3, then
// /dev/ttyS2. No state is kept here between calls.
int PortNumber(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    if (strncasecmp(name, "com", 3) != 0) {
        return -1;
    }
    // The test of name[3] must come first: for a bare "com" it meets the terminator and stops
    // before name[4] is read.
    if (name[3] < '1' || name[3] > '4' || name[4] != '\0') {
        return -1;
    }
    return name[3] - '1';
}

std::string PortDevicePath(int port, std::string* source) {
    const std::string digit(1, static_cast<char>('1' + port));
    std::string variable = "TAVRO_COM" + digit;
    std::string ignored;
    std::string& from = source != nullptr ? *source : ignored;
    if (const char* env = std::getenv(variable.c_str()); env != nullptr && env[0] != '\0') {
        from = variable;
        return env;
    }
    char path[256];
    std::string key = "com" + digit;
    int16_t len = GetPrivateProfileString("ports", key.c_str(), "", path,
                                          static_cast<int16_t>(sizeof path), "vuk.ini");
    if (len > 0) {
        from = "[ports] " + key;
        return std::string(path, static_cast<size_t>(len));
    }
    from = "default";
    return "/dev/ttyS" + std::to_string(port);
}

bool IsPseudoTerminal(int fd, const std::string& path) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
        unsigned int major = ::major(st.st_rdev);
        if (major >= 136 && major <= 143) {
            return true;
        }
    }
    // Also reached when fstat fails or the major number lies outside the range, so the path alone
    // can still decide.
    return path.rfind("/dev/pts/", 0) == 0;
}

bool LowLatencyWanted() {
    char value[16];
    int16_t len = GetPrivateProfileString("ports", "LowLatency", "1", value,
                                          static_cast<int16_t>(sizeof value), "vuk.ini");
    if (len <= 0) {
        return true;
    }
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    // Only text that is wholly a number equal to zero declines: "0" and "00" do, while "off"
    // leaves end at its first letter and counts as yes.
    return !(*end == '\0' && number == 0);
}

bool IsUsbSysfsPath(const std::string& resolved) {
    // A USB device's directories are named usbN (the bus) and N-P.Q (its
    // ports) on the way down to the tty.
    return resolved.rfind("/sys/devices/", 0) == 0 && resolved.find("/usb") != std::string::npos;
}

bool IsUsbDevice(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    std::string node = "/sys/dev/char/" + std::to_string(::major(st.st_rdev)) + ":" +
                       std::to_string(::minor(st.st_rdev));
    // realpath follows the node's link into /sys/devices, the form IsUsbSysfsPath expects.
    char resolved[PATH_MAX];
    if (realpath(node.c_str(), resolved) == nullptr) {
        return false;
    }
    return IsUsbSysfsPath(resolved);
}

}  // namespace platform::comm
