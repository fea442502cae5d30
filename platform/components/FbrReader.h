#pragma once
// Reads a .fbr movie (recording/FBR-FORMAT.md): header, settings, frames, sound and markers.
// Read refuses a file that is not a movie or whose chunks run past its end; a movie that was never
// finished reads with complete == false. Threading: a plain function of the file.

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
    std::string screen;
  };

  bool complete{false};
  std::uint32_t frameCount{0};  // from the header (0 until finished)
  std::uint32_t durationMs{0};  // from the header (0 until finished)
  std::map<std::string, std::string> settings;
  std::vector<Frame> frames;
  std::vector<std::int16_t> sound;
  std::vector<std::pair<std::string, std::uint32_t>> markers;  // "PAUS"/"RESU" with their times

  double SoundSeconds() const;
};

class FbrReader {
public:
  static std::optional<FbrMovie> Read(const std::string& path, std::string* why = nullptr);
};

}  // namespace platform
