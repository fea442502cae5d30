#pragma once
// Writing pictures and sound out of a movie: a picture as an 8-bit RGB PNG, a picture scaled down
// by averaging the pixels each output pixel covers, and mono 16-bit samples as a WAV file.
//
// Threading: plain functions.

#include <cstdint>
#include <span>
#include <string>

#include "platform/movie/Picture.h"

namespace orvell_movie {

class PictureFiles {
public:
  static bool WritePng(const platform::Picture& picture, const std::string& path, std::string* why);
  static platform::Picture Scale(const platform::Picture& picture, int width, int height);
  static bool WriteWav(std::span<const std::int16_t> samples, int sampleRate, const std::string& path, std::string* why);
};

}  // namespace orvell_movie
