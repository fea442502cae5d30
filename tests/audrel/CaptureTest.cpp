// Loopback capture: what the callbacks receive for a scripted render signal, on a manual clock.
// The speaker mixes 48 kHz float stereo (8 bytes a frame); the caller asks for 16 kHz mono 16-bit
// (2 bytes a frame), so 10 ms of input (480 frames, 3840 bytes) becomes 160 frames, 320 bytes.

#include <ostream>

#include "AudrelFixture.h"
#include "CaptureRecorder.h"
#include "audrel/audrel.h"

namespace audrel::testing {

void PrintTo(const CaptureRecorder::Delivery& d, std::ostream* os) {
  *os << (d.silence ? "silence " : "data ") << d.bytes;
}

namespace {

constexpr std::int64_t kMs = ep::kUnitsPerMillisecond;
constexpr std::uint64_t kBytesPerMs = 32;  // output: 16 frames of 2 bytes

AudrelWaveFormat mono16k() { return {AUDREL_WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0}; }

CaptureRecorder::Delivery data(std::uint64_t ms) { return {false, ms * kBytesPerMs}; }
CaptureRecorder::Delivery silence(std::uint64_t ms) { return {true, ms * kBytesPerMs}; }

class CaptureTest : public AudrelFixture {
protected:
  CaptureTest() {
    auto speaker = makeEndpoint(L"spk", ep::DataFlow::Render, L"Speakers");
    speaker.mixFormat = floatFormat(48000, 2);
    sim->addEndpoint(speaker);
  }
  ~CaptureTest() override { VistaStopPCSoundsCapture(); }

  // Starts capturing what the speaker plays with SCRIPT, the capture thread waiting.
  void start(const ep::RenderScript& script) {
    sim->setSignal(L"spk", script);
    const AudrelWaveFormat format = mono16k();
    ASSERT_EQ(VistaStartPCSoundsCapture("Speakers", &format, CaptureRecorder::callback, &recorder), 1);
    ASSERT_TRUE(sim->clock().awaitWaiters(1));
  }
  void advance(std::int64_t ms) { ASSERT_TRUE(sim->clock().advance(ms * kMs)); }

  CaptureRecorder recorder;
};

TEST_F(CaptureTest, APauseLongerThan100msArrivesAsSilenceOfItsLength) {
  ep::RenderScript script;
  script.tone(440, 50).pause(300).tone(440, 50);
  start(script);
  advance(500);
  VistaStopPCSoundsCapture();
  // The first tone is converted whole at the gap; the gap is silence; the second tone and the quiet
  // 100 ms between its end and the stop are converted at the stop.
  EXPECT_EQ(recorder.runs(), (std::vector{data(50), silence(300), data(150)}));
}

TEST_F(CaptureTest, APauseOf100msOrLessIsNotFilled) {
  ep::RenderScript script;
  script.tone(440, 50).pause(100).tone(440, 50);
  start(script);
  advance(200);
  VistaStopPCSoundsCapture();
  EXPECT_EQ(recorder.runs(), (std::vector{data(100)}));
}

TEST_F(CaptureTest, ASignalThatStartsLateBeginsWithTheGap) {
  ep::RenderScript script;
  script.pause(250).tone(440, 50);
  start(script);
  advance(300);
  VistaStopPCSoundsCapture();
  EXPECT_EQ(recorder.runs(), (std::vector{silence(250), data(50)}));
}

TEST_F(CaptureTest, DiscontinuitiesAreSilenceInTheOutputFormatAndEndTheInputBefore) {
  ep::RenderScript script;
  script.tone(440, 30).tone(440, 20, 0.5, ep::packet_flag::kDataDiscontinuity).tone(440, 30);
  start(script);
  advance(80);  // the stop takes the packets
  VistaStopPCSoundsCapture();
  EXPECT_EQ(recorder.runs(), (std::vector{data(30), silence(20), data(30)}));
}

TEST_F(CaptureTest, SilentPacketsArriveAsConvertedSilence) {
  ep::RenderScript script;
  script.tone(1000, 40, 0.9).tone(1000, 40, 0.9, ep::packet_flag::kSilent).tone(1000, 40, 0.9);
  start(script);
  advance(120);
  VistaStopPCSoundsCapture();
  ASSERT_EQ(recorder.runs(), (std::vector{data(120)}));
  const auto samples = recorder.samples();
  auto peakOf = [&](std::size_t fromMs, std::size_t toMs) {
    int peak = 0;
    for (std::size_t i = fromMs * 16; i < toMs * 16; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
    return peak;
  };
  // Away from the edges, where the resampler's filter spreads the tone a little.
  EXPECT_GT(peakOf(5, 35), 25000);
  EXPECT_LT(peakOf(50, 70), 300);
  EXPECT_GT(peakOf(85, 115), 25000);
}

TEST_F(CaptureTest, AWrongTimeStampDoesNotMakeAGap) {
  ep::RenderScript script;
  script.tone(440, 30).tone(440, 10, 0.5, ep::packet_flag::kTimestampError, 500).tone(440, 30);
  start(script);
  advance(100);
  VistaStopPCSoundsCapture();
  // The skewed packet is taken as it is, and sets the expected time 500 ms late, so the next packet
  // looks early: no gap either. The 30 ms from the last packet to the stop are quiet time.
  EXPECT_EQ(recorder.runs(), (std::vector{data(70 + 30)}));
}

TEST_F(CaptureTest, InputIsConvertedOnlyWhenTheTwoSecondBufferFills) {
  ep::RenderScript script;
  script.loop = true;
  script.tone(440, 1000);
  start(script);
  advance(1900);
  EXPECT_EQ(recorder.deliveries(), 0u);
  advance(200);  // the packet that no longer fits sends the first 2 s to the converter
  ASSERT_GT(recorder.deliveries(), 0u);
  const auto converted = recorder.runs().at(0).bytes;
  EXPECT_GT(converted, 1900 * kBytesPerMs);  // all but what the resampler holds back (under 100 ms)
  EXPECT_LE(converted, 2000 * kBytesPerMs);
  VistaStopPCSoundsCapture();
  EXPECT_EQ(recorder.runs(), (std::vector{data(2100)}));
}

TEST_F(CaptureTest, AStopWithoutSoundDeliversTheQuietTimeSinceTheStart) {
  start(ep::RenderScript{});
  advance(250);
  VistaStopPCSoundsCapture();
  EXPECT_EQ(recorder.runs(), (std::vector{data(250)}));
  const auto samples = recorder.samples();
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(CaptureTest, ASecondStartAddsItsCallbackOnce) {
  ep::RenderScript script;
  script.tone(440, 50);
  start(script);
  CaptureRecorder other;
  const AudrelWaveFormat format = mono16k();
  // While it runs, the name and the format of a further start play no part.
  EXPECT_EQ(VistaStartPCSoundsCapture("Other", &format, CaptureRecorder::callback, &other), 1);
  EXPECT_EQ(VistaStartPCSoundsCapture("", &format, CaptureRecorder::callback, &other), 1);
  advance(50);
  VistaStopPCSoundsCapture();
  EXPECT_EQ(recorder.runs(), (std::vector{data(50)}));  // one registration: the first one's data
  EXPECT_TRUE(other.runs().empty());
}

TEST_F(CaptureTest, EveryCallbackReceivesEveryDeliveryInOrder) {
  ep::RenderScript script;
  script.tone(440, 20).pause(200).tone(440, 20);
  start(script);
  CaptureRecorder other;
  const AudrelWaveFormat format = mono16k();
  auto otherCallback = [](const void* d, std::uint64_t n, void* u) { CaptureRecorder::callback(d, n, u); };
  ASSERT_EQ(VistaStartPCSoundsCapture("", &format, otherCallback, &other), 1);
  advance(240);
  VistaStopPCSoundsCapture();
  EXPECT_EQ(recorder.runs(), (std::vector{data(20), silence(200), data(20)}));
  EXPECT_EQ(other.runs(), recorder.runs());
}

TEST_F(CaptureTest, AMixFormatThatIsNeitherPcmNorFloatIsRefusedAndTheNextStartTriesAgain) {
  auto adpcm = pcmFormat(48000, 2, 4);
  adpcm.formatTag = 2;
  adpcm.subFormat = ep::SampleType::Other;
  sim->setMixFormat(L"spk", adpcm);
  const AudrelWaveFormat format = mono16k();
  EXPECT_EQ(VistaStartPCSoundsCapture("Speakers", &format, CaptureRecorder::callback, &recorder), 0);
  auto extensibleOther = floatFormat(48000, 2);
  extensibleOther.subFormat = ep::SampleType::Other;
  sim->setMixFormat(L"spk", extensibleOther);
  EXPECT_EQ(VistaStartPCSoundsCapture("Speakers", &format, CaptureRecorder::callback, &recorder), 0);

  sim->setMixFormat(L"spk", pcmFormat(44100, 2, 16));
  EXPECT_EQ(VistaStartPCSoundsCapture("Speakers", &format, CaptureRecorder::callback, &recorder), 1);
}

TEST_F(CaptureTest, BadArgumentsAndFailingStepsAreRefused) {
  VistaStopPCSoundsCapture();  // a stop without a start does nothing
  const AudrelWaveFormat good = mono16k();
  auto with = [&](auto change) {
    AudrelWaveFormat f = good;
    change(f);
    return f;
  };
  const AudrelWaveFormat badFormats[] = {
      with([](auto& f) { f.nSamplesPerSec = 0; }), with([](auto& f) { f.nBlockAlign = 0; }),
      with([](auto& f) { f.nBlockAlign = 4; }),    with([](auto& f) { f.nChannels = 0; }),
      with([](auto& f) { f.wBitsPerSample = 12; }), with([](auto& f) { f.wFormatTag = 0xFFFE; }),
      with([](auto& f) { f.nSamplesPerSec = 50; }),  // more than 256 times below the mix rate
  };
  for (const auto& f : badFormats) {
    EXPECT_EQ(VistaStartPCSoundsCapture("", &f, CaptureRecorder::callback, &recorder), 0);
  }
  EXPECT_EQ(VistaStartPCSoundsCapture("", nullptr, CaptureRecorder::callback, &recorder), 0);
  EXPECT_EQ(VistaStartPCSoundsCapture("", &good, nullptr, &recorder), 0);
  EXPECT_EQ(VistaStartPCSoundsCapture("No such speaker", &good, CaptureRecorder::callback, &recorder), 0);
  for (auto step : {&ep::SimulatedFailures::activate, &ep::SimulatedFailures::mixFormat,
                    &ep::SimulatedFailures::initialize, &ep::SimulatedFailures::start}) {
    ep::SimulatedFailures failures;
    failures.*step = true;
    sim->setFailures(L"spk", failures);
    EXPECT_EQ(VistaStartPCSoundsCapture("", &good, CaptureRecorder::callback, &recorder), 0);
    VistaStopPCSoundsCapture();
  }
  EXPECT_EQ(recorder.deliveries(), 0u);
}

}  // namespace
}  // namespace audrel::testing
