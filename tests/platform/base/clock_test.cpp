// The tick count and the time of day: a test source replaces both; the
// system clock is monotonic and local.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/api/clock_api.h"
#include "platform/api/file_api.h"
#include "platform/api/window_api.h"
#include "platform/base/local_time_cache.h"

namespace {

class FixedClock : public platform::ClockSource {
public:
    DWORD TickCount() override { return ticks++; }
    void TimeOfDay(TimeRecord* t) override { *t = time; }
    DWORD ticks = 0;
    TimeRecord time{};
};

// A reading as hh:mm:ss.hh.
std::string TimeText(const TimeRecord& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", t.ti_hour, t.ti_min, t.ti_sec,
                  t.ti_hund);
    return text;
}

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
    EXPECT_EQ(TimeText(t), "23:59:59.99");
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

// The local time of day, converted once per second: exact across second,
// minute and midnight boundaries and when the zone changes within a second.
class LocalTimeCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = getenv("TZ")) {
            savedTz_ = tz;
        }
    }
    void TearDown() override {
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    static void Zone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    std::optional<std::string> savedTz_;
};

TEST_F(LocalTimeCacheTest, EachReadingGivesItsOwnSecond) {
    struct Case {
        const char* zone;
        time_t seconds;  // since the epoch (a midnight in UTC)
        long nanoseconds;
        long secondOfDay;
        int hundredths;
    };
    const time_t day = 20000L * 86400;  // 2024-10-04, 00:00 UTC
    const Case cases[] = {
        {"UTC0", day + 0, 0, 0, 0},
        {"UTC0", day + 59, 999000000, 59, 99},
        {"UTC0", day + 60, 0, 60, 0},  // the next minute
        {"UTC0", day + 60, 5000000, 60, 0},
        {"UTC0", day + 3599, 990000000, 3599, 99},
        {"UTC0", day + 3600, 0, 3600, 0},  // the next hour
        {"UTC0", day + 86399, 990000000, 86399, 99},
        {"UTC0", day + 86400, 0, 0, 0},  // midnight: the next day begins
        {"UTC0", day + 86400, 10000000, 0, 1},
        {"UTC0", day + 59, 0, 59, 0},  // the clock set back
        // The zone changes within one second: the same reading, new hours.
        {"UTC0", day + 3600, 500000000, 3600, 50},
        {"XYZ-2", day + 3600, 600000000, 3 * 3600, 60},
        {"ABC5", day + 3600, 700000000, 20 * 3600, 70},
        {"ABC5", day + 3600, 800000000, 20 * 3600, 80},
    };
    platform::LocalTimeCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.seconds - day) + "." +
                     std::to_string(c.nanoseconds / 10000000));
        Zone(c.zone);
        TimeRecord t{};
        cache.TimeOfDay(timespec{c.seconds, c.nanoseconds}, &t);
        EXPECT_EQ(SecondsOf(t), c.secondOfDay);
        EXPECT_EQ(t.ti_hund, c.hundredths);
    }
}
