// For tests only: what the tests of the one wait and of signals need from
// platform/base. Implemented in platform/testing, which only test programs
// link.
#pragma once

#include "platform/api/clock_api.h"

namespace platform {

// Delivers signo (SIGINT, SIGHUP or SIGTERM) to the calling thread through
// the program's own handlers, installing them first: the signal is recorded
// and wakes a wait exactly as one from outside would.
void RaiseSignalForTest(int signo);

// Drops the signals recorded and not yet dispatched, and leaves no policy
// installed (the window system's reset installs its own again).
void ForgetPendingSignals();

// Installs a clock source for the tick count and the wait's sleeps (nullptr
// restores the system clock). Not owned.
void SetClockSource(ClockSource* source);

// Bounds the sleep of a look at an empty queue: test programs look again and
// again with nothing to wake them (kForever: the program's own sleep).
void SetQueueSleepLimit(int ms);

}  // namespace platform
