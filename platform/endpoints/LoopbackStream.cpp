/*
 * Plays a render script back as loopback capture on the simulated clock. The first start fixes the
 * stream's time origin. nextPacket walks the script's segments and hands out a tone packet only
 * once the clock has passed its last frame; releasePacket then moves the position within the
 * segment forward. The data is a sine wave encoded in the mix format, rebuilt on each nextPacket
 * call.
 */
#include "platform/endpoints/LoopbackStream.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/endpoints/SampleCodec.h"
#include "platform/endpoints/SimulatedClock.h"

namespace platform::endpoints {

LoopbackStream::LoopbackStream(std::shared_ptr<SimulatedClock> clock, const MixFormat& format, RenderScript script)
    : m_clock(std::move(clock)), m_format(format), m_script(std::move(script)) {}

void LoopbackStream::start() {
  std::lock_guard lock(m_mutex);
  // Only the first start sets the origin. After a stop and a new start, every packet that fell due
  // in between is ready at once.
  if (!m_started) {
    m_started = true;
    m_start = m_clock->now();
  }
  m_running = true;
}

void LoopbackStream::stop() {
  std::lock_guard lock(m_mutex);
  m_running = false;
}

// Example: 480 frames at 48000 Hz give 100000 units, that is 10 ms.
std::int64_t LoopbackStream::framesToUnits(std::uint64_t frames) const {
  return static_cast<std::int64_t>(frames * kUnitsPerSecond / m_format.sampleRate);
}

std::uint64_t LoopbackStream::unitsToFrames(std::int64_t units) const {
  return units <= 0 ? 0 : static_cast<std::uint64_t>(units) * m_format.sampleRate / kUnitsPerSecond;
}

std::optional<CaptureClient::Packet> LoopbackStream::nextPacket() {
  std::lock_guard lock(m_mutex);
  const auto& segments = m_script.segments();
  if (!m_running || segments.empty() || m_format.sampleRate == 0) return std::nullopt;
  const std::int64_t elapsed = m_clock->now() - m_start;
  // At least one frame, so a packet duration shorter than one frame still makes progress.
  const std::uint64_t packetFrames = std::max<std::uint64_t>(1, unitsToFrames(m_script.packetDuration));
  for (;;) {
    if (m_segment >= segments.size()) {
      // Looping goes back to the first segment, but m_segmentStart keeps growing, so script time
      // runs on past the first pass.
      if (!m_script.loop || m_script.length() <= 0) return std::nullopt;
      m_segment = 0;
    }
    const auto& segment = segments[m_segment];
    const std::uint64_t totalFrames = segment.kind == RenderScript::Segment::Kind::Tone ? unitsToFrames(segment.duration) : 0;
    // A pause has no frames and is passed only once its end time has come; a finished tone is
    // passed at once.
    if (m_frame >= totalFrames) {
      const std::int64_t end = m_segmentStart + segment.duration;
      if (segment.kind == RenderScript::Segment::Kind::Pause && end > elapsed) return std::nullopt;
      m_segmentStart = end;
      ++m_segment;
      m_frame = 0;
      continue;
    }
    const auto frames = static_cast<std::uint32_t>(std::min(packetFrames, totalFrames - m_frame));
    // m_frame moves only on release, so asking again without releasing hands out the same packet.
    if (m_segmentStart + framesToUnits(m_frame + frames) > elapsed) return std::nullopt;
    synthesize(segment, frames);
    // Kept so that releasePacket cannot advance past what was handed out, nor advance twice for
    // one packet.
    m_handedOut = frames;
    CaptureClient::Packet packet;
    packet.data = m_data.data();
    packet.frames = frames;
    packet.flags = segment.flags;
    packet.position = m_start + m_segmentStart + framesToUnits(m_frame) + segment.positionSkew;
    return packet;
  }
}

void LoopbackStream::releasePacket(std::uint32_t frames) {
  std::lock_guard lock(m_mutex);
  m_frame += std::min(frames, m_handedOut);
  m_handedOut = 0;
}

void LoopbackStream::synthesize(const RenderScript::Segment& segment, std::uint32_t frames) {
  m_data.assign(static_cast<std::size_t>(frames) * m_format.blockAlign, std::byte{0});
  if (!SampleCodec::supports(m_format)) return;  // a format the simulation cannot write plays zeros
  const std::size_t channels = m_format.channels;
  m_samples.assign(frames * channels, 0.0f);
  if ((segment.flags & packet_flag::kSilent) == 0) {
    const double step = 2.0 * std::numbers::pi * segment.frequency / m_format.sampleRate;
    for (std::uint32_t f = 0; f < frames; ++f) {
      // The phase counts from the segment's start, so the wave runs on smoothly across packets.
      // For example, 1000 Hz at 48000 Hz repeats every 48 frames.
      const auto value = static_cast<float>(segment.amplitude * std::sin(step * static_cast<double>(m_frame + f)));
      // Samples are interleaved, and every channel of a frame gets the same value.
      std::fill_n(m_samples.begin() + static_cast<std::ptrdiff_t>(f * channels), channels, value);
    }
  }
  SampleCodec(m_format).encode(m_samples.data(), frames, m_data.data());
}

}  // namespace platform::endpoints
