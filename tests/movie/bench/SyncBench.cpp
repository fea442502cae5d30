// The export sync benchmark: writes a movie of a square that flashes with a beep at the same
// moments (every two seconds, for MINUTES minutes), exports it with orvell-movie, decodes the export
// with ffmpeg and reports, at the first and at the last flash, how far the beep's onset is from the
// flash's first frame, and the drift between the two. Reports figures; never fails on one.
//
//   orvell-sync-bench ORVELL_MOVIE_TOOL OUT_DIR [MINUTES] [webm|mp4]
//   orvell-sync-bench --measure EXPORT WORK_DIR   (measures an export of a real recording)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/components/FbrWriter.h"
#include "platform/movie/FrameEncoder.h"
#include "platform/movie/Painter.h"

namespace {

constexpr int kFps = 10;
constexpr int kRate = 11025;
constexpr int kPeriodMs = 2000;
constexpr int kFlashMs = 200;

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Measures the export OUT (its decoded pictures and sound, in DIR) and prints the figures.
void Measure(const std::string& out, const std::string& dir) {
  // Decode the export as a player would: one brightness value per frame with its time, and the
  // sound at 48 kHz.
  const std::string video = dir + "/video.txt", audio = dir + "/audio.raw";
  std::system(("ffprobe -v error -select_streams v -show_entries frame=best_effort_timestamp_time -of csv=p=0 " + out + " > " + dir + "/times.txt").c_str());
  std::system(("ffmpeg -v error -y -i " + out + " -map 0:v -vsync passthrough -vf scale=1:1 -f rawvideo -pix_fmt gray " + video).c_str());
  std::system(("ffmpeg -v error -y -i " + out + " -map 0:a -ac 1 -ar 48000 -f s16le " + audio).c_str());
  std::vector<double> times;
  {
    std::ifstream in(dir + "/times.txt");
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] >= '0' && line[0] <= '9') times.push_back(std::atof(line.c_str()));
  }
  const std::vector<char> brightness = ReadAll(video);
  const std::vector<char> raw = ReadAll(audio);
  std::vector<double> flashes, beeps;
  // A flash: the picture brighter than halfway between its darkest and brightest (a real screen
  // has more than the square on it).
  int darkest = 255, brightest = 0;
  for (const char b : brightness) {
    darkest = std::min(darkest, static_cast<int>(static_cast<unsigned char>(b)));
    brightest = std::max(brightest, static_cast<int>(static_cast<unsigned char>(b)));
  }
  const int lit = (darkest + brightest) / 2;
  for (std::size_t i = 1; i < brightness.size() && i < times.size(); ++i)
    if (static_cast<unsigned char>(brightness[i]) > lit && static_cast<unsigned char>(brightness[i - 1]) <= lit) flashes.push_back(times[i]);
  if (!brightness.empty() && static_cast<unsigned char>(brightness[0]) > lit && !times.empty()) flashes.insert(flashes.begin(), times[0]);
  const auto* samples = reinterpret_cast<const std::int16_t*>(raw.data());
  const std::size_t count = raw.size() / 2;
  // A beep: louder than a quarter of the loudest sample (a real recording is quieter than 12000).
  int loudest = 0;
  for (std::size_t i = 0; i < count; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
  const int loud = std::max(300, loudest / 4);
  double lastLoud = -1;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::abs(samples[i]) > loud) {
      const double t = static_cast<double>(i) / 48000;
      if (lastLoud < 0 || t - lastLoud > 0.5) beeps.push_back(t);
      lastLoud = t;
    }
  }
  // Each flash with the beep nearest to it, within half a period (a flash or a beep may be
  // missing at the ends of a real recording).
  std::vector<double> offsets;
  for (const double flash : flashes) {
    const auto nearest = std::min_element(beeps.begin(), beeps.end(),
                                          [&](double a, double b) { return std::abs(a - flash) < std::abs(b - flash); });
    if (nearest != beeps.end() && std::abs(*nearest - flash) < kPeriodMs / 2000.0) offsets.push_back(*nearest - flash);
  }
  std::printf("flashes: %zu\nbeeps: %zu\npairs: %zu\n", flashes.size(), beeps.size(), offsets.size());
  if (offsets.empty()) return;
  const double first = offsets.front(), last = offsets.back();
  const auto [least, most] = std::minmax_element(offsets.begin(), offsets.end());
  std::printf("offset_first_ms: %.1f\noffset_last_ms: %.1f\ndrift_ms: %.1f\noffset_min_ms: %.1f\noffset_max_ms: %.1f\n",
              first * 1000, last * 1000, (last - first) * 1000, *least * 1000, *most * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--measure") {
    Measure(argv[2], argv[3]);  // an export made elsewhere (scripts/bench-sync-real.sh)
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: orvell-sync-bench ORVELL_MOVIE_TOOL OUT_DIR [MINUTES] [webm|mp4]\n"
                         "       orvell-sync-bench --measure EXPORT WORK_DIR\n");
    return 2;
  }
  const std::string tool = argv[1], dir = argv[2];
  const double minutes = argc > 3 ? std::atof(argv[3]) : 5.0;
  const std::string kind = argc > 4 ? argv[4] : "webm";
  const int durationMs = static_cast<int>(minutes * 60000);
  const std::string movie = dir + "/sync.fbr", out = dir + "/sync." + kind;

  platform::FbrWriter writer;
  if (!writer.Open(movie, "fps=10\nsampleRate=11025\nchannels=1\nbitsPerSample=16\n")) return 1;
  platform::FrameEncoder encoder;
  for (int ms = 0; ms < durationMs; ms += 1000 / kFps) {
    const bool lit = ms % kPeriodMs < kFlashMs;
    platform::Picture picture(320, 240, platform::Rgb(0, 0, 0));
    if (lit) platform::Painter(picture).Fill(100, 60, 220, 180, platform::Rgb(255, 255, 255));
    writer.WriteFrame(static_cast<std::uint32_t>(ms), encoder.Encode(picture));
    // The samples of this frame's time, counted from the start (11025 a second is no whole number
    // per frame).
    const std::int64_t first = static_cast<std::int64_t>(ms) * kRate / 1000;
    const std::int64_t end = static_cast<std::int64_t>(ms + 1000 / kFps) * kRate / 1000;
    std::vector<std::int16_t> sound(static_cast<std::size_t>(end - first));
    for (std::size_t i = 0; i < sound.size(); ++i) {
      const double t = static_cast<double>(first + static_cast<std::int64_t>(i)) / kRate;
      const bool beep = std::fmod(t * 1000.0, kPeriodMs) < kFlashMs;
      sound[i] = beep ? static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 1000 * t)) : 0;
    }
    writer.WriteSound(static_cast<std::uint32_t>(ms + 100), sound);
  }
  writer.Finish(static_cast<std::uint32_t>(durationMs));

  if (std::system((tool + " export " + movie + " " + out + " 2>/dev/null").c_str()) != 0) return 1;
  Measure(out, dir);
  return 0;
}
