// When to paint: at most once per interval, however often the picture
// changes. A change paints at once when the last paint is an interval old,
// otherwise at the next free slot; changes until then share that paint. So
// a transfer that changes the title and the pane on every line costs a
// bounded number of paints a second and never waits for the screen.
#pragma once

#include <cstdint>

namespace platform {

class PaintPacer {
public:
    // About 30 paints a second.
    static constexpr uint64_t kDefaultIntervalMs = 33;

    explicit PaintPacer(uint64_t intervalMs = kDefaultIntervalMs) : interval_(intervalMs) {}

    // The picture changed at nowMs. Returns the milliseconds from now at
    // which to paint (0: at once), or -1 when a paint is already due then.
    int64_t Changed(uint64_t nowMs);
    // Whether a paint is due at nowMs; when it is, it counts as done then.
    bool TakeDue(uint64_t nowMs);
    // Milliseconds from nowMs to the pending paint (0 when overdue), -1 when
    // none is pending.
    int64_t Delay(uint64_t nowMs) const;
    bool Pending() const { return pending_; }

private:
    uint64_t interval_;
    bool pending_ = false;
    bool painted_ = false;
    uint64_t lastPaint_ = 0;
    uint64_t dueAt_ = 0;
};

// Sets the timerfd `timerFd` to expire delayMs from now (0: at once), or
// disarms it for a delay below 0 (nothing pending).
void ArmPaintTimer(int timerFd, int64_t delayMs);

}  // namespace platform
