#pragma once
// The real clock: milliseconds of the system's monotonic clock since the first reading in this
// process. The default process clock. Threading: safe from any thread.

#include "platform/base/Clock.h"

namespace platform {

class SteadyClock final : public Clock {
public:
  Duration Now() const override;
  std::optional<std::chrono::steady_clock::duration> RealTimeUntil(Duration deadline) const override;
};

}  // namespace platform
