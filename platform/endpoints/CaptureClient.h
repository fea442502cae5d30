#pragma once
// The capture service of an initialised audio client: the packets the endpoint has captured, one at
// a time, in the mix format. A packet's data stays valid until it is released; take the next one
// only after releasing the previous.
// Threading: one thread at a time (the capture thread).

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::endpoints {

class CaptureClient {
public:
  struct Packet {
    const std::byte* data{nullptr};  // frames × block align bytes
    std::uint32_t frames{0};
    std::uint32_t flags{0};  // packet_flag::…
    std::int64_t position{0};  // the time of the packet's first frame on the endpoint clock
  };

  virtual ~CaptureClient() = default;
  // The next captured packet, or nothing when none is waiting or the service failed.
  virtual std::optional<Packet> nextPacket() = 0;
  virtual void releasePacket(std::uint32_t frames) = 0;
};

}  // namespace platform::endpoints
