#pragma once
// What a simulated line hears: silence, a steady tone, a constant value, a WAV recording played in
// a loop, or a built-in voice counting aloud (a syllable every 0.5 s). The signal is a
// function of time since capture began, in the 16-bit sample range at full volume; the sound
// hardware scales it by the line's controls.
//
// In a profile: {"kind": "silence"}, {"kind": "tone", "level": 20000, "frequency": 440},
// {"kind": "constant", "value": 1000}, {"kind": "wav", "file": "voice.wav", "gain": 1.0},
// {"kind": "counting", "level": 24000}. "level" is the peak at full volume (0 ... 32767).
//
// Threading: immutable once made; safe from any thread.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/audio/WavFile.h"

namespace platform {

class MicSignal {
public:
  enum class Kind { Silence, Tone, Constant, Wav, Counting };

  MicSignal() = default;
  // Reads a signal description; throws ProfileError naming PATH in ORIGIN when it is malformed or
  // its WAV file cannot be read.
  static MicSignal FromJson(const nlohmann::json& doc, const std::string& path, const std::string& origin);
  static MicSignal Tone(double level, double frequency);
  static MicSignal Constant(double value);

  Kind GetKind() const { return m_kind; }
  bool IsSilent() const { return m_kind == Kind::Silence; }
  // The signal at sample INDEX of a capture at SAMPLE_RATE.
  double ValueAt(std::int64_t index, std::uint32_t sampleRate) const;

private:
  double Counting(double seconds) const;

  Kind m_kind{Kind::Silence};
  double m_level{0};
  double m_frequency{440};
  double m_gain{1};
  std::shared_ptr<const WavFile> m_wav;
};

}  // namespace platform
