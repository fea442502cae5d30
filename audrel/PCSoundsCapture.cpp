/*
 * Runs loopback capture of one render endpoint on its own thread and feeds the sound through a
 * SampleConverter to the registered callbacks. create() prepares and checks every piece before the
 * object exists, start() starts the stream and the thread, and stop() or the destructor signal the
 * stop event and join the thread. In run(), each packet becomes a deliver() call, which gathers
 * mix-format bytes in m_input and hands them to convertPending() when the buffer fills or the
 * stream breaks; converted chunks reach toCallbacks(). m_input, m_pending, m_expected and the
 * converter are used by the capture thread while it runs, and by the owner's thread only after the
 * join in stop().
 */
#include "audrel/PCSoundsCapture.h"

#include <algorithm>
#include <cstring>

namespace audrel {

namespace ep = platform::endpoints;

// Each failed step returns nullptr, and the pieces set up so far are destroyed with their
// unique_ptrs.
std::unique_ptr<PCSoundsCapture> PCSoundsCapture::create(std::shared_ptr<ep::EndpointEnumerator> endpoints,
                                                         const std::wstring& id, const ep::MixFormat& output) {
  auto client = endpoints->activateAudioClient(id);
  if (!client) return nullptr;
  const auto mix = client->mixFormat();
  if (!mix) return nullptr;
  const ep::SampleType type = ep::sampleTypeOf(*mix);
  if (type != ep::SampleType::Pcm && type != ep::SampleType::IeeeFloat) return nullptr;
  if (!client->initialize(ep::AudioClient::StreamMode::Loopback, kBufferDuration, *mix)) return nullptr;
  const auto bufferFrames = client->bufferFrames();
  // m_input takes its size from this count, so a zero count is refused.
  if (!bufferFrames || *bufferFrames == 0) return nullptr;
  auto captureClient = client->captureClient();
  if (!captureClient) return nullptr;
  // The converter hands out at most one output buffer at a time: twice the endpoint buffer's frames.
  auto converter = SampleConverter::create(*mix, output, std::size_t{2} * output.blockAlign * *bufferFrames);
  if (!converter) return nullptr;
  auto stopEvent = endpoints->createEvent();
  if (!stopEvent) return nullptr;
  return std::unique_ptr<PCSoundsCapture>(new PCSoundsCapture(std::move(endpoints), std::move(client),
                                                              std::move(captureClient), *mix, output, *bufferFrames,
                                                              std::move(converter), std::move(stopEvent)));
}

// m_input holds one endpoint buffer in mix-format bytes. Silence is byte 128 for 8-bit PCM, whose
// unsigned samples have 128 as their midpoint, and 0 for every other accepted format.
PCSoundsCapture::PCSoundsCapture(std::shared_ptr<ep::EndpointEnumerator> endpoints,
                                 std::unique_ptr<ep::AudioClient> client,
                                 std::unique_ptr<ep::CaptureClient> captureClient, const ep::MixFormat& mix,
                                 const ep::MixFormat& output, std::uint32_t bufferFrames,
                                 std::unique_ptr<SampleConverter> converter,
                                 std::unique_ptr<ep::WaitableEvent> stopEvent)
    : m_endpoints(std::move(endpoints)),
      m_client(std::move(client)),
      m_captureClient(std::move(captureClient)),
      m_mix(mix),
      m_output(output),
      m_converter(std::move(converter)),
      m_stopEvent(std::move(stopEvent)),
      m_input(static_cast<std::size_t>(mix.blockAlign) * bufferFrames),
      m_silence(ep::sampleTypeOf(mix) == ep::SampleType::Pcm && mix.bitsPerSample == 8 ? std::byte{128} : std::byte{0}) {}

// Stops only a running capture and, unlike stop(), delivers nothing, so pending input and the
// samples the converter holds are dropped.
PCSoundsCapture::~PCSoundsCapture() {
  if (m_thread.joinable()) {
    m_stopEvent->signal();
    m_thread.join();
    m_client->stop();
  }
}

// Duplicates are found by callback pointer alone: a second registration with other user data keeps
// the first user data.
void PCSoundsCapture::addCallback(AudrelPCSoundsCallback callback, void* userData) {
  std::lock_guard lock(m_callbacksMutex);
  const bool listed = std::any_of(m_callbacks.begin(), m_callbacks.end(),
                                  [&](const Registration& r) { return r.callback == callback; });
  if (!listed) m_callbacks.push_back({callback, userData});
}

void PCSoundsCapture::removeCallback(AudrelPCSoundsCallback callback) {
  std::lock_guard lock(m_callbacksMutex);
  // Removes every entry with that pointer. A delivery already under way in toCallbacks works from
  // its own copy of the list and may still call it once.
  std::erase_if(m_callbacks, [&](const Registration& r) { return r.callback == callback; });
}

bool PCSoundsCapture::start() {
  // A running capture is left as it is.
  if (m_thread.joinable()) return true;
  if (!m_client->start()) return false;
  // The gap check in run() measures the first packet against the moment of start.
  m_expected = m_endpoints->now();
  m_thread = std::thread([this] { run(); });
  return true;
}

void PCSoundsCapture::stop() {
  if (m_thread.joinable()) {
    m_stopEvent->signal();
    m_thread.join();
  }
  // The stream is stopped even when no thread ran. The final delivery then converts what is
  // pending and drains the converter, on the caller's thread.
  m_client->stop();
  deliver(nullptr, 0, true);
}

std::uint64_t PCSoundsCapture::framesSince(std::int64_t from, std::int64_t to) const {
  // Worked case: 150 ms at 48000 Hz gives 7200 frames. The division truncates, and a span that is
  // zero or negative gives none.
  if (to <= from) return 0;
  return static_cast<std::uint64_t>(to - from) * m_mix.sampleRate / ep::kUnitsPerSecond;
}

void PCSoundsCapture::run() {
  for (;;) {
    // Wakes on the stop event or after kWaitTime; a failed wait ends the thread without delivering
    // anything.
    const auto woke = m_stopEvent->wait(kWaitTime);
    if (woke == ep::WaitableEvent::WaitResult::Failed) return;
    bool packetCame = false;
    while (auto packet = m_captureClient->nextPacket()) {
      // An empty packet ends this round of draining.
      if (packet->frames == 0) {
        m_captureClient->releasePacket(0);
        break;
      }
      packetCame = true;
      // A packet that begins more than kGapThreshold after the end of the previous one is preceded
      // by the missing span as an unconverted discontinuity. Packets with unreliable timestamps
      // skip this check but still move m_expected.
      if ((packet->flags & ep::packet_flag::kTimestampError) == 0 && packet->position - m_expected > kGapThreshold) {
        deliver(nullptr, framesSince(m_expected, packet->position) * m_mix.blockAlign, true);
      }
      // The next packet is expected where this one ends: its position plus its frames converted to
      // clock units.
      m_expected = packet->position +
                   static_cast<std::int64_t>(std::uint64_t{packet->frames} * ep::kUnitsPerSecond / m_mix.sampleRate);
      const std::uint64_t bytes = std::uint64_t{packet->frames} * m_mix.blockAlign;
      if (packet->flags & ep::packet_flag::kDataDiscontinuity) {
        deliver(nullptr, bytes, true);
      } else if (packet->flags & ep::packet_flag::kSilent) {
        deliver(nullptr, bytes, false);
      } else {
        deliver(packet->data, bytes, false);
      }
      // deliver() reads the packet data, so the packet is released only after it.
      m_captureClient->releasePacket(packet->frames);
    }
    // Packets still waiting when stop was signalled have already been delivered by the loop above.
    if (woke == ep::WaitableEvent::WaitResult::Signalled) {
      // Sound that stopped before the capture did: the quiet time up to now is part of the recording.
      if (!packetCame) deliver(nullptr, framesSince(m_expected, m_endpoints->now()) * m_mix.blockAlign, false);
      return;
    }
  }
}

void PCSoundsCapture::deliver(const std::byte* data, std::uint64_t bytes, bool discontinuity) {
  // A break in the stream: what came before is converted to its end first.
  if (discontinuity) convertPending(true);
  // With no bytes, this only converts what is pending, and at a discontinuity also drains the
  // converter; stop() calls it this way.
  if (bytes == 0) {
    convertPending(discontinuity);
    return;
  }
  if (discontinuity) {
    // Rescaled in whole frames: bytes / mix rate / mix block align × output rate × output block align.
    const std::uint64_t frames = bytes / m_mix.blockAlign * m_output.sampleRate / m_mix.sampleRate;
    if (frames > 0) toCallbacks(nullptr, frames * m_output.blockAlign);
    return;
  }
  // Pending input is converted first when the new bytes would not fit, so a packet is split across
  // conversions only when it is longer than the whole buffer.
  if (m_pending + bytes > m_input.size()) convertPending(false);
  while (bytes > 0) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, m_input.size() - m_pending));
    if (data) {
      std::memcpy(m_input.data() + m_pending, data, n);
      data += n;
    } else {
      std::fill_n(m_input.data() + m_pending, n, m_silence);
    }
    m_pending += n;
    bytes -= n;
    if (bytes > 0) convertPending(false);  // more than a whole buffer: convert it piece by piece
  }
}

void PCSoundsCapture::convertPending(bool endOfStream) {
  // Converted chunks go straight to the callbacks, on whichever thread calls this.
  const auto sink = [this](const std::byte* data, std::size_t bytes) { toCallbacks(data, bytes); };
  if (m_pending > 0) m_converter->convert(m_input.data(), m_pending, sink);
  m_pending = 0;
  // At the end of a stream, the samples the rate converter still holds follow the last converted
  // input.
  if (endOfStream) m_converter->drain(sink);
}

void PCSoundsCapture::toCallbacks(const void* data, std::uint64_t bytes) {
  // The list is copied under the lock and called without it, so a callback may call addCallback or
  // removeCallback without blocking on the mutex.
  std::vector<Registration> callbacks;
  {
    std::lock_guard lock(m_callbacksMutex);
    callbacks = m_callbacks;
  }
  for (const auto& r : callbacks) r.callback(data, bytes, r.userData);
}

}  // namespace audrel
