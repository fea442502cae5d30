/*
 * Maps a server device's sample spec to a mix format and captures from a server source through a
 * record stream. PulseAudioClient checks the requested format in initialize(), which creates one
 * PulseRecordStream. start() and stop() open and release the server stream on that object, and
 * every PulseCaptureClient from captureClient() shares it, so packets come from whichever stream
 * is currently open. nextPacket() peeks one fragment and releasePacket() drops it, so each packet
 * must be released before the next can be taken. Every stream call runs under the connection's
 * lock.
 */
#include "platform/endpoints/pulse/PulseAudioClient.h"

#include <chrono>
#include <vector>

namespace platform::endpoints {

MixFormat MixFormatOf(const pa_sample_spec& spec) {
  MixFormat format;
  format.channels = spec.channels;
  format.sampleRate = spec.rate;
  // Mono sets only 0x4 and stereo 0x3; any other count sets the lowest N bits, e.g. 6 channels
  // give 0x3F.
  format.channelMask = spec.channels == 1 ? 0x4u : spec.channels == 2 ? 0x3u : (1u << spec.channels) - 1;
  format.formatTag = kFormatTagExtensible;
  switch (spec.format) {
    case PA_SAMPLE_FLOAT32LE: format.bitsPerSample = 32; format.subFormat = SampleType::IeeeFloat; break;
    case PA_SAMPLE_S16LE: format.bitsPerSample = 16; format.subFormat = SampleType::Pcm; break;
    case PA_SAMPLE_S32LE: format.bitsPerSample = 32; format.subFormat = SampleType::Pcm; break;
    case PA_SAMPLE_S24LE: format.bitsPerSample = 24; format.subFormat = SampleType::Pcm; break;
    case PA_SAMPLE_U8: format.bitsPerSample = 8; format.subFormat = SampleType::Pcm; break;
    // Any other sample format keeps its byte size but is marked Other, which initialize() refuses.
    default: format.bitsPerSample = static_cast<std::uint16_t>(pa_sample_size(&spec) * 8); format.subFormat = SampleType::Other; break;
  }
  format.validBitsPerSample = format.bitsPerSample;
  // Worked example: stereo 16-bit at 48000 Hz gives blockAlign 2*16/8 = 4 and avgBytesPerSec
  // 4*48000 = 192000.
  format.blockAlign = static_cast<std::uint16_t>(format.channels * format.bitsPerSample / 8);
  format.avgBytesPerSec = format.blockAlign * format.sampleRate;
  return format;
}

std::int64_t SteadyUnits() {
  // Dividing nanoseconds by 100 makes one unit 100 ns, the clock that packet positions from
  // nextPacket() are anchored to.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count() / 100;
}

// A record stream and the capture service over it. The stream lives from start() to stop(); the
// capture service outlives neither the client nor the stream object, which it shares.
class PulseRecordStream {
public:
  PulseRecordStream(std::shared_ptr<pulse::PulseConnection> connection, pa_sample_spec spec)
      : m_connection(std::move(connection)), m_spec(spec), m_frameBytes(pa_frame_size(&spec)) {}
  ~PulseRecordStream() { stop(); }

  bool start(const std::string& source, const pa_channel_map& map) {
    pulse::PulseConnection::Lock lock(*m_connection);
    // start() on a running stream keeps it and succeeds, so repeated starts are harmless.
    if (m_stream) return true;
    if (pa_context_get_state(m_connection->context()) != PA_CONTEXT_READY) return false;
    m_stream = pa_stream_new(m_connection->context(), "loopback capture", &m_spec, &map);
    if (!m_stream) return false;
    pa_stream_set_state_callback(
        m_stream, [](pa_stream*, void* c) { static_cast<pulse::PulseConnection*>(c)->signal(); }, m_connection.get());
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    // fragsize asks for about 20 ms per read, e.g. 48000 Hz stereo float gives 960 frames of 8
    // bytes = 7680 bytes; the -1 fields leave the rest to the server.
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(20 * PA_USEC_PER_MSEC, &m_spec));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    // Any failure (connect refused, the wait ending early, or a final state other than READY)
    // releases the half-made stream so a later start() can try again.
    if (pa_stream_connect_record(m_stream, source.c_str(), &attr, flags) < 0 ||
        !m_connection->waitUntil([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; }) ||
        pa_stream_get_state(m_stream) != PA_STREAM_READY) {
      releaseStream();
      return false;
    }
    // The first packet after each start re-anchors the position to the clock.
    m_first = true;
    return true;
  }

  void stop() {
    pulse::PulseConnection::Lock lock(*m_connection);
    releaseStream();
  }

  std::optional<CaptureClient::Packet> nextPacket() {
    pulse::PulseConnection::Lock lock(*m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) return std::nullopt;
    // A peeked fragment must be dropped before libpulse hands out the next, so no new packet is
    // given while one is unreleased.
    if (m_peeked) return std::nullopt;
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0) return std::nullopt;
    m_peeked = true;
    CaptureClient::Packet packet;
    packet.frames = static_cast<std::uint32_t>(bytes / m_frameBytes);
    // The duration is in kUnitsPerSecond units, e.g. 960 frames at 48000 Hz last
    // kUnitsPerSecond/50.
    const std::int64_t duration = static_cast<std::int64_t>(packet.frames) * kUnitsPerSecond / m_spec.rate;
    if (m_first) {
      m_first = false;
      // The first packet's start is its arrival time minus its own length, so it ends at now;
      // later positions only add each packet's duration, so they stay gapless.
      m_position = SteadyUnits() - duration;
    }
    packet.position = m_position;
    m_position += duration;
    // libpulse reports a hole as a null data pointer with a nonzero length; it is still dropped on
    // release like real data.
    if (data) {
      packet.data = static_cast<const std::byte*>(data);
    } else {
      // A hole: the server lost this much.
      m_zeros.assign(bytes, std::byte{0});
      // The zero buffer lives in this object and is reused, so its pointer stays good until the
      // next hole reassigns it.
      packet.data = m_zeros.data();
      packet.flags = packet_flag::kDataDiscontinuity;
    }
    return packet;
  }

  void releasePacket() {
    pulse::PulseConnection::Lock lock(*m_connection);
    // Dropping only while a fragment is peeked makes a repeated or stray release harmless.
    if (m_stream && m_peeked) pa_stream_drop(m_stream);
    m_peeked = false;
  }

private:
  void releaseStream() {
    if (!m_stream) return;
    // A fragment a capture client still holds is dropped here, so after stop() that packet's data
    // must not be read.
    if (m_peeked) pa_stream_drop(m_stream);
    m_peeked = false;
    // Clearing the callback first stops it from signalling the connection once the stream is gone.
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
  }

  std::shared_ptr<pulse::PulseConnection> m_connection;
  const pa_sample_spec m_spec;
  const std::size_t m_frameBytes;
  pa_stream* m_stream{nullptr};
  bool m_peeked{false};
  bool m_first{true};
  std::int64_t m_position{0};
  std::vector<std::byte> m_zeros;
};

namespace {

class PulseCaptureClient final : public CaptureClient {
public:
  explicit PulseCaptureClient(std::shared_ptr<PulseRecordStream> stream) : m_stream(std::move(stream)) {}
  std::optional<Packet> nextPacket() override { return m_stream->nextPacket(); }
  // The frame count is ignored: the whole peeked fragment is dropped at once.
  void releasePacket(std::uint32_t) override { m_stream->releasePacket(); }

private:
  std::shared_ptr<PulseRecordStream> m_stream;
};

}  // namespace

PulseAudioClient::PulseAudioClient(std::shared_ptr<pulse::PulseConnection> connection, std::string source,
                                   pa_sample_spec spec, pa_channel_map map)
    : m_connection(std::move(connection)), m_source(std::move(source)), m_spec(spec), m_map(map) {}

PulseAudioClient::~PulseAudioClient() {
  // Releases the server stream; capture clients still holding the stream object then get no
  // packets.
  if (m_stream) m_stream->stop();
}

std::optional<MixFormat> PulseAudioClient::mixFormat() { return MixFormatOf(m_spec); }

bool PulseAudioClient::initialize(StreamMode, std::int64_t bufferDuration, const MixFormat& format) {
  // A second initialize() fails, so the format is fixed for the client's life.
  if (m_initialized) return false;
  const MixFormat mine = MixFormatOf(m_spec);
  // The request must match the device in sample type, channel count, rate and bit depth; the
  // channel mask and StreamMode are not checked.
  if (sampleTypeOf(format) != sampleTypeOf(mine) || format.channels != mine.channels ||
      format.sampleRate != mine.sampleRate || format.bitsPerSample != mine.bitsPerSample ||
      sampleTypeOf(mine) == SampleType::Other)
    return false;
  // bufferDuration is in kUnitsPerSecond units, e.g. kUnitsPerSecond/5 at 48000 Hz gives 9600
  // frames.
  m_bufferFrames = static_cast<std::uint32_t>(bufferDuration * m_spec.rate / kUnitsPerSecond);
  m_initialized = true;
  // The stream object is made here but opened only by start(); captureClient() shares it.
  m_stream = std::make_shared<PulseRecordStream>(m_connection, m_spec);
  return true;
}

std::optional<std::uint32_t> PulseAudioClient::bufferFrames() {
  if (!m_initialized) return std::nullopt;
  return m_bufferFrames;
}

std::unique_ptr<CaptureClient> PulseAudioClient::captureClient() {
  if (!m_initialized) return nullptr;
  return std::make_unique<PulseCaptureClient>(m_stream);
}

// An uninitialized client fails without touching the server.
bool PulseAudioClient::start() { return m_initialized && m_stream->start(m_source, m_map); }

bool PulseAudioClient::stop() {
  if (!m_initialized) return false;
  m_stream->stop();
  return true;
}

}  // namespace platform::endpoints
