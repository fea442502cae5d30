#pragma once
// Decodes the frames that FrameEncoder made, in order, keeping the current picture: a frame that
// is not a key frame changes the picture the previous frames left.
//
// Threading: one thread per decoder.

#include <memory>
#include <string>
#include <string_view>

#include "platform/movie/Picture.h"

namespace platform {

class FrameDecoder {
public:
  FrameDecoder();
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // Applies FRAME to the current picture; false with WHY when it is damaged or needs a previous
  // picture of its size that is not there (the current picture is then left as it was).
  bool Decode(std::string_view frame, std::string* why = nullptr);
  const Picture& Current() const { return m_current; }
  // True when the last decoded frame changed the picture (false: it repeated the one before).
  bool Changed() const { return m_changed; }
  // True when FRAME is a key frame (decodable on its own).
  static bool IsKey(std::string_view frame);

private:
  struct Context;
  std::unique_ptr<Context> m_context;
  Picture m_current;
  bool m_changed{false};
};

}  // namespace platform
