/*
 * Builds render scripts by appending segments, converting milliseconds into the 100-ns units that
 * segments store; each builder returns the script so calls can chain, and length sums the
 * durations of one pass.
 */
#include "platform/endpoints/RenderScript.h"

#include "platform/endpoints/EndpointTypes.h"

namespace platform::endpoints {

RenderScript& RenderScript::tone(double frequency, std::int64_t milliseconds, double amplitude, std::uint32_t flags,
                                 std::int64_t skewMilliseconds) {
  Segment segment;
  segment.kind = Segment::Kind::Tone;
  // For example, 50 ms becomes 500,000 units; the skew is converted the same way and may be
  // negative to report earlier positions.
  segment.duration = milliseconds * kUnitsPerMillisecond;
  segment.frequency = frequency;
  segment.amplitude = amplitude;
  segment.flags = flags;
  segment.positionSkew = skewMilliseconds * kUnitsPerMillisecond;
  return add(segment);
}

RenderScript& RenderScript::pause(std::int64_t milliseconds) {
  Segment segment;
  segment.kind = Segment::Kind::Pause;
  segment.duration = milliseconds * kUnitsPerMillisecond;
  return add(segment);
}

RenderScript& RenderScript::add(const Segment& segment) {
  m_segments.push_back(segment);
  return *this;
}

std::int64_t RenderScript::length() const {
  std::int64_t total = 0;
  for (const auto& segment : m_segments) total += segment.duration;
  return total;
}

}  // namespace platform::endpoints
