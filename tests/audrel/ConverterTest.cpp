// Sample conversion: formats in and out, and the rate converter's length and pitch for a known tone.

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "audrel/SampleConverter.h"
#include "platform/endpoints/SampleCodec.h"
#include "AudrelFixture.h"

namespace audrel::testing {
namespace {

// 1 kHz at half scale, 48 kHz float stereo, DURATION seconds.
std::vector<std::byte> tone48kStereo(double seconds, double frequency = 1000.0) {
  const auto frames = static_cast<std::size_t>(48000 * seconds);
  std::vector<float> samples(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    samples[2 * f] = samples[2 * f + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * f / 48000.0));
  }
  std::vector<std::byte> bytes(samples.size() * 4);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

struct Collected {
  std::vector<std::int16_t> samples;
  std::size_t pieces{0};
  SampleConverter::Sink sink() {
    return [this](const std::byte* data, std::size_t bytes) {
      const std::size_t old = samples.size();
      samples.resize(old + bytes / 2);
      std::memcpy(samples.data() + old, data, bytes);
      ++pieces;
    };
  }
};

std::size_t upwardZeroCrossings(const std::vector<std::int16_t>& s) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < s.size(); ++i) n += s[i - 1] < 0 && s[i] >= 0;
  return n;
}

TEST(ConverterTest, ASecondOf1kHzAt48kFloatStereoBecomesASecondOf1kHzAt22050Mono16) {
  auto converter = SampleConverter::create(floatFormat(48000, 2), pcmFormat(22050, 1, 16), 4096);
  ASSERT_TRUE(converter);
  const auto input = tone48kStereo(1.0);
  Collected out;
  converter->convert(input.data(), input.size(), out.sink());
  EXPECT_LT(out.samples.size(), 22050u);  // the sinc filter holds some back …
  converter->drain(out.sink());
  // … until the end of the stream; the converter may end a frame short of the exact ratio.
  EXPECT_NEAR(static_cast<double>(out.samples.size()), 22050.0, 1.0);
  EXPECT_GT(out.pieces, 10u);             // in pieces of at most 4096 bytes
  // 1000 periods: the tone keeps its pitch.
  EXPECT_NEAR(static_cast<double>(upwardZeroCrossings(out.samples)), 1000.0, 1.0);
  // And its level, away from the ends where the filter starts and stops.
  int peak = 0;
  for (std::size_t i = 1000; i < 21000; ++i) peak = std::max(peak, std::abs(int{out.samples[i]}));
  EXPECT_NEAR(peak, 16384, 200);
}

TEST(ConverterTest, AStreamConvertedInPiecesEqualsTheStreamConvertedWhole) {
  const auto input = tone48kStereo(0.5, 440.0);
  auto whole = SampleConverter::create(floatFormat(48000, 2), pcmFormat(16000, 1, 16), 1 << 20);
  auto pieces = SampleConverter::create(floatFormat(48000, 2), pcmFormat(16000, 1, 16), 1 << 20);
  Collected a, b;
  whole->convert(input.data(), input.size(), a.sink());
  whole->drain(a.sink());
  for (std::size_t at = 0; at < input.size(); at += 3840) {  // 10 ms packets
    pieces->convert(input.data() + at, std::min<std::size_t>(3840, input.size() - at), b.sink());
  }
  pieces->drain(b.sink());
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(a.samples.size(), 8000u);
}

TEST(ConverterTest, EveryPcmAndFloatFormatReadsAndWritesFullScaleAndSilence) {
  namespace ep = platform::endpoints;
  const ep::MixFormat formats[] = {pcmFormat(8000, 1, 8), pcmFormat(8000, 1, 16), pcmFormat(8000, 1, 24),
                                   pcmFormat(8000, 1, 32), floatFormat(8000, 1)};
  const float values[] = {0.0f, 0.5f, -0.5f, -1.0f};
  for (const auto& format : formats) {
    ASSERT_TRUE(ep::SampleCodec::supports(format)) << format.bitsPerSample;
    const ep::SampleCodec codec(format);
    std::vector<std::byte> bytes(4 * format.blockAlign);
    codec.encode(values, 4, bytes.data());
    float back[4];
    codec.decode(bytes.data(), 4, back);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], values[i], 1.0 / 128) << format.bitsPerSample << " #" << i;
  }
  // Silence of 8-bit PCM is 128, and clipping holds the ends.
  const ep::SampleCodec eightBit(pcmFormat(8000, 1, 8));
  const float loud[] = {0.0f, 2.0f, -2.0f};
  std::byte out[3];
  eightBit.encode(loud, 3, out);
  EXPECT_EQ(out[0], std::byte{128});
  EXPECT_EQ(out[1], std::byte{255});
  EXPECT_EQ(out[2], std::byte{0});
}

TEST(ConverterTest, ChannelsAreAveragedDownAndCopiedUp) {
  auto down = SampleConverter::create(pcmFormat(8000, 2, 16), pcmFormat(8000, 1, 16), 64);
  auto up = SampleConverter::create(pcmFormat(8000, 1, 16), pcmFormat(8000, 2, 16), 64);
  const std::int16_t stereo[] = {1000, 3000, -2000, 0};
  Collected mono, both;
  down->convert(reinterpret_cast<const std::byte*>(stereo), sizeof stereo, mono.sink());
  EXPECT_EQ(mono.samples, (std::vector<std::int16_t>{2000, -1000}));
  up->convert(reinterpret_cast<const std::byte*>(mono.samples.data()), 4, both.sink());
  EXPECT_EQ(both.samples, (std::vector<std::int16_t>{2000, 2000, -1000, -1000}));
}

}  // namespace
}  // namespace audrel::testing
