// Part of every test program. Tests look at an empty message queue again and
// again with nothing to wake them (no terminal, no port, no wake time),
// where the program itself would sleep until a signal comes: in tests such
// a look sleeps a few milliseconds at most. A test of the program's own
// sleep sets the limit back to kForever while it runs.
#include "platform/base/event_wait.h"
#include "platform/testing/base_testing.h"

namespace {

const bool kLimited = (platform::SetQueueSleepLimit(platform::kIdleWaitMs), true);

}  // namespace
