#pragma once
// The peak meter of one endpoint: the highest sample magnitude of the current period, 0.0 … 1.0.
// Threading: one caller at a time.

#include <optional>

namespace platform::endpoints {

class PeakMeter {
public:
  virtual ~PeakMeter() = default;
  // The current peak, or nothing when the reading fails.
  virtual std::optional<float> peakValue() = 0;
};

}  // namespace platform::endpoints
