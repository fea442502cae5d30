#include "platform/base/SteadyClock.h"

namespace platform {
namespace {

// The first call fixes the origin, so Now is near zero at the first reading; a function-local
// static is initialised once even across threads.
std::chrono::steady_clock::time_point Origin() {
  static const auto origin = std::chrono::steady_clock::now();
  return origin;
}

}  // namespace

Clock::Duration SteadyClock::Now() const {
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - Origin());
}

std::optional<std::chrono::steady_clock::duration> SteadyClock::RealTimeUntil(Duration deadline) const {
  const auto left = (Origin() + deadline) - std::chrono::steady_clock::now();
  // A deadline already past gives a zero wait rather than a negative duration.
  return left > std::chrono::steady_clock::duration::zero() ? left : std::chrono::steady_clock::duration::zero();
}

}  // namespace platform
