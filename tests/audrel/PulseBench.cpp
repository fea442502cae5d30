// Figures for sound over a real sound server, each against a private PulseAudio started here:
//  - capture: CPU time this process spends capturing the microphone through the audio port at
//    11025 Hz mono 16-bit in 100 ms buffers for 20 s, as a share of one core (and the server's);
//  - meter: how old the peak meter's reading is when it is read (50 readings a second from the
//    server), and how long after a tone starts the meter shows it;
//  - loopback: the time from starting a 1000 Hz tone (paplay, whose own start is included) to the
//    first sample of it in Audrel's loopback capture at 16 kHz mono 16-bit.
// Built with the project, never run by the test suite: run build/<preset>/tests/audrel/pulse-bench.

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "PrivatePulse.h"
#include "audrel/audrel.h"
#include "platform/audio/pulse/PulseAudioSystem.h"
#include "platform/endpoints/pulse/PulseEndpoints.h"
#include "platform/endpoints/pulse/PulsePeakMeter.h"
#include "platform/pulse/PulseConnection.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ChildCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) { stime = std::stod(field); break; }
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void CaptureCpu() {
  testsupport::PrivatePulse pulse;
  auto voice = pulse.play("micfeed", pulse.tone(440, 30));
  platform::PulseAudioSystem audio;
  const std::uint32_t devices = audio.WaveInGetNumDevs();
  if (devices == 0) return;
  const std::uint32_t rate = 11025;
  platform::WaveFormat format{platform::WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
  std::vector<std::byte> data[2] = {std::vector<std::byte>(rate / 10 * 2), std::vector<std::byte>(rate / 10 * 2)};
  platform::WaveHeader headers[2];
  std::atomic<long> bytes{0};
  std::atomic<bool> requeue{true};
  platform::HWAVEIN handle = platform::kNoWaveIn;
  audio.WaveInOpen(handle, 0, format, [&](platform::HWAVEIN h, std::uint32_t message, platform::WaveHeader* header) {
    if (message != platform::WIM_DATA) return;
    bytes += header->dwBytesRecorded;
    if (requeue) audio.WaveInAddBuffer(h, *header);
  });
  for (int b = 0; b < 2; ++b) {
    headers[b].lpData = data[b].data();
    headers[b].dwBufferLength = static_cast<std::uint32_t>(data[b].size());
    audio.WaveInPrepareHeader(handle, headers[b]);
    audio.WaveInAddBuffer(handle, headers[b]);
  }
  audio.WaveInStart(handle);
  std::this_thread::sleep_for(1s);  // settle
  const double cpu0 = ProcessCpuSeconds(), server0 = ChildCpuSeconds(pulse.pid());
  const long bytes0 = bytes;
  const auto t0 = steady_clock::now();
  std::this_thread::sleep_for(20s);
  const double wall = duration<double>(steady_clock::now() - t0).count();
  const double cpu = ProcessCpuSeconds() - cpu0, server = ChildCpuSeconds(pulse.pid()) - server0;
  const double seconds = static_cast<double>(bytes - bytes0) / 2 / rate;
  requeue = false;
  audio.WaveInReset(handle);
  for (auto& h : headers) audio.WaveInUnprepareHeader(handle, h);
  audio.WaveInClose(handle);
  std::printf("capture 11025 Hz mono 16-bit, 100 ms buffers: %.2f s of sound in %.2f s; this process %.3f %% of one "
              "core; the server %.3f %% of one core\n",
              seconds, wall, 100.0 * cpu / wall, 100.0 * server / wall);
}

void Meter() {
  testsupport::PrivatePulse pulse;
  auto endpoints = platform::endpoints::PulseEndpoints::open();
  auto meter = endpoints->activatePeakMeter(L"sink:speakers");
  auto* pulseMeter = dynamic_cast<platform::endpoints::PulsePeakMeter*>(meter.get());
  if (!pulseMeter) return;
  std::this_thread::sleep_for(500ms);
  const auto start = steady_clock::now();
  auto tone = pulse.play("speakers", pulse.tone(1000, 10));
  double shown = -1;
  while (steady_clock::now() - start < 5s) {
    if (meter->peakValue().value_or(0) * 32767 >= 1000) {
      shown = duration<double, std::milli>(steady_clock::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(1s);
  double worst = 0, sum = 0;
  int readings = 0;
  for (; readings < 500; ++readings) {
    const double age = duration<double, std::milli>(pulseMeter->age().value_or(0ns)).count();
    worst = std::max(worst, age);
    sum += age;
    std::this_thread::sleep_for(7ms);  // not a divisor of the 20 ms period
  }
  std::printf("meter: tone shown %.0f ms after paplay started; reading age over %d readings: mean %.1f ms, worst %.1f "
              "ms\n",
              shown, readings, sum / readings, worst);
}

struct FirstSample {
  std::mutex mutex;
  steady_clock::time_point at{};
  bool seen{false};
  static void callback(const void* data, std::uint64_t bytes, void* user) {
    auto* self = static_cast<FirstSample*>(user);
    if (!data) return;
    const auto* s = static_cast<const short*>(data);
    for (std::uint64_t i = 0; i < bytes / 2; ++i)
      if (std::abs(s[i]) > 1000) {
        std::lock_guard lock(self->mutex);
        if (!self->seen) {
          self->seen = true;
          self->at = steady_clock::now();
        }
        return;
      }
  }
};

void LoopbackLatency() {
  testsupport::PrivatePulse pulse;
  FirstSample first;
  const AudrelWaveFormat format{AUDREL_WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
  if (!VistaStartPCSoundsCapture("TestSpeakers", &format, FirstSample::callback, &first)) {
    std::printf("loopback: capture did not start\n");
    return;
  }
  std::this_thread::sleep_for(1s);
  const auto start = steady_clock::now();
  auto tone = pulse.play("speakers", pulse.tone(1000, 10));
  for (int i = 0; i < 800; ++i) {
    {
      std::lock_guard lock(first.mutex);
      if (first.seen) break;
    }
    std::this_thread::sleep_for(5ms);
  }
  VistaStopPCSoundsCapture();
  std::lock_guard lock(first.mutex);
  if (first.seen)
    std::printf("loopback: first sample of the tone %.0f ms after paplay started (the endpoint buffer is 2 s)\n",
                duration<double, std::milli>(first.at - start).count());
  else
    std::printf("loopback: the tone did not arrive within 4 s\n");
}

}  // namespace

int main() {
  unsetenv("AUDREL_ENDPOINTS");
  CaptureCpu();
  Meter();
  LoopbackLatency();
  return 0;
}
