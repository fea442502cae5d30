/*
 * Builds a MicSignal either from a profile's JSON object or from the Tone and Constant helpers,
 * and computes its value at any sample index. FromJson rejects unknown keys, then reads level,
 * frequency and gain with their defaults and ranges for every kind. After that it picks the kind:
 * "constant" overwrites the level with "value", and "wav" loads the file into a shared WavFile.
 * ValueAt turns the sample index into seconds and works out the value for the signal's kind. The
 * counting voice is synthesised separately in Counting.
 */
#include "platform/audio/simulated/MicSignal.h"

#include <cmath>
#include <numbers>

#include "platform/system/MachineProfile.h"

namespace platform {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& origin, const std::string& path, const std::string& why) {
  throw ProfileError(origin + ": " + why + " '" + path + "'");
}

// Returns FALLBACK when KEY is absent, and throws naming PATH.KEY when the value is not a number
// or lies outside [LOWEST, HIGHEST]; for example, "level": 40000 fails because the limit is 32767.
double Number(const json& doc, const char* key, const std::string& path, const std::string& origin, double fallback,
              double lowest, double highest) {
  auto it = doc.find(key);
  if (it == doc.end()) return fallback;
  if (!it->is_number()) Fail(origin, path + "." + key, "expected a number at");
  const double value = it->get<double>();
  if (value < lowest || value > highest) Fail(origin, path + "." + key, "value out of range at");
  return value;
}

}  // namespace

MicSignal MicSignal::FromJson(const json& doc, const std::string& path, const std::string& origin) {
  if (!doc.is_object()) Fail(origin, path, "expected an object at");
  for (const auto& [key, value] : doc.items()) {
    if (key != "kind" && key != "level" && key != "frequency" && key != "value" && key != "file" && key != "gain")
      Fail(origin, path + "." + key, "unknown key");
  }
  const auto kind = doc.find("kind");
  if (kind == doc.end() || !kind->is_string()) Fail(origin, path + ".kind", "expected a signal kind at");
  const std::string name = kind->get<std::string>();

  MicSignal signal;
  // These keys are read before the kind is known, so a bad "frequency" is rejected even on a
  // silence or wav signal.
  signal.m_level = Number(doc, "level", path, origin, 16000, 0, 32767);
  signal.m_frequency = Number(doc, "frequency", path, origin, 440, 1, 48000);
  signal.m_gain = Number(doc, "gain", path, origin, 1, 0, 1000);
  if (name == "silence") {
    signal.m_kind = Kind::Silence;
  } else if (name == "tone") {
    signal.m_kind = Kind::Tone;
  } else if (name == "constant") {
    signal.m_kind = Kind::Constant;
    // A constant keeps its value in m_level, which ValueAt returns unchanged; "value" may be
    // negative, unlike "level".
    signal.m_level = Number(doc, "value", path, origin, 0, -32768, 32767);
  } else if (name == "counting") {
    signal.m_kind = Kind::Counting;
  } else if (name == "wav") {
    signal.m_kind = Kind::Wav;
    const auto file = doc.find("file");
    if (file == doc.end() || !file->is_string()) Fail(origin, path + ".file", "expected a file name at");
    try {
      // A WavFileError is turned into a ProfileError that names the file key's path and keeps the
      // loader's message.
      signal.m_wav = std::make_shared<const WavFile>(WavFile::Load(file->get<std::string>()));
    } catch (const WavFileError& e) {
      Fail(origin, path + ".file", std::string("unusable WAV file (") + e.what() + ") at");
    }
  } else {
    Fail(origin, path + ".kind", "unknown signal kind at");
  }
  return signal;
}

MicSignal MicSignal::Tone(double level, double frequency) {
  MicSignal signal;
  signal.m_kind = Kind::Tone;
  signal.m_level = level;
  signal.m_frequency = frequency;
  return signal;
}

MicSignal MicSignal::Constant(double value) {
  MicSignal signal;
  signal.m_kind = Kind::Constant;
  signal.m_level = value;
  return signal;
}

double MicSignal::ValueAt(std::int64_t index, std::uint32_t sampleRate) const {
  // Time since capture began; for example, index 24000 at 48000 Hz is 0.5 s.
  const double seconds = static_cast<double>(index) / sampleRate;
  switch (m_kind) {
    case Kind::Silence:
      return 0;
    case Kind::Constant:
      return m_level;
    case Kind::Tone:
      return m_level * std::sin(2 * std::numbers::pi * m_frequency * seconds);
    case Kind::Counting:
      return Counting(seconds);
    case Kind::Wav: {
      const auto& samples = m_wav->Samples();
      // The position in the recording wraps at its length, so the file loops. The value is
      // interpolated linearly between sample i and the next one, and the next one wraps to the
      // first sample at the end. For example, 1.0 s of an 8000 Hz file with 5000 samples gives
      // position 3000, with fraction 0.
      const double position = std::fmod(seconds * m_wav->SampleRate(), static_cast<double>(samples.size()));
      const auto i = static_cast<std::size_t>(position);
      const double fraction = position - static_cast<double>(i);
      const double next = samples[(i + 1) % samples.size()];
      return m_gain * (samples[i] * (1 - fraction) + next * fraction);
    }
  }
  // Reached only when m_kind holds a value outside the enumerators.
  return 0;
}

// One syllable every 0.5 s: 0.4 s of a voiced sound (a fundamental with its third harmonic, its
// pitch moving a little from count to count) under a smooth rise and fall, then a pause.
double MicSignal::Counting(double seconds) const {
  constexpr double kPeriod = 0.5;
  constexpr double kVoiced = 0.4;
  constexpr double kWaveformPeak = 0.71;  // the largest value of the two partials together
  // For example, at 1.3 s the count is 2 and the time within the syllable is 0.3 s, so the pitch
  // is 120 + 15·2 = 150 Hz and the envelope is sin²(0.75π) = 0.5. At 1.45 s the time within is
  // 0.45, which falls in the pause and gives 0.
  const double count = std::floor(seconds / kPeriod);
  const double within = seconds - count * kPeriod;
  if (within >= kVoiced) return 0;
  const double envelope = std::pow(std::sin(std::numbers::pi * within / kVoiced), 2);
  const double pitch = 120 + 15 * std::fmod(count, 4);
  const double phase = 2 * std::numbers::pi * pitch * within;
  // Dividing by the waveform's peak brings the loudest point of a syllable close to m_level.
  return m_level * envelope * (0.7 * std::sin(phase) + 0.3 * std::sin(3 * phase)) / kWaveformPeak;
}

}  // namespace platform
