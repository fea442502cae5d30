#pragma once
// Converts sound from an endpoint's mix format to a caller's format: sample type and size, channel
// count and rate. The rate converter is libsoxr at its high quality (the quality sox's `rate`
// uses), which keeps a short history between calls, so a stream converted in pieces is the same
// stream as converted whole; drain() ends a stream, handing out the samples still held back, and
// starts the next one afresh.
//
// Channels: equal counts pass through; many to one is their average; one to many is copied into
// each; otherwise the common channels pass and extra output channels are silent.
// Threading: one thread at a time.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/endpoints/EndpointTypes.h"
#include "platform/endpoints/SampleCodec.h"

struct soxr;

namespace audrel {

class SampleConverter {
public:
  // Receives converted bytes, a whole number of output frames.
  using Sink = std::function<void(const std::byte* data, std::size_t bytes)>;
  enum class Quality { Fastest, Medium, Best };

  // Nothing when a format is not supported or the rates are too far apart (more than 256 times).
  // Output reaches the sink in pieces of at most CHUNKBYTES (rounded down to whole frames).
  static std::unique_ptr<SampleConverter> create(const platform::endpoints::MixFormat& input,
                                                 const platform::endpoints::MixFormat& output,
                                                 std::size_t chunkBytes, Quality quality = Quality::Medium);
  ~SampleConverter();
  SampleConverter(const SampleConverter&) = delete;
  SampleConverter& operator=(const SampleConverter&) = delete;

  // Converts the whole input frames of DATA (BYTES long).
  void convert(const std::byte* data, std::size_t bytes, const Sink& sink);
  // Hands out what the rate converter still holds and resets it.
  void drain(const Sink& sink);

private:
  SampleConverter(const platform::endpoints::MixFormat& input, const platform::endpoints::MixFormat& output,
                  std::size_t chunkBytes);
  void mapChannels(std::size_t frames);
  void resample(const float* frames, std::size_t count, bool endOfInput, const Sink& sink);
  void emit(const float* frames, std::size_t count, const Sink& sink);
  void flush(const Sink& sink);

  struct StateDeleter {
    void operator()(soxr* state) const;
  };

  platform::endpoints::SampleCodec m_decoder;
  platform::endpoints::SampleCodec m_encoder;
  const std::size_t m_inChannels;
  const std::size_t m_outChannels;
  const std::size_t m_inBlockAlign;
  const std::size_t m_outBlockAlign;
  const double m_ratio;
  const std::size_t m_chunkFrames;
  std::unique_ptr<soxr, StateDeleter> m_state;  // none when the rates are equal
  bool m_holding{false};  // the rate converter has taken input since it was last drained
  std::vector<float> m_decoded;
  std::vector<float> m_mapped;
  std::vector<float> m_resampled;
  std::vector<std::byte> m_chunk;
  std::size_t m_chunkUsed{0};  // frames
};

}  // namespace audrel
