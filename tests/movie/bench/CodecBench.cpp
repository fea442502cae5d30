// The frame codec benchmark: decodes every picture of a movie and encodes the sequence again with
// today's encoder, as the recorder would have (a frame that repeated its predecessor is encoded as
// a repeat), checks that each new frame decodes to the same picture, and reports figures. It never
// fails on a figure. With --raw it also writes the pictures, bgr0 (FFmpeg's name: blue, green, red, 0),
// to standard output, so that
// another encoder can be measured on exactly the same pictures (scripts/bench-codec.sh).
//
//   [EFFORT=fast] orvell-codec-bench MOVIE.fbr [--raw]
//
// Prints key: value lines (to standard error with --raw): frames, changed_frames, duration_s,
// bytes_before (the movie's frames as stored), bytes, bytes_per_minute, encode_ms_mean,
// encode_ms_max, decode_ms_mean, encode_cpu_s, mismatches.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/components/FbrReader.h"
#include "platform/movie/FrameDecoder.h"
#include "platform/movie/FrameEncoder.h"

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--raw") != 0)) {
    std::fprintf(stderr, "usage: orvell-codec-bench MOVIE.fbr [--raw]\n");
    return 2;
  }
  const bool raw = argc == 3;
  FILE* report = raw ? stderr : stdout;
  std::string why;
  const auto movie = platform::FbrReader::Read(argv[1], &why);
  if (!movie || !movie->HasPictures()) {
    std::fprintf(stderr, "orvell-codec-bench: %s\n", movie ? "the movie holds no pictures" : why.c_str());
    return 1;
  }
  platform::FrameDecoder source;
  platform::FrameEncoder encoder;
  // EFFORT=fast measures what the recorder writes while it catches up.
  const char* effortName = std::getenv("EFFORT");
  const auto effort = effortName && std::string(effortName) == "fast" ? platform::FrameEncoder::Effort::kFast
                                                                       : platform::FrameEncoder::Effort::kStrong;
  platform::FrameDecoder check;
  std::size_t before = 0, after = 0, changed = 0, mismatches = 0;
  double encodeMs = 0, encodeMax = 0, decodeMs = 0, encodeCpu = 0;
  for (const auto& frame : movie->frames) {
    before += frame.data.size();
    if (!source.Decode(frame.data, &why)) {
      std::fprintf(stderr, "orvell-codec-bench: frame %u: %s\n", frame.index, why.c_str());
      return 1;
    }
    const platform::Picture& picture = source.Current();
    const bool key = platform::FrameDecoder::IsKey(frame.data);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    const bool repeat = !source.Changed() && !key && encoder.HasPrevious();
    const std::string encoded = repeat ? encoder.EncodeRepeat() : encoder.Encode(picture, key, effort);
    encodeCpu += ThreadCpuSeconds() - cpu;
    const double ms = MsSince(start);
    changed += repeat ? 0 : 1;
    encodeMs += ms;
    encodeMax = std::max(encodeMax, ms);
    after += encoded.size();
    const auto decodeStart = std::chrono::steady_clock::now();
    if (!check.Decode(encoded, &why) || !(check.Current() == picture)) ++mismatches;
    decodeMs += MsSince(decodeStart);
    // 0x00RRGGBB in little-endian memory: blue, green, red, 0 (FFmpeg's bgr0, as an X server gives).
    if (raw && std::fwrite(picture.pixels.data(), 4, picture.pixels.size(), stdout) != picture.pixels.size()) return 1;
  }
  const double frames = static_cast<double>(std::max<std::size_t>(movie->frames.size(), 1));
  const double seconds = movie->DurationMs() / 1000.0;
  std::fprintf(report,
               "frames: %zu\nchanged_frames: %zu\nduration_s: %.1f\nbytes_before: %zu\nbytes: %zu\nbytes_per_minute: %.0f\n"
               "encode_ms_mean: %.2f\nencode_ms_max: %.1f\ndecode_ms_mean: %.2f\nencode_cpu_s: %.2f\nmismatches: %zu\n",
               movie->frames.size(), changed, seconds, before, after, seconds > 0 ? after * 60.0 / seconds : 0.0,
               encodeMs / frames, encodeMax, decodeMs / frames, encodeCpu, mismatches);
  return mismatches == 0 ? 0 : 1;
}
