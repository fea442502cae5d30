/*
 * Opens an audio client on the endpoint's mix format and then the endpoint's peak meter, and
 * scales the peak to a 16-bit level.
 */
#include "audrel/EndpointMeter.h"

#include <cmath>

namespace audrel {

namespace ep = platform::endpoints;

EndpointMeter::EndpointMeter(ep::EndpointEnumerator& endpoints, const std::wstring& id) {
  m_client = endpoints.activateAudioClient(id);
  if (!m_client) return;
  const auto mix = m_client->mixFormat();
  // The peak meter is activated only after the client has been initialised; if any step fails,
  // m_meter stays null.
  if (!mix || !m_client->initialize(ep::AudioClient::StreamMode::Plain, kBufferDuration, *mix)) return;
  m_meter = endpoints.activatePeakMeter(id);
}

int EndpointMeter::reading() {
  if (!m_meter) return 0;
  const auto peak = m_meter->peakValue();
  if (!peak || !std::isfinite(*peak) || *peak <= 0.0f) return 0;
  if (*peak >= 1.0f) return 32767;
  // For example, a peak of 0.5 gives 16383.
  return static_cast<int>(*peak * 32767.0f);
}

}  // namespace audrel
