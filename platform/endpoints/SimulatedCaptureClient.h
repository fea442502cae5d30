#pragma once
// The capture service of a simulated audio client: the packets of its loopback stream.

#include <memory>

#include "platform/endpoints/CaptureClient.h"

namespace platform::endpoints {

class LoopbackStream;

class SimulatedCaptureClient final : public CaptureClient {
public:
  explicit SimulatedCaptureClient(std::shared_ptr<LoopbackStream> stream);
  std::optional<Packet> nextPacket() override;
  void releasePacket(std::uint32_t frames) override;

private:
  std::shared_ptr<LoopbackStream> m_stream;
};

}  // namespace platform::endpoints
