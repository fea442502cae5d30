#pragma once
// Pauses of the calling thread measured on the process clock (platform/base/Clock.h), so that
// a test which installs a manual clock decides when a pause ends.
//
// Threading: any thread; each sleeper waits on its own.

#include "platform/base/Clock.h"

namespace platform {

// Blocks until the process clock reaches DEADLINE (a value of ClockNow()).
void SleepUntil(Clock::Duration deadline);
// Blocks for DURATION of process-clock time; returns at once for zero or less.
void SleepFor(Clock::Duration duration);

}  // namespace platform
