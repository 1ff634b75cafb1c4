// The paint rate limit.
#include "platform/frontend/terminal/paint_pacer.h"

#include <sys/timerfd.h>
#include <time.h>

namespace platform {

void ArmPaintTimer(int timerFd, int64_t delayMs) {
    struct itimerspec when {};
    if (delayMs >= 0) {
        // A zero value would disarm the timer: "at once" is a microsecond.
        int64_t ns = delayMs == 0 ? 1000 : delayMs * 1000000;
        when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    timerfd_settime(timerFd, 0, &when, nullptr);
}

// Holds at most one pending paint: Changed books its time, and TakeDue clears it and starts the
// next interval.
int64_t PaintPacer::Changed(uint64_t nowMs) {
    if (pending_) {
        return -1;
    }
    pending_ = true;
    // Last paint at 100, interval 33, change at 110: due at 133, so 23 is returned.
    uint64_t free = painted_ ? lastPaint_ + interval_ : nowMs;
    dueAt_ = free > nowMs ? free : nowMs;
    return static_cast<int64_t>(dueAt_ - nowMs);
}

bool PaintPacer::TakeDue(uint64_t nowMs) {
    if (!pending_ || nowMs < dueAt_) {
        return false;
    }
    pending_ = false;
    painted_ = true;
    lastPaint_ = nowMs;
    return true;
}

int64_t PaintPacer::Delay(uint64_t nowMs) const {
    if (!pending_) {
        return -1;
    }
    return dueAt_ > nowMs ? static_cast<int64_t>(dueAt_ - nowMs) : 0;
}

}  // namespace platform
