#pragma once
// Compresses the pictures of a movie one after the other, losslessly. The picture is cut into
// tiles of kTile × kTile pixels; a frame holds only the tiles that changed since the previous
// frame, each as the exclusive-or of its RGB bytes with the previous ones (unchanged pixels become
// zeros), and the whole is compressed with zstd. A key frame holds every tile against black, so it
// can be decoded without what came before. Screen content changes little from one frame to the
// next, so most frames are a few hundred bytes.
//
// Encoded frame: width (2), height (2), codec 1 (1), flags (1, bit 0: key frame), size of the
// uncompressed body (4), then the zstd frame of the body: one bit per tile in row order (set: the
// tile follows), then the changed tiles' rows, 3 bytes per pixel.
//
// Threading: one thread per encoder.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/movie/Picture.h"

namespace platform {

class FrameEncoder {
public:
  static constexpr int kTile = 32;
  static constexpr std::uint8_t kCodecTiles = 1;
  static constexpr std::uint8_t kFlagKey = 1;
  static constexpr std::size_t kPrefixSize = 10;

  explicit FrameEncoder(int level = 1);
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // The frame for PICTURE; a key frame when KEY is set, when it is the first, or when the size
  // changed.
  std::string Encode(const Picture& picture, bool key = false);
  // The frame for a picture equal to the previous one (which must exist).
  std::string EncodeRepeat();
  bool HasPrevious() const { return !m_previous.Empty(); }

private:
  struct Context;
  std::unique_ptr<Context> m_context;
  int m_level;
  Picture m_previous;
};

}  // namespace platform
