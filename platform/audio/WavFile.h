#pragma once
// A WAV file's sound as mono samples: reads uncompressed PCM files of 8 or 16 bits with any number
// of channels (mixed down by averaging). Used by the simulated microphones that hear a recording.
// Threading: a loaded file is immutable.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

struct WavFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WavFile {
public:
  // Throws WavFileError with the reason when FILE cannot be read or is not PCM of 8 or 16 bits.
  static WavFile Load(const std::filesystem::path& file);

  std::uint32_t SampleRate() const { return m_sampleRate; }
  // Samples in the 16-bit range, one per frame.
  const std::vector<float>& Samples() const { return m_samples; }

private:
  std::uint32_t m_sampleRate{0};
  std::vector<float> m_samples;
};

}  // namespace platform
