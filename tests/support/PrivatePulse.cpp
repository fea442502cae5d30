/*
 * Starts a private PulseAudio server for a test and provides the helpers that make and measure
 * sound files. The constructor makes a temporary folder and writes a startup script there that
 * names a socket, two null sinks and a remapped source. It starts pulseaudio on that script
 * through ChildProcess, points PULSE_SERVER at the socket and polls the socket until it accepts a
 * connection. play, pactl and the sound makers then run outside programs, which find the server
 * through that variable. The destructor stops the server, puts PULSE_SERVER back and deletes the
 * folder with every file made in it; ReadWavMono16, DominantFrequency and Rms let a test judge
 * recorded sound by pitch and loudness.
 */
#include "PrivatePulse.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The whole environment is passed on to spawned programs, so they see the PULSE_SERVER the
// constructor set.
extern char** environ;

namespace testsupport {
namespace {

// Tests readiness by connecting a fresh Unix stream socket to SOCKETPATH and closing it at once;
// false means nothing listens there yet, or no socket could be made. strncpy stops one byte short
// of sun_path and the zeroed address keeps it terminated, so a longer path is cut off.
bool Accepts(const std::string& socketPath) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Keeps a description that contains spaces as one value of sink_properties in the server script;
// TEXT goes in as it is.
std::string Quote(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// posix_spawn does no PATH search, so callers give full paths. A spawn failure throws. A program
// killed by signal N reports 128 + N, as shells do: SIGKILL (9) gives 137.
int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  // The wait is retried when a signal interrupts it, so the status read below is the child's own.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

PrivatePulse::PrivatePulse() : PrivatePulse(Options{}) {}

PrivatePulse::PrivatePulse(Options options) {
  // mkdtemp replaces the six X's in place, hence the writable string; each server gets its own
  // folder and socket, so parallel tests do not meet.
  std::string pattern = (std::filesystem::temp_directory_path() / "orvell-pulse-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("PrivatePulse: cannot make a folder");
  m_dir = pattern;
  // This folder serves as both XDG_RUNTIME_DIR and PULSE_RUNTIME_PATH, so the server's runtime
  // files stay inside m_dir.
  std::filesystem::create_directories(m_dir / "run");
  m_socket = (m_dir / "run" / "native").string();
  {
    // The script is written inside a block, so the stream is flushed and closed before pulseaudio
    // reads it with -F.
    std::ofstream script(m_dir / "server.pa");
    // auth-anonymous lets any client of the socket connect without a cookie. Because mic remaps
    // micfeed's monitor, whatever is played into micfeed is what a recorder on mic hears.
    script << "load-module module-native-protocol-unix socket=" << m_socket << " auth-anonymous=1\n"
           << "load-module module-null-sink sink_name=speakers sink_properties=device.description="
           << Quote(options.speakers) << "\n"
           << "load-module module-null-sink sink_name=micfeed sink_properties=device.description=MicrophoneFeed\n"
           << "load-module module-remap-source source_name=mic master=micfeed.monitor "
              "source_properties=device.description="
           << Quote(options.microphone) << "\n"
           << "set-default-sink speakers\n"
           << "set-default-source mic\n";
  }
  // Kept so the destructor can restore the caller's value rather than only removing it.
  if (const char* previous = std::getenv("PULSE_SERVER")) m_previousServer = previous;
  // env sets the runtime paths and HOME for the server alone. -n skips the default script, so only
  // the modules above load. --exit-idle-time=-1 and --disallow-exit keep it up with no clients.
  // --daemonize=no keeps the server itself as the started child, not a parent that exits.
  m_server = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/env", "XDG_RUNTIME_DIR=" + (m_dir / "run").string(), "HOME=" + m_dir.string(),
      "PULSE_RUNTIME_PATH=" + (m_dir / "run").string(), "/usr/bin/pulseaudio", "-n", "--daemonize=no",
      "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no", "--system=false", "--log-level=error",
      "-F", (m_dir / "server.pa").string()});
  // Set before the wait, so pactl, paplay and libpulse clients started from here on all reach this
  // socket.
  setenv("PULSE_SERVER", ("unix:" + m_socket).c_str(), 1);
  // The server is ready when its socket takes connections.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The loop polls every 10 ms for up to ten seconds. A server that has already exited ends the
  // wait at once instead of using up the deadline.
  while (!Accepts(m_socket)) {
    if (std::chrono::steady_clock::now() > deadline || !m_server->running())
      throw std::runtime_error("PrivatePulse: the sound server did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

PrivatePulse::~PrivatePulse() {
  // The server is stopped before the folder holding its socket and script is removed.
  m_server.reset();
  if (m_previousServer)
    setenv("PULSE_SERVER", m_previousServer->c_str(), 1);
  else
    unsetenv("PULSE_SERVER");
  // Removal errors are swallowed because a destructor must not throw.
  std::error_code ignored;
  std::filesystem::remove_all(m_dir, ignored);
}

// paplay finds the server through PULSE_SERVER. The caller owns the returned process and so
// decides how long the sound lasts.
std::unique_ptr<ChildProcess> PrivatePulse::play(const std::string& sink, const std::filesystem::path& wav) const {
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/paplay", "--device=" + sink, wav.string()});
}

// Runs pactl against the server named by PULSE_SERVER; the status is pactl's own, or 128 + signal.
int PrivatePulse::pactl(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"/usr/bin/pactl"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

void PrivatePulse::kill() {
  // The signal goes only to a server that is still running; after this, pid() returns -1 and the
  // destructor only restores the variable and removes the folder.
  if (m_server && m_server->running()) ::kill(m_server->pid(), SIGKILL);
  m_server.reset();
}

std::filesystem::path PrivatePulse::tone(double frequency, double seconds, int rate, double volume) const {
  // m_files is mutable so the const makers can number their files. tone, silence and speech share
  // the counter, so names never repeat within one server: tone0.wav, then silence1.wav, then
  // speech2.wav.
  const auto file = m_dir / ("tone" + std::to_string(m_files++) + ".wav");
  // sox -n synthesises from nothing: a two-channel 16-bit sine of FREQUENCY hertz, SECONDS long,
  // scaled by VOLUME.
  if (RunProgram({"/usr/bin/sox", "-n", "-r", std::to_string(rate), "-c", "2", "-b", "16", file.string(), "synth",
                  std::to_string(seconds), "sine", std::to_string(frequency), "vol", std::to_string(volume)}) != 0)
    throw std::runtime_error("PrivatePulse: sox could not make a tone");
  return file;
}

std::filesystem::path PrivatePulse::silence(double seconds, int rate) const {
  const auto file = m_dir / ("silence" + std::to_string(m_files++) + ".wav");
  // Silence is one channel; trimming SECONDS from the null input gives that many seconds of zero
  // samples.
  if (RunProgram({"/usr/bin/sox", "-n", "-r", std::to_string(rate), "-c", "1", "-b", "16", file.string(), "trim", "0",
                  std::to_string(seconds)}) != 0)
    throw std::runtime_error("PrivatePulse: sox could not make silence");
  return file;
}

std::filesystem::path PrivatePulse::speech(const std::string& text) const {
  const auto file = m_dir / ("speech" + std::to_string(m_files++) + ".wav");
  // espeak-ng chooses its own sample rate; ReadWavMono16 reports it through its rate argument.
  if (RunProgram({"/usr/bin/espeak-ng", "-w", file.string(), text}) != 0)
    throw std::runtime_error("PrivatePulse: espeak-ng could not speak");
  return file;
}

// Walks the little-endian RIFF chunks after the 12-byte header: fmt gives the channel count and
// rate, and data gives the samples. Each chunk takes 8 header bytes plus its size, padded to even,
// so a 5-byte chunk advances 14 bytes. Only a frame's first sample is kept; with 2 channels the
// step is 4 bytes. A data chunk that claims more than the file holds is cut at the file's end.
std::vector<short> ReadWavMono16(const std::filesystem::path& wav, int* rate) {
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
                                            static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8; };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  // A file that cannot be opened reads as no bytes and throws here as well.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) throw std::runtime_error("not a WAV file");
  unsigned channels = 1;
  std::vector<short> samples;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::size_t size = u32(at + 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
      channels = u16(at + 10);
      if (rate) *rate = static_cast<int>(u32(at + 12));
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      const std::size_t end = std::min(bytes.size(), at + 8 + size);
      for (std::size_t s = at + 8; s + 2 * channels <= end; s += 2 * channels)
        samples.push_back(static_cast<short>(u16(s)));
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

// A rising crossing is a sample above 200 after the signal was last below -200. Between the first
// and last crossings lie crossings - 1 whole periods, so frequency = periods * RATE / samples
// spanned. Crossings at samples 0, 100 and 200 at 48000 Hz give 2 * 48000 / 200 = 480 Hz. Fewer
// than two crossings, as for silence or a signal within ±200, give 0.
double DominantFrequency(const std::vector<short>& samples, int rate) {
  // Rising zero crossings with a little hysteresis against noise.
  std::size_t first = 0, last = 0, crossings = 0;
  bool below = true;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (below && samples[i] > 200) {
      below = false;
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    } else if (!below && samples[i] < -200) {
      below = true;
    }
  }
  if (crossings < 2) return 0.0;
  return static_cast<double>(crossings - 1) * rate / static_cast<double>(last - first);
}

double Rms(const std::vector<short>& samples) {
  // An empty vector gives 0 rather than a division by zero; full-scale samples reach 32767.
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (const short s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace testsupport
