// What serial devices the system has, and what each COM name leads to:
// `tavro --list-ports` and the device text of the status line.
//
// Principles of operation:
// - Everything comes from the file system, never from opening a device
//   (opening a tty can raise DTR, reset a board or block on carrier):
//   /sys/class/tty names every tty; one with a "device" link is hardware,
//   except a serial-core port whose "type" is 0 (a name the UART driver
//   reserves with no UART behind it). udev's /dev/serial/by-id and by-path
//   give the stable names, the sysfs tree above the device the driver and,
//   for USB, the ids, maker, product and serial number.
// - Whether another program holds a device is read from its UUCP lock file
//   (LCK..name in /var/lock or /run/lock), the lock this driver takes and
//   checks itself; a lock file whose process is gone does not count.
// - Every path is looked up under a root directory given by the caller:
//   "" for the system, a fixture tree in tests. Symbolic links (absolute
//   ones included) are followed inside that root.
// - Text that comes from a device (USB strings) is shown with its control
//   characters replaced, so a device cannot put escape sequences on the
//   user's terminal.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace platform::comm {

// A serial device present on the system.
struct SerialDevice {
    std::string name;  // "ttyUSB0"
    std::string path;  // "/dev/ttyUSB0"
    std::vector<std::string> byId;
    std::vector<std::string> byPath;
    std::string driver;  // "ftdi_sio", "serial", "cdc_acm"; empty when none is bound
    std::string uart;    // a serial-core UART's kind ("16550A"), empty otherwise
    bool usb = false;
    std::string vendorId, productId;  // "0403", "6001"
    std::string maker, product, serial;
};

// The serial devices under `root`, sorted by path (ttyS2 before ttyS10).
std::vector<SerialDevice> ListSerialDevices(const std::string& root);

// Where a COM name leads: the path it maps to and what set it.
struct ComMapping {
    std::string path;    // as configured, e.g. /dev/serial/by-id/usb-...
    std::string source;  // "TAVRO_COM1", "[ports] com1" or "default"
};

// The mappings of COM1..COM4 now: TAVRO_COMn, the settings file's [ports]
// (read only; the file is never written) or the default.
std::array<ComMapping, 4> CurrentComMappings();

// The lines of `tavro --list-ports` for the devices under `root` and the
// mappings given: one line per device, then one for each COM name that
// leads to no device present; "No serial devices found." when there is
// none. Each line without its line end.
std::vector<std::string> PortListLines(const std::string& root,
                                       const std::array<ComMapping, 4>& coms);

// One line naming the device behind COM `port` (0..3) mapped to `path`:
// "COM1 = /dev/ttyUSB0, FT232R USB UART, serial A50285BI",
// "COM2 = /dev/ttyS1, UART 16550A", "COM3 = /dev/pts/4, a pseudo-terminal",
// "COM4 = /dev/ttyS3, not there".
std::string ComDeviceText(const std::string& root, int port, const std::string& path);

// `path` with symbolic links followed under `root` (at most 40), or empty
// when a part of it does not exist. The result is a path of the system
// (without root) that exists under root.
std::string ResolveUnder(const std::string& root, const std::string& path);

}  // namespace platform::comm
