// How long measuring the level of one capture buffer takes: 250 ms at 44.1 kHz (11025 samples) of
// a voice-pitched tone with a little ripple, so turning points come both rarely and often. Reported as time per buffer and samples per second; nanoseconds per sample
// are 1e9 divided by the latter.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/simulated/MicSignal.h"
#include "sound/TSoundInputLevel.h"

namespace {

void BM_MeasureLevel250ms(benchmark::State& state) {
  const auto voice = platform::MicSignal::Tone(12000, 220);
  std::vector<std::int16_t> samples(11025);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(std::lround(voice.ValueAt(static_cast<std::int64_t>(i), 44100) +
                                                       300 * std::sin(static_cast<double>(i) * 0.7)));
  std::vector<std::uint16_t> levels;
  levels.reserve(22050);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TSoundInputLevel::MeasureLevel(samples, levels));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
  state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(samples.size()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeasureLevel250ms);

}  // namespace

BENCHMARK_MAIN();
