// The one wait: a table of watched descriptors, one poll() over them and the
// signal self-pipe, and the signal handlers that feed that pipe.
//
// Signals are recorded, never acted on, inside the handler: the handler sets
// a flag per signal, sets the "something pending" flag and writes one byte
// to a non-blocking pipe, which ends any poll() in progress on any thread.
// The wait itself only records: it empties the pipe and returns, and
// DispatchPendingSignals, called by the message queue between the program's
// steps, turns the flags into window messages. So no program code ever runs
// inside a wait, whichever platform call is waiting.
#include "platform/base/event_wait.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdint>

#include "platform/api/clock_api.h"

namespace platform {
namespace {

// ---- Watched descriptors ---------------------------------------------------

struct WaitEntry {
    int fd;
    short events;
    ReadyHandler onReady;
    void* context;
    // Changes on every registration, so a wait can tell whether the entry it
    // polled is still the one in the table when its handler is due.
    uint64_t generation;
};

// A fixed table: a wait allocates nothing.
std::array<WaitEntry, kMaxWaitFds> g_entries;
size_t g_entryCount = 0;

// The poll set, kept beside the table as registrations change rather than
// built for every wait: the signal pipe first, then entry i at i + 1.
std::array<pollfd, kMaxWaitFds + 1> g_pollFds;

void SetPollFd(size_t index) {
    g_pollFds[index + 1] = pollfd{g_entries[index].fd, g_entries[index].events, 0};
}

uint64_t g_nextGeneration = 1;

WaitEntry* FindEntry(int fd) {
    for (size_t i = 0; i < g_entryCount; ++i) {
        if (g_entries[i].fd == fd) {
            return &g_entries[i];
        }
    }
    return nullptr;
}

std::atomic<uint64_t> g_activity{0};

// ---- Signals -----------------------------------------------------------------

// The signals we turn into messages, and their per-signal flags.
constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

static_assert(std::atomic<sig_atomic_t>::is_always_lock_free,
              "signal flags must be lock-free to be touched from a handler");
std::atomic<sig_atomic_t> g_signalFlags[kSignalCount];
std::atomic<sig_atomic_t> g_anySignal{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free,
              "the signal count must be lock-free to be touched from a handler");
std::atomic<uint64_t> g_signalCount{0};

// The self-pipe. It lives as long as the process: a handler may run at any
// moment up to the end, so the descriptors are never closed (closing them
// could make a late handler write into a reused descriptor).
std::atomic<int> g_pipeRead{-1};
std::atomic<int> g_pipeWrite{-1};

// Creates the self-pipe once; both ends non-blocking and close-on-exec.
// Returns false when the pipe cannot be made (signals are then still
// recorded in the flags, only a wait in progress does not end at once).
bool EnsureSignalPipe() {
    if (g_pipeRead.load() >= 0) {
        return true;
    }
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        return false;
    }
    g_pipeWrite.store(fds[1]);
    g_pipeRead.store(fds[0]);
    return true;
}

int SignalIndex(int signo) {
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signo) {
            return i;
        }
    }
    return -1;
}

// Async-signal-safe: atomics and one write(2); errno is kept for the code
// the signal interrupted.
void RecordSignal(int signo) {
    int index = SignalIndex(signo);
    if (index < 0) {
        return;
    }
    int savedErrno = errno;
    g_signalFlags[index].store(1);
    g_anySignal.store(1);
    g_signalCount.fetch_add(1);
    int fd = g_pipeWrite.load();
    if (fd >= 0) {
        char byte = static_cast<char>(signo);
        // A full pipe already holds a wake-up; nothing more is needed.
        ssize_t ignored = write(fd, &byte, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

void OnSignal(int signo) {
    RecordSignal(signo);
}

// Empties the self-pipe (its bytes only carry the wake-up; the flags say
// which signals came).
void DrainSignalPipe() {
    int fd = g_pipeRead.load();
    if (fd < 0) {
        return;
    }
    char buffer[64];
    while (true) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return;
    }
}

bool TakeSignal(int signo) {
    int index = SignalIndex(signo);
    return g_signalFlags[index].exchange(0) != 0;
}

// What pending signals become; installed by the window system.
SignalPolicy g_signalPolicy = nullptr;

// The program's wake time: `delay` ms after the tick count `setAt`.
// Measured as elapsed time, so it stays right when the tick count wraps.
bool g_wakeSet = false;
DWORD g_wakeSetAt = 0;
DWORD g_wakeDelay = 0;

// ms until the wake time (0 when it has come), or kForever when none is set.
int MsUntilWake() {
    if (!g_wakeSet) {
        return kForever;
    }
    DWORD elapsed = GetTickCount() - g_wakeSetAt;
    if (elapsed >= g_wakeDelay) {
        return 0;
    }
    DWORD left = g_wakeDelay - elapsed;
    return left > static_cast<DWORD>(INT_MAX) ? INT_MAX : static_cast<int>(left);
}

// The shorter of two bounds, kForever being the longest.
int Shorter(int a, int b) {
    if (a < 0) {
        return b;
    }
    if (b < 0) {
        return a;
    }
    return a < b ? a : b;
}

uint64_t g_waitCount = 0;

// Which conditions end a descriptor's registration after its handler ran
// (see AddWaitFd in the header).
constexpr short kFinalEvents = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

bool AddWaitFd(int fd, short events, ReadyHandler onReady, void* context) {
    if (fd < 0) {
        return false;
    }
    WaitEntry entry{fd, events, onReady, context, g_nextGeneration++};
    if (WaitEntry* existing = FindEntry(fd)) {
        *existing = entry;
        SetPollFd(static_cast<size_t>(existing - g_entries.data()));
        return true;
    }
    if (g_entryCount == g_entries.size()) {
        return false;
    }
    g_entries[g_entryCount] = entry;
    SetPollFd(g_entryCount);
    ++g_entryCount;
    return true;
}

void RemoveWaitFd(int fd) {
    WaitEntry* entry = FindEntry(fd);
    if (entry == nullptr) {
        return;
    }
    // Keeps the order of the others: readiness is handled in registration order.
    size_t index = static_cast<size_t>(entry - g_entries.data());
    WaitEntry* end = g_entries.data() + g_entryCount;
    std::move(entry + 1, end, entry);
    std::move(g_pollFds.begin() + static_cast<std::ptrdiff_t>(index + 2),
              g_pollFds.begin() + static_cast<std::ptrdiff_t>(g_entryCount + 1),
              g_pollFds.begin() + static_cast<std::ptrdiff_t>(index + 1));
    --g_entryCount;
}

bool IdleWait(int maxMs) {
    if (maxMs < kForever) {
        maxMs = 0;
    }
    ++g_waitCount;
    EnsureSignalPipe();
    int untilWake = MsUntilWake();
    maxMs = Shorter(maxMs, untilWake);

    size_t count = g_entryCount;
    g_pollFds[0] = pollfd{g_pipeRead.load(), POLLIN, 0};

    int sleepMs = maxMs > 0 ? ClockSleepFor(maxMs) : maxMs;
    int ready = poll(g_pollFds.data(), count + 1, sleepMs);
    // A wait that ended at the wake time (or began after it) was the wake:
    // it fires once. Decided without another reading of the clock.
    if (untilWake == 0 || (ready == 0 && untilWake > 0 && maxMs == untilWake)) {
        g_wakeSet = false;
    }
    if (ready < 0) {
        if (errno == EINTR) {
            return true;  // a signal arrived during the wait
        }
        // The wait itself failed (out of memory, say). Keep the bound anyway
        // so the caller never spins.
        poll(nullptr, 0, sleepMs < 0 ? kIdleWaitMs : sleepMs);
        return false;
    }
    if (ready == 0) {
        return false;
    }

    if (g_pollFds[0].revents != 0) {
        DrainSignalPipe();
        --ready;
    }
    // What was ready, taken before any handler runs: handlers may add or
    // remove entries (and so move the poll set) while these are handled.
    struct Ready {
        int fd;
        short revents;
        uint64_t generation;
    };
    std::array<Ready, kMaxWaitFds> readyOnes;
    size_t readyCount = 0;
    for (size_t i = 0; i < count && readyCount < static_cast<size_t>(ready); ++i) {
        short revents = g_pollFds[i + 1].revents;
        if (revents != 0) {
            readyOnes[readyCount++] = Ready{g_entries[i].fd, revents, g_entries[i].generation};
        }
    }
    for (size_t i = 0; i < readyCount; ++i) {
        int fd = readyOnes[i].fd;
        short revents = readyOnes[i].revents;
        WaitEntry* entry = FindEntry(fd);
        if (entry == nullptr || entry->generation != readyOnes[i].generation) {
            // Removed or registered anew by an earlier handler: this
            // readiness belongs to a registration that no longer exists.
            continue;
        }
        if (entry->onReady != nullptr) {
            // Copy first: the handler may change the table.
            ReadyHandler handler = entry->onReady;
            void* context = entry->context;
            handler(fd, revents, context);
        }
        if ((revents & kFinalEvents) != 0) {
            entry = FindEntry(fd);
            if (entry != nullptr && entry->generation == readyOnes[i].generation) {
                RemoveWaitFd(fd);
            }
        }
    }
    return true;
}

int& QueueSleepLimit() {
    static int limit = kForever;
    return limit;
}

bool WakeTimeSet() {
    return g_wakeSet;
}

uint64_t WaitCount() {
    return g_waitCount;
}

bool SignalPending() {
    return g_anySignal.load(std::memory_order_relaxed) != 0;
}

uint64_t SignalCount() {
    return g_signalCount.load(std::memory_order_relaxed);
}

void SetSignalPolicy(SignalPolicy policy) {
    g_signalPolicy = policy;
}

void DispatchPendingSignals() {
    // Without a policy the signals stay pending until one is installed.
    if (g_anySignal.load(std::memory_order_relaxed) == 0 || g_signalPolicy == nullptr) {
        return;
    }
    // Clear before taking the flags: a signal arriving from here on sets it
    // again and is handled on the next look.
    g_anySignal.store(0);
    DrainSignalPipe();

    bool closeWindows = false;
    if (TakeSignal(SIGINT)) {
        closeWindows = true;
    }
    if (TakeSignal(SIGHUP)) {
        closeWindows = true;
    }
    bool endSession = TakeSignal(SIGTERM);
    if (!closeWindows && !endSession) {
        return;
    }
    NoteActivity();
    g_signalPolicy(closeWindows, endSession);
}

int SignalWakeFd() {
    EnsureSignalPipe();
    return g_pipeRead.load();
}

void NoteActivity() {
    g_activity.fetch_add(1, std::memory_order_relaxed);
}

uint64_t ActivityCount() {
    return g_activity.load(std::memory_order_relaxed);
}

void InstallSignalHandlers() {
    EnsureSignalPipe();
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The other recorded signals wait while one handler runs.
    for (int signo : kSignals) {
        sigaddset(&action.sa_mask, signo);
    }
    action.sa_flags = SA_RESTART;
    for (int signo : kSignals) {
        sigaction(signo, &action, nullptr);
    }

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    // A file-size limit (ulimit -f) then fails the write with EFBIG, which
    // the receiver reports like a full disk, instead of killing the program
    // with a line cut in half in its partial file.
    sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace platform

void CancelWake() {
    platform::g_wakeSet = false;
}

void WakeAfter(DWORD ms) {
    platform::g_wakeSet = true;
    platform::g_wakeSetAt = GetTickCount();
    platform::g_wakeDelay = ms;
}
