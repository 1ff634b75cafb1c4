// A clock that tests drive: the tick count moves only when the test says so
// (or by a fixed step on every reading).
#pragma once

#include "platform/api/clock_api.h"
#include "platform/testing/base_testing.h"
#include "tests/fakes/installed_fake.h"

class DrivenClock : public InstalledFake<platform::ClockSource, platform::SetClockSource> {
public:
    DWORD TickCount() override {
        DWORD now = ticks_;
        Advance(stepMs_);
        return now;
    }

    // With waitsAdvance, a platform wait that finds nothing ready moves the
    // clock on by its bound instead of sleeping, so a timeout inside a
    // platform call passes at once.
    int SleepFor(int ms) override {
        if (!waitsAdvance_) {
            return ms;
        }
        Advance(static_cast<DWORD>(ms));
        return 0;
    }
    void SetWaitsAdvance(bool on) { waitsAdvance_ = on; }

    // Moves the clock forward.
    void Advance(DWORD ms) { ticks_ += ms; }
    void SetTicks(DWORD ticks) { ticks_ = ticks; }
    // Every TickCount() reading advances the clock by ms afterwards.
    void SetStepPerTickReading(DWORD ms) { stepMs_ = ms; }
    DWORD Ticks() const { return ticks_; }

private:
    DWORD ticks_ = 1000;
    DWORD stepMs_ = 0;
    bool waitsAdvance_ = false;
};
