// The serial devices of the system and where each COM name leads, read
// from sysfs, udev's /dev/serial links and the lock files (port_list.h).
#include "platform/serial/port_list.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>

#include "platform/api/comm_api.h"
#include "platform/frontend/frontend.h"
#include "platform/serial/comm_lock.h"
#include "platform/serial/comm_port.h"
#include "platform/serial/comm_ports.h"

namespace platform::comm {
namespace {

// Finds the serial devices present, works out which COM names lead to each, and words the result
// for the user. PortListLines resolves the four configured paths with ResolveUnder, lists the ttys
// through ReadTty, and joins the two by comparing resolved paths; a COM name that matches no
// device is explained by WhatItIs. ComDeviceText does the same for one port. File lookups take a
// root prefix, empty for the running system, while paths passed between functions and shown to the
// user leave it out. Device nodes are only examined by name and stat, not opened.
constexpr int kMostLinks = 40;

// Drops the empty pieces that leading, trailing or doubled slashes make: "/dev//ttyS0/" gives
// "dev" and "ttyS0".
std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        if (slash > at) {
            parts.push_back(path.substr(at, slash - at));
        }
        at = slash + 1;
    }
    return parts;
}

// Reverses Components; an empty list is the top directory "/".
std::string Joined(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        path += "/" + part;
    }
    return path.empty() ? "/" : path;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Climbing ends at "/", whose parent is itself. The loops that walk up the tree therefore stop on
// a path of length 1.
std::string Parent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

// Uses lstat, so a symbolic link counts as present even when its target is missing.
bool Exists(const std::string& root, const std::string& path) {
    struct stat st {};
    return lstat((root + path).c_str(), &st) == 0;
}

// The names in a directory under root, "." and ".." left out.
std::vector<std::string> Entries(const std::string& root, const std::string& dir) {
    std::vector<std::string> names;
    // A directory that cannot be opened reads as an empty one, so a system without /dev/serial
    // simply yields no stable names.
    DIR* d = opendir((root + dir).c_str());
    if (d == nullptr) {
        return names;
    }
    while (const dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(d);
    return names;
}

// Text from a device (a USB string, a link's name) fit to show on a
// terminal: a control character (C0, DEL, C1 as a byte or in UTF-8) or a
// byte that is no part of valid UTF-8 becomes '?'; other UTF-8 stays.
std::string Shown(const std::string& text) {
    std::string shown;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone gives the sequence length. 0 marks a byte that cannot begin one: a
        // stray continuation byte (80 to BF), C0, C1, or F5 and above.
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        bool control = lead < 0x20 || lead == 0x7F ||
                       (length == 2 && valid && lead == 0xC2 &&
                        static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (!valid || control) {
            shown += '?';
            // After an invalid lead only one byte is skipped, so what follows is judged afresh: E2
            // 41 becomes "?A". A valid C1 control such as C2 85 is skipped whole and leaves a
            // single '?'.
            i += valid ? length : 1;
            continue;
        }
        shown.append(text, i, length);
        i += length;
    }
    return shown;
}

// A sysfs attribute: its first line, at most 256 bytes; empty when absent.
std::string Attribute(const std::string& root, const std::string& path) {
    std::ifstream in(root + path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        return {};
    }
    // The cut comes before Shown, so a character split at the limit ends up as '?' and not as
    // broken UTF-8.
    if (line.size() > 256) {
        line.resize(256);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
        line.pop_back();
    }
    return Shown(line);
}

// The kinds of serial-core UARTs by their "type" number (the kernel's
// PORT_ values); a number not named here shows as the number.
std::string UartName(const std::string& type) {
    static const std::map<std::string, std::string> kNames = {
        {"1", "8250"},   {"2", "16450"},   {"3", "16550"}, {"4", "16550A"},   {"5", "Cirrus"},
        {"6", "16650"},  {"7", "16650V2"}, {"8", "16750"}, {"9", "Startech"}, {"10", "16C950"},
        {"11", "16654"}, {"12", "16850"},  {"13", "RSA"},
    };
    auto it = kNames.find(type);
    return it == kNames.end() ? "type " + type : it->second;
}

// ttyS2 before ttyS10: runs of digits compare as numbers.
bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        bool da = a[i] >= '0' && a[i] <= '9';
        bool db = b[j] >= '0' && b[j] <= '9';
        if (da && db) {
            size_t ei = a.find_first_not_of("0123456789", i);
            size_t ej = b.find_first_not_of("0123456789", j);
            ei = ei == std::string::npos ? a.size() : ei;
            ej = ej == std::string::npos ? b.size() : ej;
            std::string na = a.substr(i, ei - i);
            std::string nb = b.substr(j, ej - j);
            // Strips leading zeros but keeps the last digit: "007" becomes "7". For "000" the
            // search finds nothing, and the min limits the erase to two characters, leaving "0".
            na.erase(0, std::min(na.find_first_not_of('0'), na.size() - 1));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size() - 1));
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text. No conversion to an integer takes place, so a long run of digits
            // cannot overflow.
            if (na.size() != nb.size()) {
                return na.size() < nb.size();
            }
            if (na != nb) {
                return na < nb;
            }
            // Equal numbers may differ in leading zeros, so each side advances past its own run.
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    // At least one side is used up here. The shorter name comes first, as "ttyS" before "ttyS1",
    // and two used-up sides compare as equal, which std::sort requires.
    return a.size() - i < b.size() - j;
}

// The driver bound nearest the device: the serial core's own "port" and
// "ctrl" devices (bus serial-base) stand between a UART's tty and the
// driver that found the UART, so they are passed over.
std::string DriverOf(const std::string& root, const std::string& device) {
    for (std::string dir = device; dir.size() > 1; dir = Parent(dir)) {
        std::string driver = ResolveUnder(root, dir + "/driver");
        // A directory without a driver link is normal on the way up; the search goes on with its
        // parent.
        if (driver.empty()) {
            continue;
        }
        if (BaseName(ResolveUnder(root, dir + "/subsystem")) == "serial-base") {
            continue;
        }
        return Shown(BaseName(driver));
    }
    return {};
}

// The USB device above `device`, if there is one: the first directory up
// the tree that holds idVendor.
void ReadUsb(const std::string& root, const std::string& device, SerialDevice* d) {
    for (std::string dir = device; dir.size() > 1; dir = Parent(dir)) {
        if (!Exists(root, dir + "/idVendor")) {
            continue;
        }
        d->usb = true;
        d->vendorId = Attribute(root, dir + "/idVendor");
        d->productId = Attribute(root, dir + "/idProduct");
        d->maker = Attribute(root, dir + "/manufacturer");
        d->product = Attribute(root, dir + "/product");
        d->serial = Attribute(root, dir + "/serial");
        // Stopping at the nearest match matters: the hubs further up the tree are USB devices too
        // and have an idVendor of their own.
        return;
    }
}

// What sysfs says of the tty `name`: 1 a serial device present (filled
// in), 0 a tty that is no hardware (a virtual console, ptmx), -1 a serial
// port name with no UART behind it, -2 no such tty.
int ReadTty(const std::string& root, const std::string& name, SerialDevice* d) {
    std::string dir = "/sys/class/tty/" + name;
    // A name with a slash, such as "pts/3" from /dev/pts/3, is no entry of /sys/class/tty and is
    // turned away before a path is built from it.
    if (name.empty() || name.find('/') != std::string::npos || !Exists(root, dir)) {
        return -2;
    }
    std::string device = ResolveUnder(root, dir + "/device");
    if (device.empty()) {
        return 0;
    }
    std::string type = Attribute(root, dir + "/type");
    // Only a type of "0" means that no UART was found. A tty without the attribute goes on as a
    // device, with uart left empty.
    if (type == "0") {
        return -1;
    }
    d->name = Shown(name);
    d->path = "/dev/" + d->name;
    if (!type.empty()) {
        d->uart = UartName(type);
    }
    d->driver = DriverOf(root, device);
    ReadUsb(root, device, d);
    return 1;
}

// The stable names udev made under /dev/serial/<kind> for each device.
std::map<std::string, std::vector<std::string>> StableNames(const std::string& root,
                                                            const std::string& kind) {
    // Keyed by the resolved device path, such as /dev/ttyUSB0, so that ListSerialDevices can look
    // a device up by its path.
    std::map<std::string, std::vector<std::string>> names;
    std::string dir = "/dev/serial/" + kind;
    for (const std::string& entry : Entries(root, dir)) {
        std::string target = ResolveUnder(root, dir + "/" + entry);
        // A link whose target is gone resolves to nothing and is left out.
        if (!target.empty()) {
            names[target].push_back(dir + "/" + Shown(entry));
        }
    }
    for (auto& [target, list] : names) {
        // readdir promises no order; sorting keeps the output the same from run to run.
        std::sort(list.begin(), list.end());
    }
    return names;
}

// Whether a live process holds the device at `resolved` by its lock file;
// the text to show either way.
std::string LockText(const std::string& root, const std::string& resolved) {
    std::string name = LockNameOf(resolved);
    for (const char* dir : {"/var/lock", "/run/lock"}) {
        std::string path = std::string(dir) + "/" + name;
        std::string text = Attribute(root, path);
        if (text.empty()) {
            continue;
        }
        // strtol skips leading blanks, so a process number padded with spaces reads correctly.
        long pid = std::strtol(text.c_str(), nullptr, 10);
        // kill gives 0 and negative numbers a special meaning (process groups), and a number above
        // INT_MAX would change in the cast to pid_t, so neither may reach the call below.
        if (pid <= 0 || pid > INT_MAX) {
            continue;
        }
        // Signal 0 delivers nothing and only checks that the process exists. EPERM also proves
        // that it does, just under another user. A lock file whose process has ended falls
        // through, and the next directory is tried.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) {
            return "in use: locked by process " + std::to_string(pid) + " (" + path + ")";
        }
    }
    return "not locked";
}

// Follows links through stat and accepts either sign: the major number of the node, or a path
// under /dev/pts/ when the node cannot be examined.
bool IsPtyNumber(const std::string& root, const std::string& resolved) {
    struct stat st {};
    if (stat((root + resolved).c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
        unsigned int major = ::major(st.st_rdev);
        if (major >= 136 && major <= 143) {
            return true;
        }
    }
    return resolved.rfind("/dev/pts/", 0) == 0;
}

// What a path that leads to no serial device present is.
std::string WhatItIs(const std::string& root, const std::string& resolved) {
    if (resolved.empty()) {
        return "not there";
    }
    // Asked before ReadTty, which knows no names under pts/ and would let a pseudo-terminal fall
    // through to the character device text at the end.
    if (IsPtyNumber(root, resolved)) {
        return "a pseudo-terminal, " + resolved;
    }
    if (resolved.rfind("/dev/", 0) == 0) {
        SerialDevice unused;
        // substr(5) removes "/dev/", so /dev/tty1 is looked up as tty1. The results 0 and -1 have
        // a wording of their own; with the others the file type decides.
        int tty = ReadTty(root, resolved.substr(5), &unused);
        if (tty == 0) {
            return "a virtual terminal (" + resolved + "), not a serial device";
        }
        if (tty == -1) {
            return "no UART behind " + resolved + " (the serial driver only reserves the name)";
        }
    }
    struct stat st {};
    if (stat((root + resolved).c_str(), &st) != 0) {
        return "not there";
    }
    std::string at = resolved;
    if (S_ISREG(st.st_mode)) {
        return "a regular file (" + at + "), not a serial device";
    }
    if (S_ISDIR(st.st_mode)) {
        return "a directory (" + at + "), not a serial device";
    }
    if (S_ISFIFO(st.st_mode)) {
        return "a FIFO (" + at + "), not a serial device";
    }
    if (S_ISSOCK(st.st_mode)) {
        return "a socket (" + at + "), not a serial device";
    }
    if (S_ISBLK(st.st_mode)) {
        return "a block device (" + at + "), not a serial device";
    }
    // stat has followed any link and the other file types are ruled out above, so a character
    // device is what remains.
    return "a character device (" + at + ") that is not a serial port";
}

std::string ComName(int port) {
    return "COM" + std::to_string(port + 1);
}

// Builds one line of pieces joined by "; ", for example "/dev/ttyS0: UART 16550A; driver
// serial8250; COM1 (default); not locked". Empty details are left out, but the driver, COM name
// and lock pieces are present in every line.
std::string DeviceLine(const SerialDevice& d, const std::string& coms, const std::string& lock) {
    std::vector<std::string> pieces;
    if (d.usb) {
        std::string usb = "USB " + d.vendorId + ":" + d.productId;
        for (const std::string* text : {&d.maker, &d.product}) {
            if (!text->empty()) {
                usb += " " + *text;
            }
        }
        if (!d.serial.empty()) {
            usb += ", serial " + d.serial;
        }
        pieces.push_back(usb);
    }
    if (!d.uart.empty()) {
        pieces.push_back("UART " + d.uart);
    }
    pieces.push_back(d.driver.empty() ? "no driver" : "driver " + d.driver);
    for (const std::string& name : d.byId) {
        pieces.push_back("by-id " + name);
    }
    for (const std::string& name : d.byPath) {
        pieces.push_back("by-path " + name);
    }
    pieces.push_back(coms.empty() ? "no COM name leads to it" : coms);
    pieces.push_back(lock);
    std::string line = d.path + ":";
    for (size_t i = 0; i < pieces.size(); ++i) {
        line += (i == 0 ? " " : "; ") + pieces[i];
    }
    return line;
}

}  // namespace

std::string ResolveUnder(const std::string& root, const std::string& path) {
    std::string start = path;
    if (start.empty()) {
        return {};
    }
    if (start[0] != '/') {
        char cwd[PATH_MAX];
        // A relative path starts at the working directory only for the running system; with a root
        // given it starts at the top of that root.
        start = (root.empty() && getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string()) + "/" +
                start;
    }
    std::vector<std::string> todo = Components(start);
    std::reverse(todo.begin(), todo.end());
    std::vector<std::string> done;
    int links = 0;
    while (!todo.empty()) {
        std::string part = todo.back();
        todo.pop_back();
        if (part == ".") {
            continue;
        }
        // Links in done are already replaced by their targets, so dropping the last component
        // gives the real parent. At the top ".." does nothing, which keeps the walk inside root.
        if (part == "..") {
            if (!done.empty()) {
                done.pop_back();
            }
            continue;
        }
        done.push_back(part);
        std::string here = root + Joined(done);
        struct stat st {};
        if (lstat(here.c_str(), &st) != 0) {
            return {};
        }
        if (!S_ISLNK(st.st_mode)) {
            continue;
        }
        // Links that point at each other would otherwise keep the loop going forever; the
        // forty-first link ends the search.
        if (++links > kMostLinks) {
            return {};
        }
        char target[PATH_MAX];
        ssize_t n = readlink(here.c_str(), target, sizeof target - 1);
        if (n <= 0) {
            return {};
        }
        // readlink does not terminate its result, which is why one byte of the buffer was held
        // back.
        target[n] = '\0';
        // The target takes the place of the link's own name. For /dev/serial/by-id/x with the
        // target ../../ttyUSB0, done falls back to dev, serial, by-id; the two ".." leave dev, and
        // the result is /dev/ttyUSB0.
        done.pop_back();
        // An absolute target starts over at the top of root, not at the top of the real file
        // system.
        if (target[0] == '/') {
            done.clear();
        }
        std::vector<std::string> more = Components(target);
        // Pushed last to first, so the target's first component is the next one taken.
        for (auto it = more.rbegin(); it != more.rend(); ++it) {
            todo.push_back(*it);
        }
    }
    return Joined(done);
}

std::vector<SerialDevice> ListSerialDevices(const std::string& root) {
    std::vector<SerialDevice> devices;
    std::map<std::string, std::vector<std::string>> byId = StableNames(root, "by-id");
    std::map<std::string, std::vector<std::string>> byPath = StableNames(root, "by-path");
    for (const std::string& name : Entries(root, "/sys/class/tty")) {
        SerialDevice d;
        if (ReadTty(root, name, &d) != 1) {
            continue;
        }
        // Indexing the map gives an empty list for a device udev made no link for.
        d.byId = byId[d.path];
        d.byPath = byPath[d.path];
        devices.push_back(d);
    }
    std::sort(devices.begin(), devices.end(), [](const SerialDevice& a, const SerialDevice& b) {
        return NaturalLess(a.path, b.path);
    });
    return devices;
}

std::array<ComMapping, 4> CurrentComMappings() {
    std::array<ComMapping, 4> coms;
    for (int port = 0; port < 4; ++port) {
        // The call fills in source through the pointer while its return value becomes path.
        coms[static_cast<size_t>(port)].path =
            PortDevicePath(port, &coms[static_cast<size_t>(port)].source);
    }
    return coms;
}

// Writes one line per device, then one for each COM name that led to none of them. Several COM
// names may share a device and are then listed together on its line; shown records which names are
// done.
std::vector<std::string> PortListLines(const std::string& root,
                                       const std::array<ComMapping, 4>& coms) {
    std::vector<std::string> lines;
    std::vector<SerialDevice> devices = ListSerialDevices(root);
    std::array<std::string, 4> resolved;
    std::array<bool, 4> shown = {};
    for (size_t i = 0; i < coms.size(); ++i) {
        resolved[i] = ResolveUnder(root, coms[i].path);
    }
    if (devices.empty()) {
        lines.push_back("No serial devices found.");
    }
    for (const SerialDevice& d : devices) {
        std::string names;
        for (size_t i = 0; i < coms.size(); ++i) {
            // A path that did not resolve is empty and so matches no device; its COM name is left
            // for the second loop.
            if (resolved[i] != d.path) {
                continue;
            }
            shown[i] = true;
            names += (names.empty() ? "" : ", ") + ComName(static_cast<int>(i));
            // The configured path is added only when it reached the device by another name, as in
            // "COM2 = /dev/serial/by-id/x (TAVRO_COM2)".
            if (coms[i].path != d.path) {
                names += " = " + coms[i].path;
            }
            names += " (" + coms[i].source + ")";
        }
        lines.push_back(DeviceLine(d, names, LockText(root, d.path)));
    }
    for (size_t i = 0; i < coms.size(); ++i) {
        if (shown[i]) {
            continue;
        }
        std::string line = ComName(static_cast<int>(i)) + " = " + coms[i].path + " (" +
                           coms[i].source + "): " + WhatItIs(root, resolved[i]);
        // A pseudo-terminal can be in use as a port although it is not in the device list, so its
        // lock is reported here.
        if (!resolved[i].empty() && IsPtyNumber(root, resolved[i])) {
            line += "; " + LockText(root, resolved[i]);
        }
        lines.push_back(line);
    }
    return lines;
}

std::string ComDeviceText(const std::string& root, int port, const std::string& path) {
    std::string text = ComName(port) + " = ";
    std::string resolved = ResolveUnder(root, path);
    SerialDevice d;
    // The prefix test has to stay first: substr(5) throws on a path shorter than five characters,
    // such as "/".
    if (resolved.rfind("/dev/", 0) != 0 || ReadTty(root, resolved.substr(5), &d) != 1) {
        if (resolved.empty()) {
            return text + path + ", not there";
        }
        if (IsPtyNumber(root, resolved)) {
            return text + resolved + ", a pseudo-terminal";
        }
        return text + path + ", " + WhatItIs(root, resolved);
    }
    text += d.path;
    if (d.usb) {
        // The product name is preferred; a device without one is shown by its vendor and product
        // numbers.
        text += ", " + (d.product.empty() ? "USB " + d.vendorId + ":" + d.productId : d.product);
        if (!d.serial.empty()) {
            text += ", serial " + d.serial;
        }
    } else if (!d.uart.empty()) {
        text += ", UART " + d.uart;
    }
    return text;
}

}  // namespace platform::comm

void ListCommPorts(void (*line)(LPCSTR text)) {
    using namespace platform::comm;
    for (const std::string& text : PortListLines("", CurrentComMappings())) {
        // The text belongs to the list being walked and goes away after the loop, so a callback
        // that wants to keep it must copy it.
        line(text.c_str());
    }
}

// A valid id describes the device its COM name is configured for, whether or not FindPort knows
// the port. Any other id, such as -1, picks the lowest port that FindPort returns and uses the
// path stored with it. If there is none, the front end is still called, with empty text.
void ShowCommDevice(int16_t id) {
    using namespace platform::comm;
    std::string text;
    if (id >= 0 && id < kPortCount) {
        text = ComDeviceText("", id, PortDevicePath(id));
    } else {
        for (int port = 0; port < kPortCount; ++port) {
            if (const Port* p = FindPort(port)) {
                text = ComDeviceText("", port, p->path);
                break;
            }
        }
    }
    platform::CurrentFrontEnd().PortDeviceChanged(text.c_str());
}
