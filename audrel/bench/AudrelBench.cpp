// Figures for the capture path, 48 kHz float stereo to 16 kHz mono 16-bit:
//  - Resample: conversion throughput in input frames per second, for each resampler quality.
//  - PacketToCallback: loopback capture of a looping tone on the simulated endpoints' manual
//    clock. Reports the real time the capture thread needs per 100 ms of sound (its waking period),
//    and, in stream time, how long a packet waits from its arrival to the callback that carries it
//    (mean and worst), which the two-second input buffer dominates.
// Built with the project, never run by the test suite: run build/<preset>/audrel/audrel-bench.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "audrel/AudrelLibrary.h"
#include "audrel/SampleConverter.h"
#include "audrel/audrel.h"
#include "platform/endpoints/SimulatedEndpoints.h"

namespace {

namespace ep = platform::endpoints;

ep::MixFormat mix48kStereoFloat() {
  return {ep::kFormatTagExtensible, 2, 48000, 384000, 8, 32, 32, 3, ep::SampleType::IeeeFloat};
}

ep::MixFormat out16kMono16() { return {ep::kFormatTagPcm, 1, 16000, 32000, 2, 16, 16, 4, ep::SampleType::Pcm}; }

void Resample(benchmark::State& state) {
  const auto quality = static_cast<audrel::SampleConverter::Quality>(state.range(0));
  auto converter = audrel::SampleConverter::create(mix48kStereoFloat(), out16kMono16(), 2 * 2 * 96000, quality);
  std::vector<float> samples(48000 * 2);
  for (std::size_t f = 0; f < 48000; ++f) {
    samples[2 * f] = samples[2 * f + 1] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * f / 48000.0));
  }
  std::vector<std::byte> input(samples.size() * 4);
  std::memcpy(input.data(), samples.data(), input.size());
  std::size_t out = 0;
  const audrel::SampleConverter::Sink sink = [&](const std::byte*, std::size_t bytes) { out += bytes; };
  for (auto _ : state) {
    converter->convert(input.data(), input.size(), sink);  // one second of sound
    benchmark::DoNotOptimize(out);
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 48000, benchmark::Counter::kIsRate);
  state.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Resample)->Arg(0)->Arg(1)->Arg(2)->ArgName("quality(0fast,1medium,2best)")->Unit(benchmark::kMillisecond);

struct DelayProbe {
  ep::SimulatedClock* clock;
  std::int64_t start;
  std::uint64_t outBytes{0};
  double delaySum{0};
  double delayMax{0};
  std::uint64_t packets{0};
  static void callback(const void*, std::uint64_t bytes, void* user) {
    auto* self = static_cast<DelayProbe*>(user);
    const std::int64_t now = self->clock->now();
    // Each 10 ms packet in this delivery: it arrived at its end, and is handed out now.
    const std::uint64_t first = self->outBytes / 320, last = (self->outBytes + bytes) / 320;
    for (std::uint64_t p = first; p < last; ++p) {
      const double delayMs = static_cast<double>(now - (self->start + static_cast<std::int64_t>(p + 1) * 100'000)) / 10'000;
      self->delaySum += delayMs;
      self->delayMax = std::max(self->delayMax, delayMs);
      ++self->packets;
    }
    self->outBytes += bytes;
  }
};

void PacketToCallback(benchmark::State& state) {
  auto config = ep::SimulatedEndpointsConfig::builtIn();
  config.clockMode = ep::SimulatedClock::Mode::Manual;
  auto sim = ep::SimulatedEndpoints::create(config);
  ep::RenderScript script;
  script.loop = true;
  script.tone(440, 1000);
  sim->setSignal(config.endpoints[1].id, script);
  audrel::AudrelLibrary::instance().useEndpoints(sim);
  DelayProbe probe{&sim->clock(), sim->clock().now()};
  const AudrelWaveFormat format{AUDREL_WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
  if (!VistaStartPCSoundsCapture("", &format, DelayProbe::callback, &probe) || !sim->clock().awaitWaiters(1)) {
    state.SkipWithError("capture did not start");
    return;
  }
  for (auto _ : state) sim->clock().advance(100 * ep::kUnitsPerMillisecond);
  VistaStopPCSoundsCapture();
  audrel::AudrelLibrary::instance().useEndpoints(nullptr);
  state.counters["stream_ms_per_iteration"] = 100;
  state.counters["packets_delivered"] = static_cast<double>(probe.packets);
  state.counters["mean_delay_ms"] = probe.packets ? probe.delaySum / static_cast<double>(probe.packets) : 0;
  state.counters["max_delay_ms"] = probe.delayMax;
}
BENCHMARK(PacketToCallback)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
