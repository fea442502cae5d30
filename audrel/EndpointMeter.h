#pragma once
// The process-wide endpoint meter: the peak meter of one endpoint, opened with an audio client
// initialised on the endpoint's mix format (a capture endpoint's meter reads only while a stream
// is open on it). A meter whose opening failed on the way still exists and reads 0.

#include <memory>
#include <string>

#include "platform/endpoints/EndpointEnumerator.h"

namespace audrel {

class EndpointMeter {
public:
  static constexpr std::int64_t kBufferDuration = 100 * platform::endpoints::kUnitsPerMillisecond;

  // A meter of no endpoint (it was not found): it reads 0.
  EndpointMeter() = default;
  // Opens the meter of endpoint ID.
  EndpointMeter(platform::endpoints::EndpointEnumerator& endpoints, const std::wstring& id);

  // The current peak × 32767, truncated; 0 when there is no meter or the reading fails.
  int reading();

private:
  std::unique_ptr<platform::endpoints::AudioClient> m_client;
  std::unique_ptr<platform::endpoints::PeakMeter> m_meter;
};

}  // namespace audrel
