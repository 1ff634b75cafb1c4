// The paint rate limit.
#include "platform/frontend/terminal/paint_pacer.h"

namespace platform {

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
