#pragma once
// The playback component: it opens a .fbr movie (1 names it, 2 opens it, 3 plays it, 18 stops),
// plays the movie's sound on the machine's output through the audio port, and tells the tester on
// the desktop's narration what it plays: the file and how many seconds of sound and frames it
// holds. A file that cannot be read makes open fail (and is reported
// to the recorder log component when reporting, 56, is on). The video window (48) is kept.
//
// Threading: any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/components/DispatchObject.h"
#include "platform/components/FbrReader.h"

namespace platform {

class SimulatedPlayer : public DispatchObject {
public:
  static constexpr const char* kClassId = "{4BA9089C-DDFC-4206-B937-74484B06D305}";

  HRESULT Invoke(DISPID id, DispatchKind kind, std::vector<Variant>& args, Variant& result) override;

  bool IsPlaying() const;

private:
  mutable std::mutex m_mutex;
  std::string m_file;
  std::int64_t m_videoWindow{0};
  bool m_logEnabled{false};
  std::optional<FbrMovie> m_movie;
  bool m_playing{false};
};

}  // namespace platform
