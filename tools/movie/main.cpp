// orvell-movie: looks into a .fbr movie and turns it into files anyone can open.
//   orvell-movie info MOVIE                  key: value lines
//   orvell-movie export MOVIE OUT.webm|OUT.mp4
//   orvell-movie frame MOVIE MS OUT.png      the picture shown at MS milliseconds
//   orvell-movie sound MOVIE OUT.wav         the sound track
//   orvell-movie sheet MOVIE OUT.png [N]     N pictures spread over the movie (12 by default)
// A cut or damaged movie is read up to its last whole chunk, with a warning on standard error.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/movie/Painter.h"
#include "tools/movie/MovieExporter.h"
#include "tools/movie/MovieFile.h"
#include "tools/movie/PictureFiles.h"

namespace {

using orvell_movie::MovieFile;
using orvell_movie::PictureFiles;

// Prints the synopsis of every command to standard error and returns exit status 2, which main
// uses for any malformed command line.
int Usage() {
  std::cerr << "usage: orvell-movie info MOVIE\n"
               "       orvell-movie export MOVIE OUT.webm|OUT.mp4\n"
               "       orvell-movie frame MOVIE MS OUT.png\n"
               "       orvell-movie sound MOVIE OUT.wav\n"
               "       orvell-movie sheet MOVIE OUT.png [N]\n";
  return 2;
}

// Every failure ends here with one prefixed line on standard error and exit status 1.
int Error(const std::string& text) {
  std::cerr << "orvell-movie: " << text << '\n';
  return 1;
}

// Accepts only a whole, non-negative decimal that fills TEXT: "250" gives 250, while "", "12ms"
// and "-5" return false; VALUE is written even when false is returned.
bool Number(const std::string& text, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && end && *end == '\0' && value >= 0;
}

std::string Clock(std::uint32_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u.%01u", ms / 60000, ms / 1000 % 60, ms / 100 % 10);
  return text;
}

int Info(MovieFile& movie) {
  const platform::FbrMovie& m = movie.Movie();
  const int rate = m.SampleRate();
  // One key: value line per fact. fps is empty when the settings lack it. sound_ms is the sound's
  // element count times 1000 over the rate, for example 88200 elements at 44100 give 2000, and it
  // is 0 when the rate is unknown. pauses counts the markers tagged PAUS.
  std::cout << "format_version: " << m.version << '\n'
            << "duration_ms: " << movie.DurationMs() << '\n'
            << "frames: " << m.frames.size() << '\n'
            << "width: " << movie.Width() << '\n'
            << "height: " << movie.Height() << '\n'
            << "fps: " << (m.settings.count("fps") ? m.settings.at("fps") : "") << '\n'
            << "sound_ms: " << (rate > 0 ? m.sound.size() * 1000 / static_cast<std::size_t>(rate) : 0) << '\n'
            << "sample_rate: " << rate << '\n'
            << "pauses: " << std::count_if(m.markers.begin(), m.markers.end(), [](const auto& mk) { return mk.first == "PAUS"; })
            << '\n'
            << "complete: " << (m.complete ? "yes" : "no") << '\n';
  return 0;
}

int Frame(MovieFile& movie, const std::string& msText, const std::string& out) {
  long ms = 0;
  if (!Number(msText, ms)) return Error("MS must be a number of milliseconds: " + msText);
  std::string why;
  // Checked before any picture is asked for, so a movie without pictures fails with its reason
  // rather than at the first frame.
  if (!movie.CanShowPictures(&why)) return Error(why);
  const platform::Picture* picture = movie.Picture(movie.FrameAt(static_cast<std::uint32_t>(ms)), &why);
  if (!picture || !PictureFiles::WritePng(*picture, out, &why)) return Error(why);
  return 0;
}

int Sheet(MovieFile& movie, const std::string& out, const std::string& countText) {
  long count = 12;
  // An empty count keeps the default of 12; a given count must parse and lie in 1..400.
  if (!countText.empty() && (!Number(countText, count) || count < 1 || count > 400))
    return Error("N must be a number from 1 to 400: " + countText);
  std::string why;
  if (!movie.CanShowPictures(&why)) return Error(why);
  // A near-square grid: for 12 pictures, ceil(sqrt 12) = 4 columns and (12 + 3) / 4 = 3 rows; for
  // 400, 20 by 20.
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  const int rows = static_cast<int>((count + columns - 1) / columns);
  // Thumbnails are at most 384 wide and keep the aspect ratio, at least 1 high: a 1920x1080 movie
  // gives 384x216.
  const int thumbWidth = std::min(movie.Width(), 384);
  const int thumbHeight = std::max(1, movie.Height() * thumbWidth / movie.Width());
  const int gap = 8, label = 18;
  // An 8-pixel gap surrounds every cell and an 18-pixel label strip sits under each thumbnail; 12
  // thumbnails of 384x216 make a 1576x734 sheet on dark grey.
  platform::Picture sheet(columns * (thumbWidth + gap) + gap, rows * (thumbHeight + label + gap) + gap, platform::Rgb(32, 32, 32));
  platform::Painter painter(sheet);
  for (long i = 0; i < count; ++i) {
    // Each picture is taken at the middle of one of COUNT equal slices: for a 60000 ms movie and
    // 12 pictures, 2500, 7500, ... 57500 ms.
    const auto ms = static_cast<std::uint32_t>((static_cast<double>(i) + 0.5) * movie.DurationMs() / static_cast<double>(count));
    const platform::Picture* picture = movie.Picture(movie.FrameAt(ms), &why);
    if (!picture) return Error(why);
    const platform::Picture thumb = PictureFiles::Scale(*picture, thumbWidth, thumbHeight);
    const int x = gap + static_cast<int>(i % columns) * (thumbWidth + gap);
    const int y = gap + static_cast<int>(i / columns) * (thumbHeight + label + gap);
    // Copies the thumbnail row by row into its cell, starting at column x of each sheet row.
    for (int ty = 0; ty < thumbHeight; ++ty) std::copy(thumb.Row(ty), thumb.Row(ty) + thumbWidth, sheet.Row(y + ty) + x);
    // The label sits 2 pixels below the thumbnail, inside its label strip.
    painter.Text(x, y + thumbHeight + 2, Clock(ms), platform::Rgb(230, 230, 230));
  }
  if (!PictureFiles::WritePng(sheet, out, &why)) return Error(why);
  return 0;
}

int Export(MovieFile& movie, const std::string& out) {
  // The bar is drawn only when standard error is a terminal; the callback is still passed, but it
  // returns at once otherwise.
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  int shown = -1;
  const auto start = std::chrono::steady_clock::now();
  std::string why;
  const bool ok = orvell_movie::MovieExporter::Export(
      movie, out,
      [&](double fraction) {
        if (!terminal) return;
        const int percent = static_cast<int>(fraction * 100);
        // Redraws only when the whole percentage changes: fractions 0.503 and 0.509 both give 50
        // and draw once.
        if (percent == shown) return;
        shown = percent;
        // The bar is 40 characters wide: 50% fills 20 with '#' and pads 20 with spaces.
        const int filled = percent * 40 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(40 - filled), ' ').c_str(), percent);
        std::fflush(stderr);
      },
      &why);
  // shown stays -1 until something was drawn, so the closing newline follows only a drawn bar.
  if (terminal && shown >= 0) std::fputc('\n', stderr);
  if (!ok) return Error(why);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The speed is movie seconds over wall seconds: 60 s of movie in 20 s prints 3.0x, and 0.0x when
  // no time was measured.
  std::fprintf(stderr, "%s: %.1f s of movie in %.1f s (%.1fx real time)\n", out.c_str(), movie.DurationMs() / 1000.0, seconds,
               seconds > 0 ? movie.DurationMs() / 1000.0 / seconds : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // args leaves out the program name, so args[0] is the command and args[1] the movie.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return Usage();
  const std::string& command = args[0];
  // info takes 2 arguments, frame 4 and every other command 3; sheet alone may have one more, its
  // optional N.
  const std::size_t need = command == "info" ? 2 : command == "frame" ? 4 : command == "sheet" ? 3 : 3;
  if (args.size() < need || args.size() > need + (command == "sheet" ? 1 : 0)) return Usage();
  // A name outside the five commands is refused even when its argument count happened to pass.
  if (command != "info" && command != "export" && command != "frame" && command != "sound" && command != "sheet") return Usage();

  std::string why;
  auto movie = MovieFile::Open(args[1], &why);
  if (!movie) return Error(why);
  // A damaged or cut movie is still used; its warning is shown and the command goes on.
  if (!movie->Movie().warning.empty()) std::cerr << "orvell-movie: warning: " << movie->Movie().warning << '\n';

  if (command == "info") return Info(*movie);
  if (command == "frame") return Frame(*movie, args[2], args[3]);
  if (command == "sheet") return Sheet(*movie, args[2], args.size() > 3 ? args[3] : "");
  if (command == "export") return Export(*movie, args[2]);
  // Only sound remains here, since every other accepted command has returned above.
  const platform::FbrMovie& m = movie->Movie();
  if (m.SampleRate() <= 0) return Error(args[1] + " tells no sample rate for its sound");
  if (!PictureFiles::WriteWav(m.sound, m.SampleRate(), args[2], &why)) return Error(why);
  return 0;
}
