// The tick count: a test source replaces it; the system's follows the
// monotonic clock.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>

#include "platform/api/clock_api.h"
#include "platform/testing/base_testing.h"

namespace {

class FixedClock : public platform::ClockSource {
public:
    DWORD TickCount() override { return ticks++; }
    DWORD ticks = 0;
};

TEST(Clock, InstalledSourceDrivesTheTickCount) {
    FixedClock fixed;
    fixed.ticks = 0xFFFFFFFEu;
    platform::SetClockSource(&fixed);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFEu);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    EXPECT_EQ(GetTickCount(), 0u);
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
    // Each reading is the monotonic clock's, so it never goes back: the
    // unsigned step from one reading to the next (right across the 2^32
    // wrap too) is what the monotonic clock moved meanwhile.
    DWORD previous = GetTickCount();
    for (int i = 0; i < 10000; i++) {
        DWORD before = MonotonicMs();
        DWORD now = GetTickCount();
        DWORD after = MonotonicMs();
        if (now - previous > after - previous || now - before > after - before) {
            ADD_FAILURE() << "reading " << i << ": tick " << now << " after " << previous
                          << ", monotonic clock between " << before << " and " << after;
            break;
        }
        previous = now;
    }
}

}  // namespace
