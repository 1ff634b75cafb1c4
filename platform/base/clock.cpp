// The tick count, from the system's monotonic clock unless a test has
// installed a source of its own.
#include <time.h>

#include <cstdint>

#include "platform/base/clock_source.h"

namespace platform {

namespace {

class SystemClock : public ClockSource {
public:
    DWORD TickCount() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                      static_cast<uint64_t>(now.tv_nsec) / 1000000u;
        // Wraps at 2^32 like the 32-bit count callers expect.
        return static_cast<DWORD>(ms);
    }
};

SystemClock systemClock;
ClockSource* currentSource = &systemClock;

}  // namespace

ClockSource*& CurrentClockSource() {
    return currentSource;
}

ClockSource& SystemClockSource() {
    return systemClock;
}

int ClockSleepFor(int ms) {
    return currentSource->SleepFor(ms);
}

}  // namespace platform

DWORD GetTickCount() {
    return platform::currentSource->TickCount();
}
