#pragma once
// Compresses the pictures of a movie one after the other, losslessly. The picture is cut into
// tiles of kTile × kTile pixels; a frame holds only the tiles that changed since the previous
// frame, and the whole is compressed with zstd. Each stored tile is predicted in the way that
// leaves the fewest pixels to tell:
//   - kSame: exclusive-or with the same tile of the previous picture (a few pixels changed);
//   - kScrolled: exclusive-or with the previous picture moved up or down by the frame's scroll
//     distance, which the encoder finds by matching rows of the two pictures (a page scrolled);
//   - kSpatial: each pixel's bytes minus those of its left neighbour (the first column: of the
//     pixel above), byte by byte modulo 256, so flat areas become runs of zeros (new content).
// A key frame stores every tile spatially, so it can be decoded without what came before.
// The effort only changes how hard zstd works (the frame reads the same): strong by default;
// a recorder that falls behind asks for fast frames until it has caught up.
//
// Encoded frame: width (2), height (2), codec 1 (1), flags (1, bit 0: key frame), size of the
// uncompressed body (4), then the zstd frame of the body: the scroll distance in rows (2, signed:
// the previous picture's row y + distance shows as row y now), one bit per tile in row order (set:
// the tile follows), then each changed tile: its prediction (1) and its rows, 3 bytes per pixel
// (red, green, blue).
//
// Threading: one thread per encoder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/Picture.h"

namespace platform {

class FrameEncoder {
public:
  static constexpr int kTile = 32;
  static constexpr std::uint8_t kCodecTiles = 1;
  static constexpr std::uint8_t kFlagKey = 1;
  static constexpr std::size_t kPrefixSize = 10;
  enum Prediction : std::uint8_t { kSame = 0, kScrolled = 1, kSpatial = 2 };

  enum class Effort { kFast, kStrong };

  FrameEncoder();
  ~FrameEncoder();
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // The frame for PICTURE; a key frame when KEY is set, when it is the first, or when the size
  // changed.
  std::string Encode(const Picture& picture, bool key = false, Effort effort = Effort::kStrong);
  // The frame for a picture equal to the previous one (which must exist).
  std::string EncodeRepeat();
  bool HasPrevious() const { return !m_previous.Empty(); }
  // The last picture encoded (empty before the first).
  const Picture& Previous() const { return m_previous; }

private:
  struct Context;
  int FindScroll(const Picture& picture);
  // BODY compressed into OUT; its size (0 when it does not fit).
  std::size_t Compress(const std::string& body, char* out, std::size_t capacity, Effort effort);

  std::unique_ptr<Context> m_context;
  Picture m_previous;
  std::vector<std::uint64_t> m_previousRows;  // a hash of each row of the previous picture
};

}  // namespace platform
