// The one wait for everything: the front-end's input, each open port and the
// signal pipe are descriptors in one poll(). Nothing else in the platform
// sleeps.
//
// Idle rule: callers that would otherwise spin (PeekMessage finding the queue
// empty with nothing done since its last look, ReadComm finding no byte)
// call IdleWait with a bound of a few milliseconds; any input ends the wait
// at once. Work done by the platform (a message dispatched, a byte moved)
// calls NoteActivity, so a busy transfer never waits.
#pragma once

#include <cstdint>

namespace platform {

// The longest idle wait, in milliseconds.
constexpr int kIdleWaitMs = 5;

// Registers a descriptor to watch for `events` (POLLIN, POLLOUT...). When it
// becomes ready during a wait, `onReady(fd, revents, context)` runs (may be
// nullptr: readiness then only ends the wait). Registering the same fd again
// replaces the entry.
using ReadyHandler = void (*)(int fd, short revents, void* context);
void AddWaitFd(int fd, short events, ReadyHandler onReady = nullptr, void* context = nullptr);
void RemoveWaitFd(int fd);

// Waits up to maxMs in one poll() on every registered descriptor and the
// signal pipe; runs the handlers of the ready ones and turns pending signals
// into messages. Returns true when something was ready.
bool IdleWait(int maxMs);

// A cheap check (no system call unless a signal arrived): turns pending
// signals into messages. PeekMessage calls it on every look.
void DispatchPendingSignals();

void NoteActivity();
uint64_t ActivityCount();

// Installs the handlers: SIGINT and SIGHUP post WM_CLOSE to every top-level
// window; SIGTERM sends WM_ENDSESSION (wParam 1) to them and then makes
// WM_QUIT the next message. SIGPIPE is ignored. Safe to call more than once.
void InstallSignalHandlers();
// For tests: records a signal as the handler would (async-signal-safe).
void RaiseSignalForTest(int signo);

}  // namespace platform
