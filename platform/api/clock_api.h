// The clock: the tick count from a monotonic clock. Tests drive it through a
// ClockSource of their own, installed through the test hooks
// (platform/testing/base_testing.h).
#pragma once

#include "platform/api/win_types.h"

// Milliseconds since the system started, wrapping at 2^32.
DWORD GetTickCount();

// The program's next deadline, ms from now (its answer timeout, the end of a
// silence): a platform call that sleeps until input comes (ReadComm with its
// queue empty, PeekMessage on an empty queue) returns by then at the latest,
// so the caller sees its deadline pass on time without waking before. A
// later call replaces the time; once it has come and a wait has ended for
// it, it is forgotten.
void WakeAfter(DWORD ms);
// Forgets the wake time: a loop that set one calls this when it is done, so
// a later loop's waits are not held to it.
void CancelWake();

namespace platform {
// A clock that tests can drive. The default reads CLOCK_MONOTONIC for the
// tick count.
struct ClockSource {
    virtual ~ClockSource() = default;
    virtual DWORD TickCount() = 0;
    // The platform's wait is about to sleep up to ms (never -1) with nothing
    // ready yet: returns how long it really sleeps. A driven clock may move
    // itself on by ms and return 0, so a timeout passes without real time.
    virtual int SleepFor(int ms) { return ms; }
};
// What the installed source says about a sleep of ms (see SleepFor).
int ClockSleepFor(int ms);
}  // namespace platform
