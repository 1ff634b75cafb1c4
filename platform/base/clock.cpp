// The tick count and the time of day, from the system clocks unless a test
// has installed a source of its own.
#include <time.h>

#include <cstdint>

#include "platform/api/clock_api.h"
#include "platform/base/local_time_cache.h"

namespace platform {

void LocalTimeCache::TimeOfDay(const timespec& now, TimeRecord* t) {
    bool sameZone = zone_ == timezone && daylight_ == daylight && names_[0] == tzname[0] &&
                    names_[1] == tzname[1];
    if (!valid_ || now.tv_sec != second_ || !sameZone) {
        time_t seconds = now.tv_sec;
        tm local{};
        if (localtime_r(&seconds, &local) == nullptr) {
            valid_ = false;
            *t = TimeRecord{};
            return;
        }
        // localtime_r may have set the zone up on its first use: key on the
        // zone as it stands after the conversion.
        valid_ = true;
        second_ = now.tv_sec;
        zone_ = timezone;
        daylight_ = daylight;
        names_[0] = tzname[0];
        names_[1] = tzname[1];
        hour_ = static_cast<BYTE>(local.tm_hour);
        minute_ = static_cast<BYTE>(local.tm_min);
        // A leap second (tm_sec 60) is held at 59 so the seconds of the day
        // never pass 86399.
        secondOfMinute_ = static_cast<BYTE>(local.tm_sec > 59 ? 59 : local.tm_sec);
    }
    t->ti_hour = hour_;
    t->ti_min = minute_;
    t->ti_sec = secondOfMinute_;
    t->ti_hund = static_cast<BYTE>(now.tv_nsec / 10000000);
}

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
        cache_.TimeOfDay(now, t);
    }

private:
    LocalTimeCache cache_;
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
