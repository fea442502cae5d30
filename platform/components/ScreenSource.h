#pragma once
// Where a recorder takes its pictures of the screen from: the headless desktop drawn as pixels
// (DesktopScreenSource) or a real display (the X11 grabber in platform/capture/x11). Open prepares
// it and tells the picture's size; Grab takes the screen as it is now.
//
// Threading: one thread (the recording thread) per source, from Open to destruction.

#include <functional>
#include <memory>
#include <string>

#include "platform/movie/Picture.h"

namespace platform {

class ScreenSource {
public:
  enum class Grab { Changed, Same, Failed };

  virtual ~ScreenSource() = default;
  // False with WHY when the screen cannot be captured.
  virtual bool Open(std::string* why) = 0;
  // Fills PICTURE with the screen; Same when the source knows nothing changed since its last grab
  // (PICTURE is then left as it was), Failed when the screen cannot be read now.
  virtual Grab Take(Picture& picture) = 0;
};

using ScreenSourceFactory = std::function<std::unique_ptr<ScreenSource>()>;

}  // namespace platform
