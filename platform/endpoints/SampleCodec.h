#pragma once
// Reads and writes the samples of a wave format as floats in -1.0 … 1.0, interleaved by channel.
// Supported: PCM of 8 (unsigned), 16, 24 (packed) or 32 bits, IEEE float of 32 or 64 bits, plain
// or wrapped in the extensible format; an extensible format may carry fewer valid bits than its
// container (24 valid bits in a 32-bit container read as 32-bit samples). Writing clips and rounds.

#include <cstddef>
#include <cstdint>

#include "platform/endpoints/EndpointTypes.h"

namespace platform::endpoints {

class SampleCodec {
public:
  // Nothing is supported that the codec cannot read, or whose block align is not
  // channels × bits per sample / 8.
  static bool supports(const MixFormat& format);

  explicit SampleCodec(const MixFormat& format);

  // Reads FRAMES frames from IN into OUT (frames × channels floats).
  void decode(const std::byte* in, std::size_t frames, float* out) const;
  // Writes FRAMES frames from IN (frames × channels floats) into OUT.
  void encode(const float* in, std::size_t frames, std::byte* out) const;

private:
  SampleType m_type;
  std::uint16_t m_channels;
  std::uint16_t m_bits;
};

}  // namespace platform::endpoints
