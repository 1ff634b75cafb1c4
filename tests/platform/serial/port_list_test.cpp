// The port list on a fixture tree: a small /sys/class/tty, /sys/devices,
// /dev/serial/by-id and by-path and a lock directory, laid out as the
// kernel and udev lay them out, under a temporary root the listing is
// given.
#include "platform/serial/port_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using platform::comm::ComDeviceText;
using platform::comm::ComMapping;
using platform::comm::ListSerialDevices;
using platform::comm::PortListLines;
using platform::comm::ResolveUnder;

class PortListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.ok()); }

    const std::string& Root() const { return dir_.path(); }

    // A file under the root with `text` (and its directories).
    void File(const std::string& path, const std::string& text = "") {
        fs::create_directories(fs::path(Root() + path).parent_path());
        std::ofstream(Root() + path) << text;
    }
    void Dir(const std::string& path) { fs::create_directories(Root() + path); }
    void Link(const std::string& path, const std::string& target) {
        fs::create_directories(fs::path(Root() + path).parent_path());
        fs::create_symlink(target, Root() + path);
    }
    // A device directory bound to `driver` of `bus`.
    void Bound(const std::string& device, const std::string& bus, const std::string& driver) {
        Dir(device);
        Link(device + "/driver", "/sys/bus/" + bus + "/drivers/" + driver);
        Link(device + "/subsystem", "/sys/bus/" + bus);
        Dir("/sys/bus/" + bus + "/drivers/" + driver);
    }
    // The tty's class directory below `parent` with a device link to it.
    void Tty(const std::string& parent, const std::string& name, const char* type = nullptr) {
        std::string classDir = parent + "/tty/" + name;
        Dir(classDir);
        Link(classDir + "/device", "../../../" + fs::path(parent).filename().string());
        if (type != nullptr) {
            File(classDir + "/type", std::string(type) + "\n");
        }
        // sysfs links are relative, from /sys/class/tty.
        Link("/sys/class/tty/" + name, "../../.." + classDir);
        File("/dev/" + name);
    }

    // An on-board UART as a newer kernel shows it: the tty's device is the
    // serial core's port, below its controller, below the pnp device that
    // the "serial" driver found.
    void Uart(const std::string& name, const std::string& pnp) {
        std::string base = "/sys/devices/pnp0/" + pnp;
        Bound(base, "pnp", "serial");
        Bound(base + "/" + pnp + ":0", "serial-base", "ctrl");
        Bound(base + "/" + pnp + ":0/" + pnp + ":0.0", "serial-base", "port");
        Tty(base + "/" + pnp + ":0/" + pnp + ":0.0", name, "4");
    }
    // A USB device at `usbPort` with an interface bound to `driver`; for a
    // usb-serial driver the tty hangs below a port device of its own.
    void UsbDevice(const std::string& usbPort, const std::string& vid, const std::string& pid,
                   const std::string& maker, const std::string& product, const char* serial) {
        std::string dev = "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + usbPort;
        Bound(dev, "usb", "usb");
        File(dev + "/idVendor", vid + "\n");
        File(dev + "/idProduct", pid + "\n");
        File(dev + "/manufacturer", maker + "\n");
        File(dev + "/product", product + "\n");
        if (serial != nullptr) {
            File(dev + "/serial", std::string(serial) + "\n");
        }
    }
    std::string UsbInterface(const std::string& usbPort) {
        return "/sys/devices/pci0000:00/0000:00:14.0/usb1/" + usbPort + "/" + usbPort + ":1.0";
    }

    // The whole fixture: an on-board UART (no by-id name), a reserved
    // ttyS1 with no UART, a USB adapter with a serial number, one without,
    // a virtual console, a pty.
    void Machine() {
        Uart("ttyS0", "00:01");
        Bound("/sys/devices/platform/serial8250", "platform", "serial8250");
        Tty("/sys/devices/platform/serial8250", "ttyS1", "0");
        Uart("ttyS10", "00:05");

        UsbDevice("1-2", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI");
        Bound(UsbInterface("1-2"), "usb", "ftdi_sio");
        Bound(UsbInterface("1-2") + "/ttyUSB0", "usb-serial", "ftdi_sio");
        Tty(UsbInterface("1-2") + "/ttyUSB0", "ttyUSB0");
        Link("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
        Link("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "../../ttyUSB0");

        UsbDevice("1-3", "2341", "0043", "Arduino (www.arduino.cc)", "Uno", nullptr);
        Bound(UsbInterface("1-3"), "usb", "cdc_acm");
        Tty(UsbInterface("1-3"), "ttyACM0");
        Link("/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043-if00", "../../ttyACM0");

        Dir("/sys/devices/virtual/tty/tty1");
        Link("/sys/class/tty/tty1", "../../devices/virtual/tty/tty1");
        File("/dev/tty1");
        File("/dev/pts/3");
        Link("/tmp/cable-a", "/dev/pts/3");
        File("/home/u/notes.txt", "text\n");
    }

    TempDir dir_{"tavro-port-list"};
};

// Each device present once, sorted by path (ttyS10 after ttyS0), with
// what sysfs and udev say of it; the reserved ttyS1 and the virtual
// console are no devices.
TEST_F(PortListTest, ListsTheDevicesWithWhatTheyAre) {
    Machine();
    std::vector<std::string> paths;
    for (const auto& d : ListSerialDevices(Root())) {
        paths.push_back(d.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS10",
                                               "/dev/ttyUSB0"}));

    const std::array<ComMapping, 4> coms = {{
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "TAVRO_COM1"},
        {"/dev/ttyS0", "default"},
        {"/tmp/cable-a", "[ports] com3"},
        {"/dev/ttyUSB9", "TAVRO_COM4"},
    }};
    // A live holder of ttyUSB0 (this process), a stale lock of ttyACM0.
    File("/run/lock/LCK..ttyUSB0", std::to_string(getpid()) + "\n");
    File("/var/lock/LCK..ttyACM0", "  99999999\n");
    const std::string self = std::to_string(getpid());
    const std::vector<std::string> expected = {
        "/dev/ttyACM0: USB 2341:0043 Arduino (www.arduino.cc) Uno; driver cdc_acm; by-id "
        "/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043-if00; no COM name leads to it; not "
        "locked",
        "/dev/ttyS0: UART 16550A; driver serial; COM2 (default); not locked",
        "/dev/ttyS10: UART 16550A; driver serial; no COM name leads to it; not locked",
        "/dev/ttyUSB0: USB 0403:6001 FTDI FT232R USB UART, serial A50285BI; driver ftdi_sio; by-id "
        "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0; by-path "
        "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0; COM1 = "
        "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (TAVRO_COM1); in use: "
        "locked by process " +
            self + " (/run/lock/LCK..ttyUSB0)",
        "COM3 = /tmp/cable-a ([ports] com3): a pseudo-terminal, /dev/pts/3; not locked",
        "COM4 = /dev/ttyUSB9 (TAVRO_COM4): not there",
    };
    std::vector<std::string> lines = PortListLines(Root(), coms);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
}

// A COM name that leads to no serial device present says what it leads
// to; two names of one device are both on its line.
TEST_F(PortListTest, SaysWhatEachComNameLeadsTo) {
    Machine();
    struct Case {
        const char* path;
        const char* said;  // after "COMn = <path> (source): "
    };
    const Case cases[] = {
        {"/dev/ttyS1", "no UART behind /dev/ttyS1 (the serial driver only reserves the name)"},
        {"/dev/tty1", "a virtual terminal (/dev/tty1), not a serial device"},
        {"/dev/pts/3", "a pseudo-terminal, /dev/pts/3; not locked"},
        {"/home/u/notes.txt", "a regular file (/home/u/notes.txt), not a serial device"},
        {"/home/u", "a directory (/home/u), not a serial device"},
        {"/dev/serial/by-id/usb-gone-if00-port0", "not there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::array<ComMapping, 4> coms = {{{"/dev/ttyS0", "default"},
                                           {"/dev/ttyS0", "[ports] com2"},
                                           {"/dev/ttyUSB0", "default"},
                                           {c.path, "TAVRO_COM4"}}};
        std::vector<std::string> lines = PortListLines(Root(), coms);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), std::string("COM4 = ") + c.path + " (TAVRO_COM4): " + c.said);
        EXPECT_EQ(lines[1],
                  "/dev/ttyS0: UART 16550A; driver serial; COM1 (default), COM2 ([ports] com2); "
                  "not locked");
    }
}

TEST_F(PortListTest, SaysWhenThereIsNoSerialDevice) {
    Dir("/sys/devices/virtual/tty/tty1");
    Link("/sys/class/tty/tty1", "../../devices/virtual/tty/tty1");
    std::array<ComMapping, 4> coms = {{{"/dev/ttyS0", "default"},
                                       {"/dev/ttyS1", "default"},
                                       {"/dev/ttyS2", "default"},
                                       {"/dev/ttyS3", "default"}}};
    EXPECT_EQ(
        PortListLines(Root(), coms),
        (std::vector<std::string>{
            "No serial devices found.", "COM1 = /dev/ttyS0 (default): not there",
            "COM2 = /dev/ttyS1 (default): not there", "COM3 = /dev/ttyS2 (default): not there",
            "COM4 = /dev/ttyS3 (default): not there"}));
}

// The status line's text for a port: the device, and for USB its product
// and serial number.
TEST_F(PortListTest, NamesTheDeviceOfAPort) {
    Machine();
    struct Case {
        int port;
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {0, "/dev/ttyUSB0", "COM1 = /dev/ttyUSB0, FT232R USB UART, serial A50285BI"},
        {0, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "COM1 = /dev/ttyUSB0, FT232R USB UART, serial A50285BI"},
        {1, "/dev/ttyACM0", "COM2 = /dev/ttyACM0, Uno"},
        {1, "/dev/ttyS0", "COM2 = /dev/ttyS0, UART 16550A"},
        {2, "/tmp/cable-a", "COM3 = /dev/pts/3, a pseudo-terminal"},
        {3, "/dev/ttyS7", "COM4 = /dev/ttyS7, not there"},
        {3, "/dev/ttyS1",
         "COM4 = /dev/ttyS1, no UART behind /dev/ttyS1 (the serial driver only reserves the "
         "name)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ComDeviceText(Root(), c.port, c.path), c.text);
    }
}

// A USB string is outside input: it never reaches the terminal with its
// control characters.
TEST_F(PortListTest, ControlCharactersFromADeviceAreNotShown) {
    UsbDevice("1-4", "1a86", "7523", "Evil\x1b]0;owned\x07", "CH340\x1b[2J \xc2\x9b\xc3\xa9",
              "S\x9b"
              "1");
    Bound(UsbInterface("1-4"), "usb", "ch341");
    Bound(UsbInterface("1-4") + "/ttyUSB3", "usb-serial", "ch341-uart");
    Tty(UsbInterface("1-4") + "/ttyUSB3", "ttyUSB3");
    // UTF-8 stays ("\xc3\xa9"); C1 controls, raw or in UTF-8, do not.
    EXPECT_EQ(ComDeviceText(Root(), 0, "/dev/ttyUSB3"),
              "COM1 = /dev/ttyUSB3, CH340?[2J ?\xc3\xa9, serial S?1");
    std::vector<std::string> lines = PortListLines(
        Root(), {{{"/dev/ttyUSB3", "default"}, {"", "default"}, {"", "default"}, {"", "default"}}});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].find('\x1b'), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find('\x07'), std::string::npos) << lines[0];
}

// Links are followed inside the root, absolute ones too; a loop or a
// missing part gives nothing.
TEST_F(PortListTest, ResolvesLinksInsideTheRoot) {
    File("/dev/ttyUSB0");
    Link("/dev/serial/by-id/usb-x", "../../ttyUSB0");
    Link("/tmp/abs", "/dev/serial/by-id/usb-x");
    Link("/tmp/loop-a", "/tmp/loop-b");
    Link("/tmp/loop-b", "loop-a");
    Link("/tmp/dangling", "/dev/nothing");
    struct Case {
        const char* path;
        const char* resolved;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-x", "/dev/ttyUSB0"},
        {"/tmp/abs", "/dev/ttyUSB0"},
        {"/tmp/../dev/./ttyUSB0", "/dev/ttyUSB0"},
        {"/tmp/loop-a", ""},
        {"/tmp/dangling", ""},
        {"/dev/missing", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ResolveUnder(Root(), c.path), c.resolved);
    }
}

}  // namespace
