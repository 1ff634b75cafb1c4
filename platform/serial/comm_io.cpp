// Traffic on an open port: the rings filled from and emptied to the device
// as the one wait reports it ready, ReadComm and WriteComm on the rings,
// TransmitCommChar straight to the kernel, the flushes, and the error bits
// and counters that GetCommError reports.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/api/clock_api.h"
#include "platform/api/comm_api.h"
#include "platform/base/event_wait.h"
#include "platform/serial/comm_port.h"

namespace platform::comm {

namespace {

void OnPortReady(int fd, short revents, void* context) {
    Port* p = static_cast<Port*>(context);
    if (p == nullptr || FindPort(p->id) != p || p->Fd() != fd) {
        return;
    }
    if (revents & POLLIN) {
        if (p->readerWaiting) {
            p->inputReady = true;
        } else {
            Fill(*p);
        }
    }
    if ((revents & POLLOUT) && !p->charWaiting) {
        PumpTx(*p);
    }
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        Vanish(*p);
    }
}

// The line errors the device counted since the last look (where its driver
// keeps counters: UARTs and most USB adapters; a pty has none).
void CollectCounters(Port& p) {
    if (!p.haveIcount || p.vanished) {
        return;
    }
    serial_icounter_struct now{};
    if (ioctl(p.Fd(), TIOCGICOUNT, &now) != 0) {
        return;
    }
    p.errors |= CounterErrors(p.icount, now, p.line.markErrors);
    p.icount = now;
}

// The bytes the queues could not take at once: the one wait watches the
// port for room (POLLOUT while the transmit ring holds bytes), moves the
// ring on into the kernel, and each time the ring has room more of the
// bytes go in. Until all are queued, or the caller's wake time comes (its
// deadline for the write; without one nothing is waited for), or a signal
// arrives. Returns the count queued; the port may have vanished.
size_t QueueAsTheLineTakes(Port& p, const uint8_t* in, size_t count) {
    size_t taken = 0;
    int id = p.id;
    for (;;) {
        taken += p.tx.Push(in + taken, count - taken);
        if (taken == count || platform::SignalPending() || !platform::WakeTimeSet()) {
            return taken;
        }
        UpdateWatch(p);
        platform::IdleWait(platform::kForever);  // room, a signal or the wake time
        if (FindPort(id) != &p || p.vanished) {
            return taken;
        }
        PumpTx(p);
    }
}

int KernelOutputQueued(void* context) {
    int queued = 0;
    if (ioctl(static_cast<Port*>(context)->Fd(), TIOCOUTQ, &queued) != 0) {
        return -1;
    }
    return queued;
}

}  // namespace

bool WaitForDrain(DWORD timeoutMs, int (*queued)(void* context), void* context) {
    // The kernel gives no event for an empty output queue, so it is asked
    // again every few milliseconds.
    constexpr DWORD kDrainStepMs = 5;
    DWORD start = GetTickCount();
    for (;;) {
        if (queued(context) <= 0) {
            return true;  // empty, or the device cannot tell
        }
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) {
            return false;
        }
        WaitAtMost(std::min(timeoutMs - elapsed, kDrainStepMs));
    }
}

bool DeviceGone(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE || err == EBADF;
}

void WaitForInput() {
    // Until the caller's wake time when it set one; a caller that polls
    // without one looks again after a few milliseconds.
    platform::IdleWait(platform::WakeTimeSet() ? platform::kForever : platform::kIdleWaitMs);
}

void WaitAtMost(DWORD ms) {
    platform::IdleWait(static_cast<int>(std::min<DWORD>(ms, INT_MAX)));
}

// A full receive ring is not watched, so a program that does not read does
// not make every wait return at once.
void UpdateWatch(Port& p) {
    if (p.vanished) {
        return;
    }
    short events = 0;
    if (p.rx.Free() >= 2) {
        events |= POLLIN;
    }
    if (p.tx.Count() > 0 || p.charWaiting) {
        events |= POLLOUT;
    }
    if (p.watching && p.watched == events) {
        return;
    }
    platform::AddWaitFd(p.Fd(), events, OnPortReady, &p);
    p.watching = true;
    p.watched = events;
}

void Vanish(Port& p) {
    if (p.vanished) {
        return;
    }
    p.vanished = true;
    p.errors |= CE_IOE;
    p.tx.Clear();
    if (p.watching) {
        platform::RemoveWaitFd(p.Fd());
        p.watching = false;
    }
}

void Fill(Port& p) {
    if (p.vanished) {
        return;
    }
    size_t freeEntries = p.rx.Free();
    if (freeEntries < 2) {
        return;
    }
    size_t want = freeEntries - 1;  // the decoder may finish a sequence begun earlier
    ssize_t n = read(p.Fd(), p.raw.data(), want);
    if (n == 0) {
        Vanish(p);  // VMIN 1: zero bytes only after a hangup
        return;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EINTR) {
            Vanish(p);
        }
        return;
    }
    p.kernelDrained = static_cast<size_t>(n) < want;
    p.drainedInWait = platform::WaitCount();
    CollectCounters(p);
    size_t entries =
        DecodeInput(&p.decoder, p.raw.data(), static_cast<size_t>(n), p.line.markErrors,
                    p.line.stripNul, p.LineErrorBit(), p.decoded.data());
    p.rx.Push(p.decoded.data(), entries);
    UpdateWatch(p);
}

size_t ReadDirect(Port& p, uint8_t* out, size_t count) {
    if (p.vanished) {
        return 0;
    }
    ssize_t n = read(p.Fd(), out, count);
    if (n == 0) {
        Vanish(p);  // VMIN 1: zero bytes only after a hangup
        return 0;
    }
    if (n < 0) {
        if (errno == EAGAIN) {
            p.kernelDrained = true;
            p.drainedInWait = platform::WaitCount();
        } else if (errno != EINTR) {
            Vanish(p);
        }
        return 0;
    }
    size_t got = static_cast<size_t>(n);
    p.kernelDrained = got < count;
    p.drainedInWait = platform::WaitCount();
    CollectCounters(p);
    if (!p.line.stripNul) {
        return got;
    }
    size_t kept = 0;
    for (size_t i = 0; i < got; ++i) {
        out[kept] = out[i];
        kept += out[i] != 0 ? 1 : 0;
    }
    return kept;
}

void PumpTx(Port& p) {
    if (p.vanished) {
        return;
    }
    while (p.tx.Count() > 0) {
        size_t chunk = 0;
        const uint8_t* front = p.tx.Front(&chunk);
        ssize_t w = write(p.Fd(), front, chunk);
        if (w > 0) {
            p.tx.Drop(static_cast<size_t>(w));
            p.txStallSince = GetTickCount();
            p.ctsTimeoutNoted = false;
            platform::NoteActivity();
            continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            break;
        }
        Vanish(p);
        return;
    }
    if (p.tx.Count() > 0 && p.line.ctsFlow && !p.ctsTimeoutNoted &&
        GetTickCount() - p.txStallSince > p.CtsTimeoutMs()) {
        p.errors |= CE_CTSTO;
        p.ctsTimeoutNoted = true;
    }
    if (p.tx.Count() == 0) {
        p.ctsTimeoutNoted = false;
    }
    UpdateWatch(p);
}

void DrainOrDiscard(Port& p) {
    if (p.pty || p.vanished) {
        return;
    }
    if (!WaitForDrain(p.CtsTimeoutMs(), KernelOutputQueued, &p)) {
        tcflush(p.Fd(), TCOFLUSH);
    }
}

}  // namespace platform::comm

using namespace platform::comm;

int16_t ReadComm(int16_t id, void* buffer, int16_t count) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        // Like a vanished port: the caller that polls it does not spin.
        WaitForInput();
        return IE_NOPEN;
    }
    if (buffer == nullptr || count <= 0) {
        return 0;
    }
    if (p->tx.Count() > 0) {
        PumpTx(*p);
    }
    auto* out = static_cast<uint8_t*>(buffer);
    size_t want = static_cast<size_t>(count);
    // A caller whose buffer holds as much as the ring would take in one read
    // gets unmarked input straight from the device when nothing is queued:
    // the read the ring would have made, into its buffer. While the last
    // read left the kernel empty the wait comes first (its handler then
    // leaves the input to this read), so an empty queue costs no read.
    bool direct =
        want + 1 >= p->rx.Capacity() && p->rx.Count() == 0 && !p->line.markErrors && !p->vanished;
    if (direct) {
        size_t got = 0;
        if (!p->kernelDrained) {
            got = ReadDirect(*p, out, want);
        }
        if (got == 0 && !p->vanished) {
            p->readerWaiting = true;
            p->inputReady = false;
            WaitForInput();
            p->readerWaiting = false;
            if (p->inputReady && p->rx.Count() == 0) {
                got = ReadDirect(*p, out, want);
            }
        }
        if (got > 0) {
            platform::NoteActivity();
            return static_cast<int16_t>(got);
        }
    } else if (p->rx.Count() == 0) {
        // The port is watched: input ends this wait at once, and the wait's
        // handler has then read it into the ring.
        WaitForInput();
    }
    if (p->rx.Count() == 0) {
        return (p->errors & CE_IOE) ? -1 : 0;
    }

    int16_t result = static_cast<int16_t>(p->rx.TakeData(out, want));
    if (result == 0) {
        // A byte that came with a line error: dropped, its bits pending. One
        // such byte a call, so each is reported on its own, as when the
        // port is read a byte at a time.
        result = static_cast<int16_t>(-static_cast<int16_t>(p->rx.TakeErrors(1, &p->errors)));
    }
    platform::NoteActivity();
    UpdateWatch(*p);
    return result;
}

int16_t WriteComm(int16_t id, const void* buffer, int16_t count) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (p->vanished) {
        return -1;
    }
    if (buffer == nullptr || count <= 0) {
        return 0;
    }
    PumpTx(*p);
    if (p->vanished) {
        return -1;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    size_t total = static_cast<size_t>(count);
    size_t taken = 0;
    if (p->tx.Count() == 0) {
        ssize_t w = write(p->Fd(), in, total);
        if (w > 0) {
            taken = static_cast<size_t>(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            Vanish(*p);
            return -1;
        }
    }
    if (taken < total && p->tx.Count() == 0) {
        p->txStallSince = GetTickCount();
    }
    taken += p->tx.Push(in + taken, total - taken);
    if (taken < total) {
        taken += QueueAsTheLineTakes(*p, in + taken, total - taken);
        if (FindPort(id) != p || p->vanished) {
            return -1;
        }
    }
    if (taken < total && !platform::SignalPending()) {
        p->errors |= CE_TXFULL;
    }
    if (taken > 0) {
        platform::NoteActivity();
    }
    UpdateWatch(*p);
    return static_cast<int16_t>(taken);
}

int16_t TransmitCommChar(int16_t id, char ch) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (p->vanished) {
        return -1;
    }
    // Straight to the kernel, ahead of anything still in the transmit ring;
    // while the kernel has no room the one wait watches for it, up to the
    // CTS timeout.
    // The clock is read only once the kernel has refused the byte.
    bool waited = false;
    DWORD start = 0;
    DWORD timeoutMs = p->CtsTimeoutMs();
    int16_t result = -1;
    for (;;) {
        ssize_t w = write(p->Fd(), &ch, 1);
        if (w == 1) {
            platform::NoteActivity();
            result = 0;
            break;
        }
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w < 0 && errno != EAGAIN) {
            Vanish(*p);
            break;
        }
        if (!waited) {
            waited = true;
            start = GetTickCount();
        }
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) {
            p->errors |= p->line.ctsFlow ? CE_CTSTO : CE_TXFULL;
            break;
        }
        p->charWaiting = true;
        UpdateWatch(*p);
        WaitAtMost(timeoutMs - elapsed);
        if (FindPort(id) != p || p->vanished) {
            return -1;
        }
    }
    p->charWaiting = false;
    UpdateWatch(*p);
    return result;
}

int16_t FlushComm(int16_t id, int16_t queue) {
    Port* p = FindPort(id);
    if (p == nullptr) {
        return IE_NOPEN;
    }
    if (queue == 0) {
        p->tx.Clear();
        p->ctsTimeoutNoted = false;
        DrainOrDiscard(*p);
        UpdateWatch(*p);
        return 0;
    }
    if (queue == 1) {
        p->rx.Clear();
        p->decoder = MarkDecoder{};
        // Right after a read that emptied the kernel's queue, with no wait
        // since, the kernel holds at most what came in those moments: the
        // same as a flush made at that read, without another system call.
        bool justDrained = p->kernelDrained && p->drainedInWait == platform::WaitCount();
        if (!p->vanished && !justDrained) {
            tcflush(p->Fd(), TCIFLUSH);
        }
        UpdateWatch(*p);
        return 0;
    }
    return IE_DEFAULT;
}

int16_t GetCommError(int16_t id, COMSTAT* stat) {
    Port* p = FindPort(id);
    if (stat != nullptr) {
        *stat = COMSTAT{};
    }
    if (p == nullptr) {
        return 0;
    }
    if (p->tx.Count() > 0) {
        PumpTx(*p);
    }
    CollectCounters(*p);
    uint16_t bits = p->errors;
    p->errors = 0;
    if (stat != nullptr) {
        stat->cbInQue = static_cast<UINT>(p->rx.Count());
        int kernelQueued = p->vanished ? 0 : std::max(KernelOutputQueued(p), 0);
        stat->cbOutQue = static_cast<UINT>(
            std::min<size_t>(p->tx.Count() + static_cast<size_t>(kernelQueued), 0xFFFF));
    }
    return static_cast<int16_t>(bits);
}
