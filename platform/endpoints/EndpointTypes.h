#pragma once
// Plain values that travel through the endpoints port: data-flow directions, device states, the
// keys of the property store that callers read, the mix format an audio client reports, and the
// flags a captured packet can carry. Times on this port are in 100-ns units of the endpoint clock.

#include <cstdint>

namespace platform::endpoints {

enum class DataFlow { Render, Capture };

enum class DeviceState : std::uint32_t { Active = 1, Disabled = 2, NotPresent = 4, Unplugged = 8 };

// The three names of an endpoint's property store that callers read.
enum class PropertyKey {
  InterfaceFriendlyName,  // the name of the adapter the endpoint belongs to
  DeviceDescription,      // "Speakers", "Microphone"
  FriendlyName,           // "Speakers (USB Audio)"
};

// What the samples of a format are, for a plain tag or an extensible format's sub-format.
enum class SampleType { Pcm, IeeeFloat, Other };

constexpr std::uint16_t kFormatTagPcm = 1;
constexpr std::uint16_t kFormatTagIeeeFloat = 3;
constexpr std::uint16_t kFormatTagExtensible = 0xFFFE;

// A wave format as an audio client reports it. The extensible fields count only when formatTag is
// kFormatTagExtensible.
struct MixFormat {
  std::uint16_t formatTag{kFormatTagPcm};
  std::uint16_t channels{2};
  std::uint32_t sampleRate{48000};
  std::uint32_t avgBytesPerSec{192000};
  std::uint16_t blockAlign{4};
  std::uint16_t bitsPerSample{16};
  std::uint16_t validBitsPerSample{16};
  std::uint32_t channelMask{3};
  SampleType subFormat{SampleType::Pcm};
};

// The sample type of FORMAT, looking through the extensible wrapper.
constexpr SampleType sampleTypeOf(const MixFormat& format) {
  switch (format.formatTag) {
    case kFormatTagPcm: return SampleType::Pcm;
    case kFormatTagIeeeFloat: return SampleType::IeeeFloat;
    case kFormatTagExtensible: return format.subFormat;
    default: return SampleType::Other;
  }
}

// Flags of a captured packet.
namespace packet_flag {
constexpr std::uint32_t kDataDiscontinuity = 0x1;
constexpr std::uint32_t kSilent = 0x2;
constexpr std::uint32_t kTimestampError = 0x4;
}  // namespace packet_flag

// 100-ns units per second.
constexpr std::int64_t kUnitsPerSecond = 10'000'000;
constexpr std::int64_t kUnitsPerMillisecond = 10'000;

}  // namespace platform::endpoints
