#pragma once
// Exports a movie to a file anyone can play, with FFmpeg's libraries: OUT.webm gets VP9 pictures
// and Opus sound, OUT.mp4 H.264 pictures and AAC sound. Pictures keep the movie's size (cut to an
// even width and height, which 4:2:0 colour needs) and frame times; a frame that repeats the picture
// before it is left out (but one a second is kept), so a still screen costs next to nothing to
// encode; the sound is resampled to the encoder's rate. Progress goes to a callback with the fraction done.
//
// Threading: one thread per export.

#include <functional>
#include <string>

#include "tools/movie/MovieFile.h"

namespace orvell_movie {

class MovieExporter {
public:
  using Progress = std::function<void(double fraction)>;

  // False with WHY when the output kind is unknown, an encoder is missing or writing fails.
  static bool Export(MovieFile& movie, const std::string& out, const Progress& progress, std::string* why);
};

}  // namespace orvell_movie
