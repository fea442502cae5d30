/*
 * Converts interleaved samples between a wave format's bytes and floats. supports decides whether
 * a format can be handled, and the constructor keeps only the sample type, channel count and bits
 * per sample. decode and encode then walk frames × channels samples one at a time, choosing the
 * conversion by those values. PCM is scaled by a power of two, so the most negative value maps to
 * exactly -1.0.
 */
#include "platform/endpoints/SampleCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::endpoints {

namespace {

// Scales, rounds to the nearest integer under the current rounding mode, then clamps to LOW …
// HIGH; for example, 1.0 at the 16-bit scale gives 32768, which is clamped to 32767.
std::int64_t roundClipped(float value, double scale, std::int64_t low, std::int64_t high) {
  const double scaled = std::nearbyint(static_cast<double>(value) * scale);
  if (!(scaled >= static_cast<double>(low))) return low;  // also NaN
  if (scaled > static_cast<double>(high)) return high;
  return static_cast<std::int64_t>(scaled);
}

}  // namespace

bool SampleCodec::supports(const MixFormat& format) {
  if (format.channels == 0 || format.sampleRate == 0) return false;
  const auto bits = format.bitsPerSample;
  const SampleType type = sampleTypeOf(format);
  const bool readable = (type == SampleType::Pcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                        (type == SampleType::IeeeFloat && (bits == 32 || bits == 64));
  // Block align must equal one packed frame, for example 2 channels × 24 bits / 8 = 6 bytes,
  // because decode and encode step through samples at bits / 8 bytes each.
  return readable && format.blockAlign == format.channels * bits / 8;
}

SampleCodec::SampleCodec(const MixFormat& format)
    : m_type(sampleTypeOf(format)), m_channels(format.channels), m_bits(format.bitsPerSample) {}

void SampleCodec::decode(const std::byte* in, std::size_t frames, float* out) const {
  const std::size_t count = frames * m_channels;
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  for (std::size_t i = 0; i < count; ++i) {
    float value = 0.0f;
    if (m_type == SampleType::IeeeFloat) {
      if (m_bits == 32) {
        std::memcpy(&value, bytes + i * 4, 4);
      } else {
        double wide = 0.0;
        std::memcpy(&wide, bytes + i * 8, 8);
        value = static_cast<float>(wide);
      }
    } else {
      switch (m_bits) {
        // 8-bit PCM is unsigned with its midpoint at 128, so byte 0 reads as -1.0 and byte 255 as
        // 0.9921875.
        case 8: value = (static_cast<int>(bytes[i]) - 128) / 128.0f; break;
        case 16: {
          std::int16_t s;
          std::memcpy(&s, bytes + i * 2, 2);
          value = s / 32768.0f;
          break;
        }
        case 24: {
          const unsigned char* p = bytes + i * 3;
          const std::uint32_t u = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
          // Shifting the 24-bit value to the top and arithmetically back sign-extends it; for
          // example, bytes FF FF FF give -1.
          const std::int32_t s = static_cast<std::int32_t>(u << 8) >> 8;
          value = static_cast<float>(s / 8388608.0);
          break;
        }
        // Any other bit count is read as 32-bit PCM.
        default: {
          std::int32_t s;
          std::memcpy(&s, bytes + i * 4, 4);
          value = static_cast<float>(s / 2147483648.0);
          break;
        }
      }
    }
    out[i] = value;
  }
}

void SampleCodec::encode(const float* in, std::size_t frames, std::byte* out) const {
  const std::size_t count = frames * m_channels;
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    const float value = in[i];
    if (m_type == SampleType::IeeeFloat) {
      if (m_bits == 32) {
        std::memcpy(bytes + i * 4, &value, 4);
      } else {
        const double wide = value;
        std::memcpy(bytes + i * 8, &wide, 8);
      }
      // Float samples are stored as they are, without clipping or rounding.
      continue;
    }
    switch (m_bits) {
      case 8: bytes[i] = static_cast<unsigned char>(roundClipped(value, 128.0, -128, 127) + 128); break;
      case 16: {
        const auto s = static_cast<std::int16_t>(roundClipped(value, 32768.0, -32768, 32767));
        std::memcpy(bytes + i * 2, &s, 2);
        break;
      }
      case 24: {
        const auto s = static_cast<std::int32_t>(roundClipped(value, 8388608.0, -8388608, 8388607));
        const auto u = static_cast<std::uint32_t>(s);
        bytes[i * 3] = static_cast<unsigned char>(u & 0xFF);
        bytes[i * 3 + 1] = static_cast<unsigned char>((u >> 8) & 0xFF);
        bytes[i * 3 + 2] = static_cast<unsigned char>((u >> 16) & 0xFF);
        break;
      }
      default: {
        const auto s = static_cast<std::int32_t>(roundClipped(value, 2147483648.0, INT32_MIN, INT32_MAX));
        std::memcpy(bytes + i * 4, &s, 4);
        break;
      }
    }
  }
}

}  // namespace platform::endpoints
