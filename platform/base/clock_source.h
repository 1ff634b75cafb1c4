// The clock source the tick count reads, for the platform and its test hooks
// (platform/testing installs a test's source through it): the system's
// monotonic clock unless a test has installed one of its own.
#pragma once

#include "platform/api/clock_api.h"

namespace platform {

// The source in use; never null.
ClockSource*& CurrentClockSource();
// The system's monotonic clock, the source a run uses.
ClockSource& SystemClockSource();

}  // namespace platform
