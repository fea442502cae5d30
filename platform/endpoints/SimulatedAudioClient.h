#pragma once
// An audio client on a simulated endpoint. Loopback streams of a render endpoint deliver what its
// render script plays; a plain stream on a capture endpoint delivers nothing (the simulation has
// no microphone signal here, only the meter's peak).

#include <memory>

#include "platform/endpoints/AudioClient.h"
#include "platform/endpoints/SimulatedEndpoint.h"

namespace platform::endpoints {

class LoopbackStream;
class SimulatedClock;

class SimulatedAudioClient final : public AudioClient {
public:
  SimulatedAudioClient(std::shared_ptr<SimulatedClock> clock, SimulatedEndpoint endpoint);

  std::optional<MixFormat> mixFormat() override;
  bool initialize(StreamMode mode, std::int64_t bufferDuration, const MixFormat& format) override;
  std::optional<std::uint32_t> bufferFrames() override;
  std::unique_ptr<CaptureClient> captureClient() override;
  bool start() override;
  bool stop() override;

private:
  std::shared_ptr<SimulatedClock> m_clock;
  const SimulatedEndpoint m_endpoint;
  std::optional<std::uint32_t> m_bufferFrames;  // set once initialised
  std::shared_ptr<LoopbackStream> m_stream;
};

}  // namespace platform::endpoints
