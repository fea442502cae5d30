/*
 * Reads a whole WAV file into memory and walks its RIFF chunks for the format fields and the sound
 * data. After checking them, it averages each frame's channels into one float sample in the 16-bit
 * range.
 */
#include "platform/audio/WavFile.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

std::uint32_t ReadLe(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  // Little-endian: the bytes 0x34 0x12 give 0x1234.
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

}  // namespace

WavFile WavFile::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw WavFileError("cannot read " + file.string());
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto fail = [&](const std::string& why) { throw WavFileError(file.string() + ": " + why); };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    fail("not a WAV file");

  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const unsigned char* data = nullptr;
  std::size_t dataSize = 0;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + pos;
    const std::size_t size = ReadLe(chunk + 4, 4);
    // A size running past the end of the file is cut to the bytes present, so a truncated data
    // chunk still yields what it holds.
    const std::size_t available = std::min(size, bytes.size() - pos - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
      format = static_cast<std::uint16_t>(ReadLe(chunk + 8, 2));
      channels = static_cast<std::uint16_t>(ReadLe(chunk + 10, 2));
      rate = ReadLe(chunk + 12, 4);
      bits = static_cast<std::uint16_t>(ReadLe(chunk + 22, 2));
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = available;
    }
    // Odd-sized chunks carry one pad byte; a later fmt or data chunk replaces an earlier one.
    pos += 8 + size + (size & 1);
  }
  if (format != 1) fail("not uncompressed PCM");
  if (channels == 0 || rate == 0 || (bits != 8 && bits != 16)) fail("unsupported sample format");
  if (data == nullptr) fail("no sound data");

  WavFile wav;
  wav.m_sampleRate = rate;
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8);
  // A partial frame at the end is dropped.
  const std::size_t frames = dataSize / frameBytes;
  wav.m_samples.reserve(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (std::size_t c = 0; c < channels; ++c) {
      const unsigned char* p = data + f * frameBytes + c * (bits / 8);
      // 8-bit samples are unsigned around 128 and scaled by 256: 0 becomes -32768 and 255 becomes
      // 32512.
      sum += bits == 16 ? static_cast<float>(static_cast<std::int16_t>(ReadLe(p, 2)))
                        : static_cast<float>((static_cast<int>(*p) - 128) * 256);
    }
    wav.m_samples.push_back(sum / static_cast<float>(channels));
  }
  // A data chunk shorter than one frame counts as no sound.
  if (wav.m_samples.empty()) fail("no sound data");
  return wav;
}

}  // namespace platform
