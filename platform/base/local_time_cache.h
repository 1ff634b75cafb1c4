// The local time of day from a reading of the real-time clock, with the C
// library's conversion (localtime_r, about 100 ns) done once per second: a
// reading within the second of the previous one reuses its hour, minute and
// second. The zone is part of the key (tzset() sets timezone, daylight and
// tzname), so a zone change takes effect at the next reading, within the
// same second too.
#pragma once

#include <time.h>

#include "platform/api/win_types.h"

namespace platform {

class LocalTimeCache {
public:
    void TimeOfDay(const timespec& now, TimeRecord* t);

private:
    bool valid_ = false;
    time_t second_ = 0;
    long zone_ = 0;
    int daylight_ = 0;
    const char* names_[2] = {nullptr, nullptr};
    BYTE hour_ = 0;
    BYTE minute_ = 0;
    BYTE secondOfMinute_ = 0;
};

}  // namespace platform
