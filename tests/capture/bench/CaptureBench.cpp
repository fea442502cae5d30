// The screen-capture benchmark: records an X display with the real recorder for a while and
// reports figures; it never fails on a figure. scripts/bench-capture.sh starts the display, a
// browsing session on it and, side by side, another capturing program.
//
//   orvell-capture-bench DISPLAY SECONDS FPS OUT.fbr [sound]
//
// With "sound" it also records the sound server's default source (PULSE_SERVER names the server),
// as the real machine does; without, pictures only.
//
// Prints key: value lines: frames, dropped, dropped_queue_full (of those: the encoder's queue was
// full), grab_failures, fast_frames (compressed fast because the
// encoder was behind), bytes, bytes_per_minute, grab_thread_cpu_s (processor time of the recording
// thread, which grabs), process_cpu_s (all threads: grabbing and encoding), wall_s.

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/audio/pulse/PulseAudioSystem.h"
#include "platform/audio/simulated/SimulatedAudioSystem.h"
#include "platform/components/x11/X11ScreenGrabber.h"
#include "platform/components/simulated/SimulatedRecorder.h"

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && !(argc == 6 && std::string(argv[5]) == "sound")) {
    std::fprintf(stderr, "usage: orvell-capture-bench DISPLAY SECONDS FPS OUT.fbr [sound]\n");
    return 2;
  }
  const std::string display = argv[1];
  const double seconds = std::atof(argv[2]);
  const float fps = static_cast<float>(std::atof(argv[3]));
  const std::string out = argv[4];

  const bool withSound = argc == 6;
  // The audio port: the sound server, or (pictures only) a simulated one the recorder leaves unused.
  platform::ScopedAudioSystem sound(withSound ? std::unique_ptr<platform::AudioSystem>(std::make_unique<platform::PulseAudioSystem>())
                                              : std::make_unique<platform::SimulatedAudioSystem>(platform::SoundHardware::FromMachine()));
  using platform::Variant;
  platform::SimulatedRecorder recorder(platform::X11ScreenGrabber::Factory(display));
  auto put = [&](platform::DISPID id, Variant value) {
    std::vector<Variant> args{std::move(value)};
    Variant result;
    return recorder.Invoke(id, platform::DispatchKind::PropertyPut, args, result);
  };
  auto call = [&](platform::DISPID id) {
    std::vector<Variant> args;
    Variant result;
    recorder.Invoke(id, platform::DispatchKind::Method, args, result);
    return result;
  };
  put(1, out);
  put(32, withSound);  // without: pictures only, as the other program of bench-capture.sh
  put(47, fps);

  double recorderCpu = 0;
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    const double before = ThreadCpuSeconds();
    call(6);
    recorderCpu = ThreadCpuSeconds() - before;
  });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));  // the benchmark's run time
  call(7);
  worker.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const auto stats = recorder.LastStats();
  const auto bytes = std::filesystem::file_size(out);
  std::printf("frames: %u\ndropped: %u\ndropped_queue_full: %u\ngrab_failures: %u\nfast_frames: %u\nbytes: %ju\nbytes_per_minute: %.0f\n"
              "grab_thread_cpu_s: %.2f\nprocess_cpu_s: %.2f\nwall_s: %.2f\n",
              stats.frames, stats.dropped, stats.queueFull, stats.grabFailures, stats.fastFrames, static_cast<std::uintmax_t>(bytes),
              static_cast<double>(bytes) * 60.0 / wall, recorderCpu, ProcessCpuSeconds(), wall);
  return 0;
}
