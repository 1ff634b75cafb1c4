// The paint rate limit on a driven clock: however often the picture
// changes, at most one paint per interval, and every change painted within
// one interval.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/frontend/terminal/paint_pacer.h"

namespace {

struct Outcome {
    int paints = 0;
    uint64_t longestWait = 0;      // from a change to the paint that shows it
    uint64_t shortestGap = ~0ull;  // between two paints
};

// Changes at the given times; the pacer's timer fires when it asks.
Outcome Simulate(const std::vector<uint64_t>& changes, uint64_t until) {
    platform::PaintPacer pacer(33);
    Outcome run;
    uint64_t firstUnpainted = 0;
    bool unpainted = false;
    uint64_t lastPaint = 0;
    bool painted = false;
    size_t next = 0;
    for (uint64_t now = 0; now <= until; ++now) {
        while (next < changes.size() && changes[next] == now) {
            pacer.Changed(now);
            if (!unpainted) {
                unpainted = true;
                firstUnpainted = now;
            }
            ++next;
        }
        if (pacer.Delay(now) == 0 && pacer.TakeDue(now)) {
            ++run.paints;
            if (painted) {
                run.shortestGap = std::min(run.shortestGap, now - lastPaint);
            }
            painted = true;
            lastPaint = now;
            run.longestWait = std::max(run.longestWait, now - firstUnpainted);
            unpainted = false;
        }
    }
    EXPECT_FALSE(unpainted) << "a change was never painted";
    return run;
}

TEST(PaintPacer, BoundsThePaintRate) {
    std::vector<uint64_t> everyMs;
    for (uint64_t t = 0; t < 1000; ++t) {
        everyMs.push_back(t);
    }
    std::vector<uint64_t> bursts;  // ten changes at once, every 200 ms
    for (uint64_t t = 0; t < 1000; t += 200) {
        for (int i = 0; i < 10; ++i) {
            bursts.push_back(t);
        }
    }
    const struct {
        const char* name;
        std::vector<uint64_t> changes;
        int maxPaints;
        int minPaints;
    } cases[] = {
        // 0, 33, ... 990 and one for the last change, at 1023.
        {"a change every millisecond for a second", everyMs, 32, 31},
        {"bursts: one paint each, at once", bursts, 5, 5},
        {"one change", {500}, 1, 1},
        {"two changes 40 ms apart", {100, 140}, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = Simulate(c.changes, 1100);
        EXPECT_LE(run.paints, c.maxPaints);
        EXPECT_GE(run.paints, c.minPaints);
        EXPECT_LE(run.longestWait, 33u);
        if (run.paints > 1) {
            EXPECT_GE(run.shortestGap, 33u);
        }
    }
}

TEST(PaintPacer, AFirstChangeAfterQuietIsPaintedAtOnce) {
    platform::PaintPacer pacer(33);
    EXPECT_EQ(pacer.Changed(1000), 0);
    EXPECT_EQ(pacer.Changed(1001), -1);  // already due
    EXPECT_TRUE(pacer.TakeDue(1001));
    EXPECT_FALSE(pacer.TakeDue(1002));   // nothing pending
    EXPECT_EQ(pacer.Changed(1010), 24);  // the next free slot
    EXPECT_FALSE(pacer.TakeDue(1020));
    EXPECT_TRUE(pacer.TakeDue(1034));
    EXPECT_EQ(pacer.Changed(5000), 0);
}

}  // namespace
