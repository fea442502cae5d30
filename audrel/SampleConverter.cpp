/*
 * Converts interleaved mix-format bytes block by block: up to 4096 input frames at a time are
 * decoded to float, remapped to the output channel count, passed through the soxr resampler when
 * the rates differ, and encoded into a chunk buffer. The chunk goes to the sink whenever it fills
 * and at the end of each convert() and drain() call, so no call leaves encoded frames behind. Only
 * the resampler's history carries over from one call to the next. m_holding records whether that
 * history holds input, and drain() flushes and clears it.
 */
#include "audrel/SampleConverter.h"

#include <algorithm>
#include <cmath>

#include <soxr.h>

namespace audrel {

namespace ep = platform::endpoints;

namespace {

constexpr std::size_t kBlockFrames = 4096;  // input frames decoded at a time

}  // namespace

// Frees the resampler when m_state is reset or destroyed.
void SampleConverter::StateDeleter::operator()(soxr* state) const { soxr_delete(state); }

std::unique_ptr<SampleConverter> SampleConverter::create(const ep::MixFormat& input, const ep::MixFormat& output,
                                                         std::size_t chunkBytes, Quality quality) {
  if (!ep::SampleCodec::supports(input) || !ep::SampleCodec::supports(output)) return nullptr;
  const double ratio = static_cast<double>(output.sampleRate) / input.sampleRate;
  // The range is written negated so that a NaN ratio, as from two zero rates, is refused too. A
  // zero input rate with a nonzero output rate gives infinity, which fails the upper bound.
  if (!(ratio >= 1.0 / 256 && ratio <= 256)) return nullptr;
  std::unique_ptr<SampleConverter> converter(new SampleConverter(input, output, chunkBytes));
  // Equal rates need no resampler, and m_state stays empty.
  if (input.sampleRate != output.sampleRate) {
    const unsigned long recipe = quality == Quality::Fastest ? SOXR_LQ : quality == Quality::Best ? SOXR_VHQ : SOXR_HQ;
    const soxr_quality_spec_t qualitySpec = soxr_quality_spec(recipe, 0);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);  // one thread: the capture thread
    soxr_error_t error = nullptr;
    // The resampler works at the output channel count, because channels are mapped before
    // resampling.
    converter->m_state.reset(soxr_create(input.sampleRate, output.sampleRate, output.channels, &error, &io,
                                         &qualitySpec, &runtime));
    if (error || !converter->m_state) return nullptr;
  }
  return converter;
}

// m_chunkFrames is at least one, so a chunkBytes smaller than one output frame still gives a
// one-frame chunk. m_resampled holds a block's share of output plus 64 frames: from 48 kHz to 16
// kHz that is 1365 + 64 = 1429 frames.
SampleConverter::SampleConverter(const ep::MixFormat& input, const ep::MixFormat& output, std::size_t chunkBytes)
    : m_decoder(input),
      m_encoder(output),
      m_inChannels(input.channels),
      m_outChannels(output.channels),
      m_inBlockAlign(input.blockAlign),
      m_outBlockAlign(output.blockAlign),
      m_ratio(static_cast<double>(output.sampleRate) / input.sampleRate),
      m_chunkFrames(std::max<std::size_t>(1, chunkBytes / output.blockAlign)) {
  m_decoded.resize(kBlockFrames * m_inChannels);
  m_mapped.resize(kBlockFrames * m_outChannels);
  m_resampled.resize((static_cast<std::size_t>(kBlockFrames * m_ratio) + 64) * m_outChannels);
  m_chunk.resize(m_chunkFrames * m_outBlockAlign);
}

SampleConverter::~SampleConverter() = default;

void SampleConverter::convert(const std::byte* data, std::size_t bytes, const Sink& sink) {
  // A trailing partial frame is ignored.
  std::size_t frames = bytes / m_inBlockAlign;
  while (frames > 0) {
    const std::size_t block = std::min(frames, kBlockFrames);
    m_decoder.decode(data, block, m_decoded.data());
    mapChannels(block);
    if (m_state) {
      resample(m_mapped.data(), block, false, sink);
    } else {
      emit(m_mapped.data(), block, sink);
    }
    data += block * m_inBlockAlign;
    frames -= block;
  }
  // Everything encoded in this call reaches the sink before it returns.
  flush(sink);
}

void SampleConverter::drain(const Sink& sink) {
  // A resampler is flushed only when it has taken input since the last drain; soxr_clear then
  // readies it for an unrelated stream.
  if (m_state && m_holding) {
    resample(m_mapped.data(), 0, true, sink);
    soxr_clear(m_state.get());
  }
  m_holding = false;
  flush(sink);
}

void SampleConverter::mapChannels(std::size_t frames) {
  const float* in = m_decoded.data();
  float* out = m_mapped.data();
  for (std::size_t f = 0; f < frames; ++f, in += m_inChannels, out += m_outChannels) {
    // Worked case: stereo 0.4 and 0.2 to mono gives 0.3, and six channels to two keep the first
    // two.
    if (m_inChannels == m_outChannels) {
      std::copy_n(in, m_inChannels, out);
    } else if (m_outChannels == 1) {
      float sum = 0.0f;
      for (std::size_t c = 0; c < m_inChannels; ++c) sum += in[c];
      out[0] = sum / static_cast<float>(m_inChannels);
    } else if (m_inChannels == 1) {
      std::fill_n(out, m_outChannels, in[0]);
    } else {
      for (std::size_t c = 0; c < m_outChannels; ++c) out[c] = c < m_inChannels ? in[c] : 0.0f;
    }
  }
}

void SampleConverter::resample(const float* frames, std::size_t count, bool endOfInput, const Sink& sink) {
  // Capacity is counted in output frames.
  const std::size_t capacity = m_resampled.size() / m_outChannels;
  if (count > 0) m_holding = true;
  while (count > 0) {
    std::size_t used = 0, made = 0;
    // A soxr error drops the rest of this input.
    if (soxr_process(m_state.get(), frames, count, &used, m_resampled.data(), capacity, &made)) return;
    emit(m_resampled.data(), made, sink);
    frames += used * m_outChannels;
    count -= used;
    if (used == 0 && made == 0) return;  // no progress: give up
  }
  if (!endOfInput) return;
  // The end: hand out what the filter still holds.
  for (;;) {
    std::size_t made = 0;
    // Null input with a count of zero asks soxr for its remaining output. The loop ends on an
    // error or when nothing more comes.
    if (soxr_process(m_state.get(), nullptr, 0, nullptr, m_resampled.data(), capacity, &made) || made == 0) return;
    emit(m_resampled.data(), made, sink);
  }
}

void SampleConverter::emit(const float* frames, std::size_t count, const Sink& sink) {
  while (count > 0) {
    // Output is split at chunk boundaries, so each sink call carries at most m_chunkFrames frames.
    const std::size_t room = m_chunkFrames - m_chunkUsed;
    const std::size_t n = std::min(room, count);
    m_encoder.encode(frames, n, m_chunk.data() + m_chunkUsed * m_outBlockAlign);
    m_chunkUsed += n;
    frames += n * m_outChannels;
    count -= n;
    if (m_chunkUsed == m_chunkFrames) flush(sink);
  }
}

void SampleConverter::flush(const Sink& sink) {
  // An empty chunk is not sent.
  if (m_chunkUsed == 0) return;
  sink(m_chunk.data(), m_chunkUsed * m_outBlockAlign);
  m_chunkUsed = 0;
}

}  // namespace audrel
