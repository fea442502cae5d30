// audrel-probe: tries the audio endpoint library by hand, through its C exports only.
//
//   audrel-probe list
//   audrel-probe meter [--render] [--name NAME] [--seconds N]
//   audrel-probe record SECONDS FILE.wav [--name NAME] [--rate HZ] [--channels N] [--bits 8|16|24|32|float]
//
// Which endpoints it sees is chosen by AUDREL_ENDPOINTS (see audrel/README.md).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audrel/audrel.h"
#include "audrel/probe/WavFileWriter.h"

namespace {

// Prints the command syntax to standard error and returns 2, the exit status that every bad
// argument leads to.
int usage() {
  std::fprintf(stderr,
               "usage: audrel-probe list\n"
               "       audrel-probe meter [--render] [--name NAME] [--seconds N]\n"
               "       audrel-probe record SECONDS FILE.wav [--name NAME] [--rate HZ] [--channels N]\n"
               "                           [--bits 8|16|24|32|float]\n");
  return 2;
}

void printEndpoint(const char* kind, int index, const EndpointInfo& info) {
  std::printf("%s %d: \"%s\"\n  device \"%s\", source \"%s\", wave id %d, component type %d\n", kind, index,
              info.fullName, info.deviceName, info.sourceName, info.waveId, info.componentType);
}

// Lists capture endpoints by index, then the default capture endpoint, then render endpoints. An
// index whose lookup fails is skipped without a message, so the printed indexes may have gaps.
int list() {
  const int captures = GetAudioRecordingEndpointCount();
  std::printf("%d capture endpoint(s)\n", captures);
  for (int i = 0; i < captures; ++i) {
    EndpointInfo info{};
    if (GetAudioRecordingEndpoint(i, &info)) printEndpoint("capture", i, info);
  }
  EndpointInfo fallback{};
  if (GetDefaultAudioRecordingEndpoint(&fallback)) std::printf("default capture: \"%s\"\n", fallback.fullName);
  const int renders = VistaGetPCSoundsDeviceCount();
  std::printf("%d render endpoint(s)\n", renders);
  for (int i = 0; i < renders; ++i) {
    EndpointInfo info{};
    if (VistaGetPCSoundsDevice(i, &info)) printEndpoint("render", i, info);
  }
  return 0;
}

// Text after OPTION in ARGS, or FALLBACK.
std::string option(const std::vector<std::string>& args, const char* name, const std::string& fallback) {
  // The loop stops one short of the end, so an option name given last with no value yields
  // FALLBACK. The first occurrence wins.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return fallback;
}

bool flag(const std::vector<std::string>& args, const char* name) {
  for (const auto& a : args) {
    if (a == name) return true;
  }
  return false;
}

// Accepts TEXT only as a whole base-10 number within [LOW, HIGH]. "12" passes, while "12s" fails
// because end stops at the 's'. Empty text is rejected explicitly, because strtol would leave end
// on the terminator.
bool number(const std::string& text, long low, long high, long& out) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

int meter(const std::vector<std::string>& args) {
  const std::string name = option(args, "--name", "");
  long seconds = 3;
  if (!number(option(args, "--seconds", "3"), 1, 3600, seconds)) return usage();
  // The second argument selects capture endpoints (1) or render endpoints (0). A missing --name
  // passes an empty string to the library.
  if (!VistaInitEndpointMeter(name.c_str(), flag(args, "--render") ? 0 : 1)) return 1;
  // Samples the peak four times a second, so --seconds 3 prints 12 readings.
  for (long i = 0; i < seconds * 4; ++i) {
    std::printf("peak %5d\n", VistaGetEndpointMeter());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  VistaReleaseEndpointMeter();
  return 0;
}

// Context handed to the capture callback through its user pointer: the target file and the bytes
// of silence written for gaps.
struct Recording {
  audrel::probe::WavFileWriter* file;
  std::uint64_t silenceBytes{0};
};

// Capture callback. Null DATA marks a gap of BYTES, which is filled with silence and counted, so
// the file's length still includes the gap.
void onSound(const void* data, std::uint64_t bytes, void* user) {
  auto* recording = static_cast<Recording*>(user);
  if (data) {
    recording->file->write(data, bytes);
  } else {
    recording->file->writeSilence(bytes);
    recording->silenceBytes += bytes;
  }
}

int record(const std::vector<std::string>& args) {
  if (args.size() < 2) return usage();
  long seconds = 0, rate = 44100, channels = 2;
  if (!number(args[0], 1, 86400, seconds)) return usage();
  const std::string path = args[1];
  if (!number(option(args, "--rate", "44100"), 1000, 384000, rate) ||
      !number(option(args, "--channels", "2"), 1, 8, channels)) {
    return usage();
  }
  const std::string bits = option(args, "--bits", "16");
  AudrelWaveFormat format{};
  format.wFormatTag = bits == "float" ? AUDREL_WAVE_FORMAT_IEEE_FLOAT : AUDREL_WAVE_FORMAT_PCM;
  // Any bits text other than "float" is read with atoi. Whether the resulting format is usable is
  // decided by the library when the capture starts.
  format.wBitsPerSample = static_cast<std::uint16_t>(bits == "float" ? 32 : std::atoi(bits.c_str()));
  format.nChannels = static_cast<std::uint16_t>(channels);
  format.nSamplesPerSec = static_cast<std::uint32_t>(rate);
  // The block holds one frame in bytes: 2 channels of 16 bits give 4, and at 44100 Hz the byte
  // rate is 176400.
  format.nBlockAlign = static_cast<std::uint16_t>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  const std::string name = option(args, "--name", "");
  // The endpoint is checked before the file is created, so an unknown endpoint leaves no empty WAV
  // behind.
  if (!VistaCanCapturePCSounds(name.c_str())) {
    std::fprintf(stderr, "audrel-probe: no render endpoint \"%s\"\n", name.c_str());
    return 1;
  }
  audrel::probe::WavFileWriter file(path, format);
  if (!file.good()) {
    std::fprintf(stderr, "audrel-probe: cannot write %s\n", path.c_str());
    return 1;
  }
  // recording and file live in this stack frame while the capture runs. VistaStopPCSoundsCapture
  // is called before they go out of scope.
  Recording recording{&file};
  if (!VistaStartPCSoundsCapture(name.c_str(), &format, onSound, &recording)) {
    std::fprintf(stderr, "audrel-probe: the capture did not start (format or endpoint not usable)\n");
    return 1;
  }
  // This thread only sleeps for the recording time; all writing happens in onSound.
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  VistaStopPCSoundsCapture();
  // The durations below divide byte counts by the byte rate: 352800 bytes at 176400 bytes per
  // second print as 2.000 s.
  const std::uint64_t bytes = file.dataBytes();
  if (!file.close()) {
    std::fprintf(stderr, "audrel-probe: writing %s failed\n", path.c_str());
    return 1;
  }
  std::printf("%s: %llu bytes (%.3f s), of which %.3f s silence from gaps and discontinuities\n", path.c_str(),
              static_cast<unsigned long long>(bytes), static_cast<double>(bytes) / format.nAvgBytesPerSec,
              static_cast<double>(recording.silenceBytes) / format.nAvgBytesPerSec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  // The arguments after the command word. The subcommands read positions and options from this
  // list.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "list") return list();
  if (command == "meter") return meter(args);
  if (command == "record") return record(args);
  return usage();
}
