// The tick count and the time of day: a test source replaces both; the
// system clock is monotonic and local.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "platform/api/clock_api.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"

namespace {

class FixedClock : public platform::ClockSource {
public:
    DWORD TickCount() override { return ticks++; }
    void TimeOfDay(TimeRecord* t) override { *t = time; }
    DWORD ticks = 0;
    TimeRecord time{};
};

TEST(Clock, InstalledSourceDrivesBothReadings) {
    FixedClock fixed;
    fixed.ticks = 0xFFFFFFFEu;
    fixed.time = TimeRecord{59, 23, 99, 59};
    platform::SetClockSource(&fixed);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFEu);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    EXPECT_EQ(GetTickCount(), 0u);
    TimeRecord t{};
    GetTimeOfDay(&t);
    EXPECT_EQ(t.ti_hour, 23);
    EXPECT_EQ(t.ti_min, 59);
    EXPECT_EQ(t.ti_sec, 59);
    EXPECT_EQ(t.ti_hund, 99);
    platform::SetClockSource(nullptr);
    // Back on the system clock: the source is no longer read.
    DWORD before = fixed.ticks;
    GetTickCount();
    EXPECT_EQ(fixed.ticks, before);
}

DWORD MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                              static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

TEST(Clock, SystemTicksFollowTheMonotonicClock) {
    DWORD low = MonotonicMs();
    DWORD tick = GetTickCount();
    DWORD high = MonotonicMs();
    EXPECT_LE(tick - low, high - low);
    DWORD previous = GetTickCount();
    for (int i = 0; i < 10000; i++) {
        DWORD now = GetTickCount();
        // Unsigned difference: correct across the 2^32 wrap too.
        EXPECT_LT(now - previous, 1000u);
        previous = now;
    }
}

// Seconds since midnight of a reading, and of the C library's local time.
long SecondsOf(const TimeRecord& t) {
    return t.ti_hour * 3600L + t.ti_min * 60L + t.ti_sec;
}

long LocalSecondsNow() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
}

TEST(Clock, TimeOfDayIsTheLocalTime) {
    std::optional<std::string> savedTz;
    if (const char* tz = getenv("TZ")) {
        savedTz = tz;
    }
    for (const char* zone : {"UTC0", "XYZ-5:30", "ABC8"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        tzset();
        TimeRecord t{};
        GetTimeOfDay(&t);
        EXPECT_LT(t.ti_hour, 24);
        EXPECT_LT(t.ti_min, 60);
        EXPECT_LT(t.ti_sec, 60);
        EXPECT_LT(t.ti_hund, 100);
        long diff = (LocalSecondsNow() - SecondsOf(t) + 86400) % 86400;
        // A second boundary may pass between the two readings.
        EXPECT_TRUE(diff <= 1 || diff == 86399) << "diff " << diff;
    }
    if (savedTz) {
        setenv("TZ", savedTz->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Clock, HundredthsMove) {
    TimeRecord first{};
    GetTimeOfDay(&first);
    TimeRecord later = first;
    // A real wait: the hundredths change within a few readings over 30 ms.
    for (int i = 0;
         i < 30 && SecondsOf(later) * 100 + later.ti_hund == SecondsOf(first) * 100 + first.ti_hund;
         i++) {
        timespec ms{0, 1000000};
        nanosleep(&ms, nullptr);
        GetTimeOfDay(&later);
    }
    EXPECT_NE(SecondsOf(later) * 100 + later.ti_hund, SecondsOf(first) * 100 + first.ti_hund);
}

}  // namespace
