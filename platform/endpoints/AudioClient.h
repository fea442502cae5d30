#pragma once
// An audio client of one endpoint, always in shared mode: it reports the endpoint's mix format,
// is initialised once (optionally for loopback capture of a render endpoint, that is, capturing
// what the endpoint plays), and then hands out its capture service and starts and stops the stream.
// Threading: one caller at a time.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/endpoints/CaptureClient.h"
#include "platform/endpoints/EndpointTypes.h"

namespace platform::endpoints {

class AudioClient {
public:
  enum class StreamMode { Plain, Loopback };

  virtual ~AudioClient() = default;
  // The format the endpoint mixes in; nothing when it cannot be read.
  virtual std::optional<MixFormat> mixFormat() = 0;
  // Prepares a shared-mode stream of FORMAT with a buffer of BUFFERDURATION (100-ns units).
  virtual bool initialize(StreamMode mode, std::int64_t bufferDuration, const MixFormat& format) = 0;
  // The buffer's size in frames, after initialize.
  virtual std::optional<std::uint32_t> bufferFrames() = 0;
  // The capture service, after initialize; nothing when the stream cannot capture.
  virtual std::unique_ptr<CaptureClient> captureClient() = 0;
  virtual bool start() = 0;
  virtual bool stop() = 0;
};

}  // namespace platform::endpoints
