/*
 * Simulates an audio client over a copy of one endpoint record taken at activation, so later
 * changes to the endpoints do not reach it. initialize checks the request and creates the loopback
 * stream; captureClient, start and stop all need that stream and fail without it.
 */
#include "platform/endpoints/SimulatedAudioClient.h"

#include "platform/endpoints/LoopbackStream.h"
#include "platform/endpoints/SimulatedCaptureClient.h"

namespace platform::endpoints {

SimulatedAudioClient::SimulatedAudioClient(std::shared_ptr<SimulatedClock> clock, SimulatedEndpoint endpoint)
    : m_clock(std::move(clock)), m_endpoint(std::move(endpoint)) {}

std::optional<MixFormat> SimulatedAudioClient::mixFormat() {
  if (m_endpoint.failures.mixFormat) return std::nullopt;
  return m_endpoint.mixFormat;
}

bool SimulatedAudioClient::initialize(StreamMode mode, std::int64_t bufferDuration, const MixFormat& format) {
  // A second initialize fails, because a set buffer size marks the client as already initialised.
  if (m_endpoint.failures.initialize || m_bufferFrames || bufferDuration <= 0) return false;
  if (mode == StreamMode::Loopback && m_endpoint.flow != DataFlow::Render) return false;
  // Shared mode takes the mix format only.
  const MixFormat& mix = m_endpoint.mixFormat;
  if (format.sampleRate != mix.sampleRate || format.channels != mix.channels || format.blockAlign != mix.blockAlign ||
      sampleTypeOf(format) != sampleTypeOf(mix) || sampleTypeOf(mix) == SampleType::Other) {
    return false;
  }
  // For example, 1,000,000 units (100 ms) at 48,000 Hz gives 4,800 frames.
  m_bufferFrames = static_cast<std::uint32_t>(bufferDuration * mix.sampleRate / kUnitsPerSecond);
  // Other modes get an empty script, so their stream yields no packets.
  RenderScript script = mode == StreamMode::Loopback ? m_endpoint.signal : RenderScript{};
  m_stream = std::make_shared<LoopbackStream>(m_clock, mix, std::move(script));
  return true;
}

std::optional<std::uint32_t> SimulatedAudioClient::bufferFrames() { return m_bufferFrames; }

std::unique_ptr<CaptureClient> SimulatedAudioClient::captureClient() {
  if (!m_stream) return nullptr;
  return std::make_unique<SimulatedCaptureClient>(m_stream);
}

bool SimulatedAudioClient::start() {
  if (!m_stream || m_endpoint.failures.start) return false;
  m_stream->start();
  return true;
}

bool SimulatedAudioClient::stop() {
  if (!m_stream) return false;
  m_stream->stop();
  return true;
}

}  // namespace platform::endpoints
