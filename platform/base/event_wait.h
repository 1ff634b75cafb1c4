// The one wait for everything: the front-end's input, each open port and the
// signal pipe are descriptors in one poll(). Nothing else in the platform
// sleeps, and the wait runs no program code: it runs the platform's own
// readiness handlers (a port filling its queue) and records signals, and
// returns. Signals become messages only when the message queue is looked at
// (DispatchPendingSignals), between the program's steps.
//
// Idle rule: callers that would otherwise spin (PeekMessage finding the queue
// empty with nothing done since its last look, ReadComm finding no byte)
// sleep in IdleWait until input, a signal or the program's wake time
// (WakeAfter); only a caller that polls without a wake time set (ReadComm)
// bounds its sleep, by kIdleWaitMs. Any input ends the wait at once. Work
// done by the platform (a message dispatched, a byte moved) calls
// NoteActivity, so a busy transfer never waits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The wait of a caller that polls without telling its deadline (ReadComm
// with no wake time set), in milliseconds: any input ends it at once, so it
// only bounds how far past such a caller's deadline it may look again.
// The program's own loops set their wake time and sleep exactly to it.
constexpr int kIdleWaitMs = 10;

// The most descriptors watched at once (the table is fixed: a wait
// allocates nothing).
constexpr size_t kMaxWaitFds = 16;

// Registers a descriptor to watch for `events` (POLLIN, POLLOUT...). When it
// becomes ready during a wait, `onReady(fd, revents, context)` runs (may be
// nullptr: readiness then only ends the wait). Registering the same fd again
// replaces the entry. False when fd is negative or the table is full.
//
// The wait never spins on a descriptor that stays ready:
// - POLLHUP, POLLERR or POLLNVAL end the registration. The handler runs once
//   with them in `revents`, and afterwards the entry is dropped unless the
//   handler itself registered the fd again (AddWaitFd). The owner should
//   RemoveWaitFd such a descriptor in its handler (the serial driver does);
//   the drop is the defence when it does not.
// - Input (POLLIN) must be consumed by the handler or, without one, by the
//   owner at its next look; input left unread ends every wait at once.
// Handlers may add and remove entries (their own or others'); an entry
// removed or registered anew by an earlier handler of the same wait does not
// get its handler called for the old readiness.
using ReadyHandler = void (*)(int fd, short revents, void* context);
bool AddWaitFd(int fd, short events, ReadyHandler onReady = nullptr, void* context = nullptr);
void RemoveWaitFd(int fd);

// Waits up to maxMs (kForever: until something is ready) in one poll() on
// every registered descriptor and the signal pipe, and never past the
// program's wake time (WakeAfter); runs the handlers of the ready ones. A signal ends the wait and
// stays pending (SignalPending) until it is dispatched. Returns true when something was ready or a
// signal came. Under a driven clock (ClockSource::SleepFor) the sleep may pass at once.
constexpr int kForever = -1;
bool IdleWait(int maxMs);

// How long a look at an empty queue (PeekMessage) sleeps at most when
// nothing else ends it: kForever in the program, which then sleeps until
// input, a signal or its wake time. Test programs, which look again and
// again with nothing to wake them, bound it (platform/testing).
int& QueueSleepLimit();

// Whether the program has a wake time that has not come yet.
bool WakeTimeSet();
// How many waits have begun: a caller can tell whether the process slept
// between two of its steps.
uint64_t WaitCount();

// True from a signal's arrival until DispatchPendingSignals has handed it on.
// No system call.
bool SignalPending();
// How many of those signals (SIGINT, SIGHUP, SIGTERM) have arrived since the
// process began, dispatched or not: a caller can tell whether the run was
// ended by one. No system call.
uint64_t SignalCount();

// A cheap check (no system call unless a signal arrived): hands pending
// signals to the installed policy, which turns them into messages.
// PeekMessage calls it on every look.
void DispatchPendingSignals();
// What pending signals become: SIGINT or SIGHUP set closeWindows, SIGTERM
// endSession. The window system installs its policy; until one is installed
// signals stay pending.
using SignalPolicy = void (*)(bool closeWindows, bool endSession);
void SetSignalPolicy(SignalPolicy policy);

// The read end of the signal self-pipe, for a blocking wait elsewhere that
// must end when a signal arrives (the console's prompts): it is readable
// while a signal is pending. Never read from it; -1 when it cannot be made.
int SignalWakeFd();

void NoteActivity();
uint64_t ActivityCount();

// Installs the handlers: SIGINT and SIGHUP post WM_CLOSE to every top-level
// window (with no top-level window, WM_QUIT is posted instead, so an
// interrupt always ends the program); SIGTERM sends WM_ENDSESSION (wParam 1)
// to them and then makes WM_QUIT the next message. SIGPIPE and SIGXFSZ are ignored. Safe
// to call more than once.
void InstallSignalHandlers();

}  // namespace platform
