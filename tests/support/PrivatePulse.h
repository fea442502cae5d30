#pragma once
// A sound server of the test's own: a private PulseAudio with its own runtime folder and socket,
// started with --exit-idle-time=-1 and no default script. It has two null sinks, "speakers" (the
// default output, described as Options::speakers) and "micfeed", and the source "mic" (described
// as Options::microphone; the default input), a remap of the micfeed monitor, so a test makes the
// microphone hear something by playing it into "micfeed" in real time.
//
// While it lives, PULSE_SERVER in this process's environment names its socket, so libpulse clients
// in the test and the programs it starts (paplay, pactl) talk to it; the destructor stops the
// server, restores the variable and removes the folder. One at a time per process; use from one
// thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace testsupport {

class PrivatePulse {
public:
  struct Options {
    std::string speakers{"TestSpeakers"};
    std::string microphone{"TestMicrophone"};
  };

  // Throws std::runtime_error when the server does not come up within ten seconds.
  PrivatePulse();
  explicit PrivatePulse(Options options);
  ~PrivatePulse();
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;

  const std::filesystem::path& dir() const { return m_dir; }
  pid_t pid() const { return m_server ? m_server->pid() : -1; }

  // Plays WAV into SINK ("speakers" or "micfeed") with paplay; the player runs until it ends or
  // the returned process is destroyed.
  std::unique_ptr<ChildProcess> play(const std::string& sink, const std::filesystem::path& wav) const;
  // Runs pactl with ARGS and returns its exit status.
  int pactl(const std::vector<std::string>& args) const;
  // Kills the server at once (SIGKILL), as a crash would.
  void kill();

  // Sound files made in dir(): a sine tone (sox), and spoken text (espeak-ng), both 16-bit WAV.
  std::filesystem::path tone(double frequency, double seconds, int rate = 48000, double volume = 0.5) const;
  std::filesystem::path silence(double seconds, int rate = 48000) const;
  std::filesystem::path speech(const std::string& text) const;

private:
  std::filesystem::path m_dir;
  std::string m_socket;
  std::optional<std::string> m_previousServer;
  std::unique_ptr<ChildProcess> m_server;
  mutable int m_files{0};
};

// Runs ARGV (a path and its arguments) to its end and returns its exit status.
int RunProgram(const std::vector<std::string>& argv);
// The samples of a 16-bit PCM WAV file, the first channel only, with its rate.
std::vector<short> ReadWavMono16(const std::filesystem::path& wav, int* rate = nullptr);
// The dominant frequency of SAMPLES at RATE, found by counting zero crossings of the signal.
double DominantFrequency(const std::vector<short>& samples, int rate);
// The root mean square of SAMPLES.
double Rms(const std::vector<short>& samples);

}  // namespace testsupport
