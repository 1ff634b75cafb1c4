// Port names and the devices behind them.
#pragma once

#include <string>

namespace platform::comm {

// "com1".."com4" in any case -> 0..3; anything else -> -1.
int PortNumber(const char* name);

// The device path of port 0..3: TAVRO_COM1..TAVRO_COM4 when set and not
// empty, else the settings file's section "ports", key com1..com4 (read
// only), else /dev/ttyS0../dev/ttyS3. `source`, when given, names which:
// "TAVRO_COM1", "[ports] com1" or "default".
std::string PortDevicePath(int port, std::string* source = nullptr);

// Whether fd/path is a pseudo-terminal slave (major 136..143, or a path
// under /dev/pts/), where modem control does not exist and tcflush on
// output discards what the far end has not read yet.
bool IsPseudoTerminal(int fd, const std::string& path);

// Whether an opened USB adapter is asked for low latency: the settings
// file's section "ports", key LowLatency; 0 leaves the adapter as it is,
// anything else (or no key) asks.
bool LowLatencyWanted();

// Whether the device behind fd hangs off a USB bus: its node in sysfs
// (/sys/dev/char/MAJOR:MINOR) resolves to a path through a USB device.
bool IsUsbDevice(int fd);
// The same test on the resolved sysfs path.
bool IsUsbSysfsPath(const std::string& resolved);

}  // namespace platform::comm
