// For the serial driver's own files: the open port's record and the
// operations its files share (the port table, the queues' traffic with the
// device, the waits).
//
// Principles of operation:
// - A port is one non-blocking descriptor, opened exclusively (flock, then
//   TIOCEXCL, then a UUCP lock file) and put in raw mode at once; its
//   earlier settings are restored at CloseComm.
// - Input goes from one read() straight into ReadComm's buffer while the
//   receive ring is empty, the input is not marked and the buffer is as
//   large as the ring (a reader of single bytes is served from the ring,
//   which reads the kernel in bulk): ReadComm reads the
//   device itself, and while it waits for input the wait's handler leaves
//   the input to it. Otherwise (input that comes while the program is not
//   reading, or marked input) the ring is filled in bulk: one read() of all
//   its free space, when the one wait reports input. Bytes that came with a
//   line error (marked by PARMRK) sit in the ring as error entries. Where
//   the device keeps error counters they are read with the data.
// - The transmit ring holds only what the kernel could not take at once; it
//   is sent as the line takes it (on later calls and from the wait, which
//   watches the descriptor for POLLOUT while bytes are queued). A write
//   larger than the kernel and the ring take waits in the one wait, as the
//   line drains them, up to the caller's deadline.
// - Time is the platform clock (GetTickCount) and every sleep is the one
//   wait, so the CTS timeout and the drain deadline follow a driven clock
//   and a signal ends a sleep at once.
// - A device that vanishes (EIO, hangup, an unplugged adapter) is reported
//   once as CE_IOE; the driver then stops watching it and every call fails
//   quietly until CloseComm.
#pragma once

#include <linux/serial.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/win_types.h"
#include "platform/base/unique_fd.h"
#include "platform/serial/comm_kernel_termios.h"
#include "platform/serial/comm_rings.h"
#include "platform/serial/comm_termios.h"

namespace platform::comm {

constexpr int kPortCount = 4;
// The CTS timeout before SetCommState has given one.
constexpr uint32_t kDefaultCtsTimeoutMs = 1000;

struct Port {
    int id = 0;
    UniqueFd fd;
    std::string path;
    std::string lockPath;
    bool pty = false;
    bool vanished = false;
    bool watching = false;
    short watched = 0;
    // TransmitCommChar is waiting for room in the kernel: watch POLLOUT,
    // and leave the transmit ring alone meanwhile (its byte goes first).
    bool charWaiting = false;
    // ReadComm is waiting for input it reads itself: the wait's handler only
    // notes that input came (inputReady) and leaves it in the kernel.
    bool readerWaiting = false;
    bool inputReady = false;

    bool haveSaved = false;
    KernelTermios saved{};
    // What the last accepted SetCommState applied. Until one, `line` keeps
    // its defaults (no marking, no NUL stripping, no CTS flow, no parity)
    // and only the CTS timeout needs `configured` to fall back on.
    bool configured = false;
    LineSettings line;
    DCB dcb{};

    uint16_t errors = 0;  // pending CE_ bits

    ReceiveRing rx;
    std::vector<uint8_t> raw;       // one read's bytes, before decoding
    std::vector<uint16_t> decoded;  // and after
    MarkDecoder decoder;

    TransmitRing tx;
    DWORD txStallSince = 0;  // when the transmit ring last moved
    bool ctsTimeoutNoted = false;

    // The last read emptied the kernel's input queue, during the wait with
    // this count (WaitCount): until the next wait, only bytes that came in
    // the moments since can be there.
    bool kernelDrained = false;
    uint64_t drainedInWait = 0;

    bool haveIcount = false;
    serial_icounter_struct icount{};

    // A USB adapter put in low-latency mode at the open; its earlier
    // ASYNC_LOW_LATENCY bit comes back at the close.
    bool lowLatencySet = false;

    explicit Port(int fdIn) : fd(fdIn) {}
    int Fd() const { return fd.Get(); }
    uint32_t CtsTimeoutMs() const { return configured ? line.ctsTimeoutMs : kDefaultCtsTimeoutMs; }
    uint16_t LineErrorBit() const;
};

// The open port with this number, nullptr when it is not open.
Port* FindPort(int id);

// Errors after which the device is gone for good.
bool DeviceGone(int err);

// Watches the descriptor for what the queues need: input while the receive
// ring has room, output room while bytes wait (or a byte of
// TransmitCommChar does).
void UpdateWatch(Port& p);
// The device is gone: CE_IOE, the transmit ring emptied, no more watching.
void Vanish(Port& p);
// One read() of all the free space of the receive ring.
void Fill(Port& p);
// One read() of up to `count` bytes straight into out (the receive ring
// empty, the input not marked); NUL bytes left out with stripNul. Returns
// how many bytes it stored; 0 when none waited (kernelDrained then set) or
// the device is gone.
size_t ReadDirect(Port& p, uint8_t* out, size_t count);
// Hands queued bytes to the kernel as far as it takes them; notes the CTS
// timeout when they have not moved for that long.
void PumpTx(Port& p);
// Real devices: lets the kernel send what it holds, then discards only what
// is still stuck (behind CTS) at the deadline, so a later close cannot hang.
// A pty is left alone.
void DrainOrDiscard(Port& p);
// Waits until queued(context) reports nothing left (0, or -1: it cannot
// tell) or timeoutMs have passed on the platform clock; true when nothing is
// left.
bool WaitForDrain(DWORD timeoutMs, int (*queued)(void* context), void* context);
// ReadComm's sleep with nothing to hand out: until input, a signal or the
// program's wake time.
void WaitForInput();
// Sleeps in the one wait until something is ready or ms have passed.
void WaitAtMost(DWORD ms);

// Why the last OpenComm failed (device path, system error, hint), as it was
// reported; empty after a successful open (comm_open.cpp).
extern std::string lastOpenError;

}  // namespace platform::comm
