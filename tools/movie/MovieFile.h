#pragma once
// A movie opened for the movie tools: the file as FbrReader reads it, and its pictures decoded on
// demand. PictureAt decodes forward from the last key frame at or before the wanted one, so going
// through a movie in time order decodes every frame once.
//
// Threading: one thread per object.

#include <optional>
#include <string>

#include "platform/components/FbrReader.h"
#include "platform/movie/FrameDecoder.h"

namespace orvell_movie {

class MovieFile {
public:
  // The movie at PATH, or nothing with WHY (the reader's reason). A cut movie opens; its warning
  // is in Movie().warning.
  static std::optional<MovieFile> Open(const std::string& path, std::string* why);

  const platform::FbrMovie& Movie() const { return m_movie; }
  std::uint32_t DurationMs() const { return m_movie.DurationMs(); }
  // Size of the pictures (from the first frame; 0 when there are none).
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // False with WHY when the movie holds no pictures (an old text movie, or no frames at all).
  bool CanShowPictures(std::string* why) const;
  // The picture of frame INDEX; null with WHY when a frame on the way cannot be decoded.
  const platform::Picture* Picture(std::size_t index, std::string* why);
  // True when frame INDEX, last given by Picture, changed the picture before it.
  bool Changed() const { return m_decoder->Changed(); }
  // The index of the frame shown at MS: the last one whose time is not after MS.
  std::size_t FrameAt(std::uint32_t ms) const;

private:
  std::string m_path;
  platform::FbrMovie m_movie;
  int m_width{0};
  int m_height{0};
  std::shared_ptr<platform::FrameDecoder> m_decoder;
  std::optional<std::size_t> m_decoded;  // the frame the decoder holds
};

}  // namespace orvell_movie
