#pragma once
// Reads a .fbr movie (recording/FBR-FORMAT.md): header, settings, frames, sound and markers, of
// format version 1 (frames as text) or 2 (frames as pictures; FrameDecoder decodes them in order).
// Read refuses a file that is not a movie or of an unknown version. A movie that was never finished
// reads with complete == false; a cut or damaged one is read up to its last whole chunk, and
// warning then names the offset where reading stopped.
// Threading: a plain function of the file.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FbrMovie {
  struct Frame {
    std::uint32_t timeMs{0};
    std::uint32_t index{0};
    std::string data;  // version 1: the screen as text; version 2: the encoded picture
  };

  std::uint16_t version{0};
  bool complete{false};
  std::uint32_t frameCount{0};  // from the header (0 until finished)
  std::uint32_t durationMs{0};  // from the header (0 until finished)
  std::map<std::string, std::string> settings;
  std::vector<Frame> frames;
  std::vector<std::int16_t> sound;
  std::vector<std::pair<std::string, std::uint32_t>> markers;  // "PAUS"/"RESU" with their times
  std::uint32_t lastSoundMs{0};  // the time of the last sound block
  std::string warning;           // set when the file was cut or damaged

  bool HasPictures() const { return version >= 2; }
  double SoundSeconds() const;
  int SampleRate() const;
  // The recorded duration: the header's for a complete movie, else what the chunks show.
  std::uint32_t DurationMs() const;
  std::uint32_t FrameIntervalMs() const;
};

class FbrReader {
public:
  static std::optional<FbrMovie> Read(const std::string& path, std::string* why = nullptr);
};

}  // namespace platform
