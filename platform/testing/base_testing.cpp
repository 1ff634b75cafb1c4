// The tests' view of platform/base, through its own interface: a raised
// signal runs the installed handler, and pending signals are dropped by
// dispatching them to a policy that does nothing.
#include "platform/testing/base_testing.h"

#include <signal.h>

#include "platform/base/clock_source.h"
#include "platform/base/event_wait.h"

namespace platform {
namespace {

void IgnoreSignals(bool, bool) {}

}  // namespace

void RaiseSignalForTest(int signo) {
    InstallSignalHandlers();
    raise(signo);
}

void ForgetPendingSignals() {
    SetSignalPolicy(IgnoreSignals);
    DispatchPendingSignals();
    SetSignalPolicy(nullptr);
}

void SetClockSource(ClockSource* source) {
    CurrentClockSource() = source != nullptr ? source : &SystemClockSource();
}

void SetQueueSleepLimit(int ms) {
    QueueSleepLimit() = ms;
}

}  // namespace platform
