// A clock that tests drive: the tick count and the time of day move only
// when the test says so (or by a fixed step on every reading).
#pragma once

#include "platform/api/clock_api.h"
#include "tests/fakes/installed_fake.h"

class DrivenClock : public InstalledFake<platform::ClockSource, platform::SetClockSource> {
public:
    DWORD TickCount() override {
        DWORD now = ticks_;
        Advance(stepMs_);
        return now;
    }
    void TimeOfDay(TimeRecord* t) override {
        DWORD s = secondsOfDay_ % 86400;
        t->ti_hour = static_cast<BYTE>(s / 3600);
        t->ti_min = static_cast<BYTE>(s / 60 % 60);
        t->ti_sec = static_cast<BYTE>(s % 60);
        t->ti_hund = static_cast<BYTE>(subSecondMs_ / 10);
    }

    // With waitsAdvance, a platform wait that finds nothing ready moves the
    // clocks on by its bound instead of sleeping, so a timeout inside a
    // platform call passes at once.
    int SleepFor(int ms) override {
        if (!waitsAdvance_) {
            return ms;
        }
        Advance(static_cast<DWORD>(ms));
        return 0;
    }
    void SetWaitsAdvance(bool on) { waitsAdvance_ = on; }

    // Moves both clocks forward; the time of day wraps at midnight.
    void Advance(DWORD ms) {
        ticks_ += ms;
        DWORD total = subSecondMs_ + ms;
        secondsOfDay_ = (secondsOfDay_ + total / 1000) % 86400;
        subSecondMs_ = total % 1000;
    }
    void SetTicks(DWORD ticks) { ticks_ = ticks; }
    void SetTimeOfDay(int hour, int minute, int second) {
        secondsOfDay_ = static_cast<DWORD>(hour * 3600 + minute * 60 + second);
        subSecondMs_ = 0;
    }
    // Every TickCount() reading advances the clocks by ms afterwards.
    void SetStepPerTickReading(DWORD ms) { stepMs_ = ms; }
    DWORD Ticks() const { return ticks_; }
    DWORD SecondsOfDayNow() const { return secondsOfDay_; }

private:
    DWORD ticks_ = 1000;
    DWORD secondsOfDay_ = 12 * 3600;
    DWORD subSecondMs_ = 0;
    DWORD stepMs_ = 0;
    bool waitsAdvance_ = false;
};
