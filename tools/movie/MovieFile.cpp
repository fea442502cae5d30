/*
 * Opens a movie through FbrReader, takes the picture size from the first frame's first four bytes,
 * and decodes pictures on demand with one FrameDecoder. m_decoded records which frame that decoder
 * holds, so Picture continues from it when it can, and stepping forward through the movie decodes
 * each frame once.
 */
#include "tools/movie/MovieFile.h"

#include <algorithm>

namespace orvell_movie {

namespace {

// Little-endian 16-bit value at AT; e.g. bytes 0x40, 0x01 give 320.
std::uint32_t U16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8);
}

}  // namespace

std::optional<MovieFile> MovieFile::Open(const std::string& path, std::string* why) {
  auto movie = platform::FbrReader::Read(path, why);
  if (!movie) return std::nullopt;
  MovieFile file;
  file.m_path = path;
  file.m_movie = std::move(*movie);
  file.m_decoder = std::make_shared<platform::FrameDecoder>();
  // Without a picture movie or four bytes in the first frame, width and height stay 0, which
  // CanShowPictures refuses.
  if (file.m_movie.HasPictures() && !file.m_movie.frames.empty() && file.m_movie.frames[0].data.size() >= 4) {
    file.m_width = static_cast<int>(U16(file.m_movie.frames[0].data, 0));
    file.m_height = static_cast<int>(U16(file.m_movie.frames[0].data, 2));
  }
  return file;
}

bool MovieFile::CanShowPictures(std::string* why) const {
  if (!m_movie.HasPictures()) {
    if (why) *why = m_path + " is a version 1 movie: its frames are text, not pictures";
    return false;
  }
  if (m_movie.frames.empty() || m_width <= 0 || m_height <= 0) {
    if (why) *why = m_path + " holds no pictures";
    return false;
  }
  return true;
}

std::size_t MovieFile::FrameAt(std::uint32_t ms) const {
  const auto& frames = m_movie.frames;
  // upper_bound finds the first frame after MS; the one before it is shown. With times 0, 100, 250
  // and MS 120 that gives index 1, and a time before the first frame gives 0.
  const auto after = std::upper_bound(frames.begin(), frames.end(), ms,
                                      [](std::uint32_t t, const platform::FbrMovie::Frame& f) { return t < f.timeMs; });
  return after == frames.begin() ? 0 : static_cast<std::size_t>(after - frames.begin() - 1);
}

const platform::Picture* MovieFile::Picture(std::size_t index, std::string* why) {
  const auto& frames = m_movie.frames;
  if (index >= frames.size()) {
    if (why) *why = "no frame " + std::to_string(index);
    return nullptr;
  }
  std::size_t start = index;
  while (start > 0 && !platform::FrameDecoder::IsKey(frames[start].data)) --start;
  // Continues from the held frame when it lies between the key frame and INDEX; e.g. key at 10,
  // held 12, wanted 15 decodes 13 to 15. A held frame past INDEX restarts at the key frame.
  if (m_decoded && *m_decoded <= index && *m_decoded >= start) start = *m_decoded + 1;
  if (m_decoded && *m_decoded == index) return &m_decoder->Current();
  for (std::size_t i = start; i <= index; ++i) {
    std::string reason;
    if (!m_decoder->Decode(frames[i].data, &reason)) {
      // After a failed decode the decoder's state is unknown, so the next call starts again from a
      // key frame.
      m_decoded.reset();
      if (why) *why = m_path + ": frame " + std::to_string(i) + " cannot be decoded: " + reason;
      return nullptr;
    }
    m_decoded = i;
  }
  return &m_decoder->Current();
}

}  // namespace orvell_movie
