#pragma once
// The packets that loopback capture of a simulated render endpoint delivers: the endpoint's render
// script laid out on the clock from the moment the stream starts. A packet becomes available when
// the clock has passed its last frame; a packet that is not released is handed out again.
// Threading: start/stop from the caller's thread, packets from the capture thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/endpoints/CaptureClient.h"
#include "platform/endpoints/EndpointTypes.h"
#include "platform/endpoints/RenderScript.h"

namespace platform::endpoints {

class SimulatedClock;

class LoopbackStream {
public:
  LoopbackStream(std::shared_ptr<SimulatedClock> clock, const MixFormat& format, RenderScript script);

  void start();
  void stop();
  std::optional<CaptureClient::Packet> nextPacket();
  void releasePacket(std::uint32_t frames);

private:
  std::int64_t framesToUnits(std::uint64_t frames) const;
  std::uint64_t unitsToFrames(std::int64_t units) const;
  void synthesize(const RenderScript::Segment& segment, std::uint32_t frames);

  std::shared_ptr<SimulatedClock> m_clock;
  const MixFormat m_format;
  const RenderScript m_script;
  std::mutex m_mutex;
  bool m_running{false};
  bool m_started{false};
  std::int64_t m_start{0};
  std::size_t m_segment{0};
  std::int64_t m_segmentStart{0};  // offset of the current segment from the start
  std::uint64_t m_frame{0};         // next frame within the current segment
  std::uint32_t m_handedOut{0};     // frames of the packet handed out and not yet released
  std::vector<float> m_samples;
  std::vector<std::byte> m_data;
};

}  // namespace platform::endpoints
