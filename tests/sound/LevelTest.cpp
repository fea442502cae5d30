// The level measurement and the level-setting steps of the recording-level dialog, run against
// simulated microphones in mock time: each buffer is captured when the test moves the clock.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "SoundTestSupport.h"
#include "platform/framework/Desktop.h"
#include "platform/base/ManualClock.h"
#include "platform/framework/Slider.h"
#include "sound/CSoundOptionsDlg.h"
#include "sound/TSoundInputLevel.h"
#include "ui/messages/WindowMessages.h"
#include "tests/support/ModalWatchdog.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

TEST(MeasureLevel, TurningPoints) {
  struct Case {
    const char* name;
    std::vector<std::int16_t> samples;
    int level;
    std::vector<std::uint16_t> levels;
  };
  const std::vector<Case> cases{
      {"constant", {700, 700, 700, 700}, 0, {}},
      {"single sample", {-20000}, 0, {}},
      {"quarter-rate tone", {0, 1000, 0, -1000, 0, 1000}, 1000, {1000, 1000, 1000}},
      {"plateau keeps the direction", {0, 5, 5, 3, 3, 9}, 9, {5, 5, 9}},
      {"most negative sample counts as 32767", {0, -32768, 0}, 32767, {32767, 32767}},
      {"a slow ramp has one turning point", {-300, -200, -100, 0, 100}, 300, {300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint16_t> levels{1, 2, 3};
    EXPECT_EQ(TSoundInputLevel::MeasureLevel(c.samples, levels), c.level);
    EXPECT_EQ(levels, c.levels);
  }
}

// The owner of the dialog: counts WM_TEST_COMPLETE.
class Owner : public platform::Window {
public:
  Owner() {
    Create("wizard", platform::Rect{0, 0, 10, 10}, nullptr, 0, false);
    MapMessage(WM_TEST_COMPLETE, [this](platform::WPARAM, platform::LPARAM) {
      ++completed;
      return platform::LRESULT{0};
    });
  }
  ~Owner() override { DestroyWindow(); }
  int completed{0};
};

// A card whose microphone hears SIGNAL through a volume control of the range MIN ... MAX.
json Card(const json& signal, std::uint32_t min = 0, std::uint32_t max = 65535, bool withVolume = true) {
  json mic{{"name", "Mic"}, {"type", "Microphone"}, {"signal", signal}};
  mic["controls"] = json::array({json{{"type", "MUTE"}, {"name", "Mic Mute"}}});
  if (withVolume)
    mic["controls"].push_back(json{{"type", "VOLUME"}, {"name", "Mic Volume"}, {"min", min}, {"max", max}, {"value", max}});
  return json{{"mixers", json::array({json{{"destinations", json::array({json{
                                               {"type", "WaveIn"},
                                               {"controls", json::array({json{{"type", "MUX"}, {"value", json::array({0, 1})}}})},
                                               {"sources", json::array({mic, json{{"type", "Line"}}})}}})}}})},
              {"waveIn", json::array({json{{"name", "Card Input"}, {"mixer", 0}}})}};
}

// A tone at a quarter of the capture rate: every sample is 0 or the full peak, so the measured
// level is exactly the peak times the volume.
json Tone(int level) { return json{{"kind", "tone"}, {"level", level}, {"frequency", 11025}}; }

class LevelCheck : public ::testing::Test {
protected:
  testsupport::ModalWatchdog watchdog;  // first: it goes last
  static constexpr std::uint32_t kVolumeId = 3;  // MUX 1, mute 2, volume 3
  static constexpr std::uint32_t kMuteId = 2;

  void SetUp() override { platform::Desktop::Instance().Reset(); }

  void Start(const json& section, bool withVolume = true) {
    hardware = std::make_unique<soundtest::Hardware>(section);
    owner = std::make_unique<Owner>();
    dialog = std::make_unique<CSoundOptionsDlg>(owner.get(), config);
    ASSERT_TRUE(dialog->CreateModeless());
    DeviceMic mic;
    mic.nWaveInDevice = 0;
    mic.micIndex = 0;
    mic.lineId = 0;
    mic.hasVolume = withVolume;
    ASSERT_TRUE(dialog->StartSampling(mic));
  }

  void TearDown() override {
    if (dialog) {
      dialog->StopSampling();
      dialog->DestroyWindow();
      dialog.reset();
    }
    owner.reset();
    hardware.reset();
  }

  // Moves the clock by one buffer and waits until the dialog has taken its step.
  void NextBuffer(std::chrono::milliseconds interval = 250ms) {
    const int before = dialog->Sampler()->levelCount;
    clock.Advance(interval);
    platform::Desktop::Instance().WaitDispatchingSent([&] { return dialog->Sampler()->levelCount > before; });
  }

  std::uint32_t Volume() const { return *hardware->Audio().ControlValue(0, kVolumeId); }
  int SliderPos() const { return dialog->Control<platform::Slider>(CSoundOptionsDlg::IDC_SLIDER_LEVEL)->GetPos(); }
  int Completed() {
    platform::Desktop::Instance().RunUntilIdle();
    return owner->completed;
  }

  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  CAppConfig config = soundtest::SoundConfig();
  testsupport::LogCapture log;
  std::unique_ptr<soundtest::Hardware> hardware;
  std::unique_ptr<Owner> owner;
  std::unique_ptr<CSoundOptionsDlg> dialog;
};

TEST_F(LevelCheck, SilenceRaisesTheVolumeStepByStepToFullIn37Buffers) {
  Start(Card(json{{"kind", "silence"}}));
  EXPECT_EQ(SliderPos(), 59535);
  EXPECT_EQ(Volume(), 0u);  // the check starts at the lowest volume
  EXPECT_TRUE(log.Contains("CSoundOptionsDlg::StartSampling: m_dwMinimum: 0 m_dwMaximum: 65535 m_dwVolumeControlID: 3"));

  NextBuffer();
  EXPECT_EQ(SliderPos(), 57897);
  EXPECT_EQ(Volume(), 7638u);
  for (int buffer = 2; buffer <= 36; ++buffer) {
    NextBuffer();
    EXPECT_EQ(Volume(), 7638u + 1638u * static_cast<unsigned>(buffer - 1));
  }
  EXPECT_EQ(Completed(), 0);
  NextBuffer();
  EXPECT_EQ(SliderPos(), 0);
  EXPECT_EQ(Volume(), 65535u);
  EXPECT_EQ(Completed(), 1);  // the check ends without a level
  EXPECT_FALSE(dialog->SoundLevelSet());
  NextBuffer();
  EXPECT_EQ(Completed(), 1);  // once per check
  EXPECT_TRUE(log.Contains("waveInSndLevelProc: dwBytesRecorded: 11025 nCurLevelsCount: 0 dwCurLevel: 0"));
  EXPECT_TRUE(log.Contains("CSoundOptionsDlg::OnUpdatePeak: levelCount: 37 levelAvg: 0 curLevel: 0 thresholdCount: 0"));
}

TEST_F(LevelCheck, TwoLoudBuffersInARowSetTheLevelAndAQuietOneResetsTheCount) {
  Start(Card(Tone(30000)));
  // Buffer k is heard at the volume the step after buffer k-1 set: 30000 × volume / 65535 reaches
  // 9000 first at 20742 (buffer 10).
  for (int buffer = 1; buffer <= 10; ++buffer) NextBuffer();
  EXPECT_EQ(dialog->Sampler()->curLevel, static_cast<int>(std::lround(30000.0 * 20742 / 65535)));
  EXPECT_EQ(dialog->Sampler()->thresholdCount, 1);

  // The microphone is muted for one buffer: the count starts again.
  hardware->Audio().MixerSetControlDetails(dialog->hMixer, kMuteId, 1, 0, {1});
  NextBuffer();
  EXPECT_EQ(dialog->Sampler()->thresholdCount, 0);
  hardware->Audio().MixerSetControlDetails(dialog->hMixer, kMuteId, 1, 0, {0});
  NextBuffer();
  EXPECT_EQ(dialog->Sampler()->thresholdCount, 1);
  EXPECT_FALSE(dialog->SoundLevelSet());
  const std::uint32_t volume = Volume();
  NextBuffer();
  EXPECT_TRUE(dialog->SoundLevelSet());
  EXPECT_EQ(Volume(), volume);  // a found level leaves the volume where the last step put it
  EXPECT_EQ(Completed(), 1);
  EXPECT_EQ(*hardware->Audio().ControlValue(0, 1), 1u);  // the input selection switched to the microphone
}

TEST_F(LevelCheck, Threshold2AcceptsAQuietMicrophoneAtFullVolume) {
  struct Case {
    int peak;
    int threshold2;
    bool set;
  };
  for (const Case c : {Case{5000, 2000, true}, Case{5000, 0, false}, Case{2000, 2000, false}}) {
    SCOPED_TRACE(testing::Message() << c.peak << " " << c.threshold2);
    config.Threshold2 = c.threshold2;
    Start(Card(Tone(c.peak)));
    for (int buffer = 1; buffer <= 36; ++buffer) NextBuffer();
    EXPECT_FALSE(dialog->SoundLevelSet());
    NextBuffer();
    EXPECT_EQ(dialog->SoundLevelSet(), c.set);
    EXPECT_EQ(Completed(), 1);
    TearDown();
  }
}

TEST_F(LevelCheck, ANarrowRangeSamplesEvery2500Milliseconds) {
  Start(Card(Tone(20000), 0, 31));
  clock.Advance(2499ms);
  NextBuffer(1ms);
  EXPECT_TRUE(log.Contains("waveInSndLevelProc: dwBytesRecorded: 110250 nCurLevelsCount: 0 dwCurLevel: 0"));
  EXPECT_EQ(dialog->Sampler()->levelCount, 1);
  // (31 - 0) / 40 is no step at all, and the slider already stands at its minimum: done at once.
  EXPECT_EQ(Completed(), 1);
}

TEST_F(LevelCheck, AMicrophoneWithoutVolumeControlUsesDefaultsAndLogsTheFailedWrites) {
  Start(Card(Tone(20000), 0, 65535, false), false);
  EXPECT_EQ(dialog->m_dwVolumeControlID, -1);
  EXPECT_TRUE(log.Contains(
      "CSoundOptionsDlg::StartSampling: This microphone has no volume controls; setting usable default values."));
  EXPECT_TRUE(
      log.Contains("CSoundOptionsDlg::StartSampling: m_dwMinimum: 0 m_dwMaximum: 65535 m_dwVolumeControlID: 4294967295"));
  NextBuffer();
  EXPECT_TRUE(log.Contains("CSoundOptionsDlg::amdSetMasterVolumeValue: dwVal: 7638 m_dwVolumeControlID: -1"));
  EXPECT_TRUE(log.Contains("CSoundOptionsDlg::amdSetMasterVolumeValue: mixerSetControlDetails failed"));
}

TEST_F(LevelCheck, AWaveInDeviceWithoutMixerIsRefused) {
  json section = Card(Tone(20000));
  section["waveIn"][0].erase("mixer");
  hardware = std::make_unique<soundtest::Hardware>(section);
  owner = std::make_unique<Owner>();
  dialog = std::make_unique<CSoundOptionsDlg>(owner.get(), config);
  ASSERT_TRUE(dialog->CreateModeless());
  DeviceMic mic;
  mic.nWaveInDevice = 0;
  EXPECT_FALSE(dialog->StartSampling(mic));
  EXPECT_EQ(dialog->Sampler(), nullptr);
}

}  // namespace
