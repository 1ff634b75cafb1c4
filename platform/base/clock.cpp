// The tick count and the time of day, from the system clocks unless a test
// has installed a source of its own.
#include <time.h>

#include <cstdint>

#include "platform/api/clock_api.h"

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

    void TimeOfDay(TimeRecord* t) override {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        time_t seconds = now.tv_sec;
        tm local{};
        if (localtime_r(&seconds, &local) == nullptr) {
            *t = TimeRecord{};
            return;
        }
        t->ti_hour = static_cast<BYTE>(local.tm_hour);
        t->ti_min = static_cast<BYTE>(local.tm_min);
        // A leap second (tm_sec 60) is held at 59 so the seconds of the day
        // never pass 86399.
        t->ti_sec = static_cast<BYTE>(local.tm_sec > 59 ? 59 : local.tm_sec);
        t->ti_hund = static_cast<BYTE>(now.tv_nsec / 10000000);
    }
};

SystemClock systemClock;
ClockSource* currentSource = &systemClock;

}  // namespace

void SetClockSource(ClockSource* source) {
    currentSource = source != nullptr ? source : &systemClock;
}

int ClockSleepFor(int ms) {
    return currentSource->SleepFor(ms);
}

}  // namespace platform

DWORD GetTickCount() {
    return platform::currentSource->TickCount();
}

void GetTimeOfDay(TimeRecord* t) {
    if (t == nullptr) {
        return;
    }
    platform::currentSource->TimeOfDay(t);
}
