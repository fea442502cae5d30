#pragma once
// An audio client of one sound-server device (see PulseEndpoints): its mix format is the device's
// sample format; starting it opens a record stream on the source (for a sink, on its monitor), and
// its capture service hands out what the stream has recorded. Packet positions count the frames
// from the first packet, which is placed at its arrival time on the monotonic clock. A hole in the
// recording comes out as a packet marked as a discontinuity.
// Threading: one caller at a time; packets are taken on the capture thread.

#include <memory>
#include <string>

#include "platform/endpoints/AudioClient.h"
#include "platform/pulse/PulseConnection.h"

namespace platform::endpoints {

// The mix format that describes SPEC (SampleType::Other for a format that is neither PCM nor float).
MixFormat MixFormatOf(const pa_sample_spec& spec);
// The steady clock in 100-ns units.
std::int64_t SteadyUnits();

class PulseRecordStream;

class PulseAudioClient final : public AudioClient {
public:
  PulseAudioClient(std::shared_ptr<pulse::PulseConnection> connection, std::string source, pa_sample_spec spec,
                   pa_channel_map map);
  ~PulseAudioClient() override;

  std::optional<MixFormat> mixFormat() override;
  bool initialize(StreamMode mode, std::int64_t bufferDuration, const MixFormat& format) override;
  std::optional<std::uint32_t> bufferFrames() override;
  std::unique_ptr<CaptureClient> captureClient() override;
  bool start() override;
  bool stop() override;

private:
  std::shared_ptr<pulse::PulseConnection> m_connection;
  const std::string m_source;
  const pa_sample_spec m_spec;
  const pa_channel_map m_map;
  bool m_initialized{false};
  std::uint32_t m_bufferFrames{0};
  std::shared_ptr<PulseRecordStream> m_stream;
};

}  // namespace platform::endpoints
