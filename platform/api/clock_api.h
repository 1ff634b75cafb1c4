// The clock: the tick count from a monotonic clock, the time of day from the
// local clock. Tests drive both through a ClockSource of their own.
#pragma once

#include "platform/api/win_types.h"

// Milliseconds since the system started, wrapping at 2^32.
DWORD GetTickCount();

// The local time of day.
void GetTimeOfDay(TimeRecord* t);

namespace platform {
// A clock that tests can drive. The default reads CLOCK_MONOTONIC for the
// tick count and the local clock for the time of day.
struct ClockSource {
    virtual ~ClockSource() = default;
    virtual DWORD TickCount() = 0;
    virtual void TimeOfDay(TimeRecord* t) = 0;
};
// Installs source (nullptr restores the system clock). Not owned.
void SetClockSource(ClockSource* source);
}  // namespace platform
