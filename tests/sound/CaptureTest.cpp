// Capture through the audio port, and stopping a level check while a level is being handed to
// the UI thread (meant for the thread-sanitizer build as much as for the plain one).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "SoundTestSupport.h"
#include "platform/framework/Desktop.h"
#include "platform/base/ManualClock.h"
#include "sound/CSoundOptionsDlg.h"
#include "sound/TSoundInputLevel.h"

using nlohmann::json;
using namespace std::chrono_literals;
using namespace platform;

namespace {

json ToneCard(int volume) {
  return json::parse(R"({ "mixers": [ { "destinations": [ { "type": "WaveIn", "sources": [
      { "type": "Microphone", "signal": { "kind": "tone", "level": 20000, "frequency": 11025 },
        "controls": [ { "type": "VOLUME", "max": 100, "value": )" +
                     std::to_string(volume) + R"( } ] } ] } ] } ], "waveIn": [ { "mixer": 0 } ] })");
}

TEST(Capture, BuffersComeBackAtThePaceOfTheClockScaledByTheVolume) {
  ManualClock clock;
  ScopedClock useClock(clock);
  soundtest::Hardware hardware(ToneCard(25));
  AudioSystem& audio = hardware.Audio();

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> levels;
  WaveFormat format;
  TSoundInputLevel::SetFormatToWFX(format);
  HWAVEIN handle = kNoWaveIn;
  ASSERT_EQ(audio.WaveInOpen(handle, 0, format,
                             [&](HWAVEIN, std::uint32_t message, WaveHeader* header) {
                               if (message != WIM_DATA) return;
                               std::vector<std::uint16_t> scratch;
                               const int level = TSoundInputLevel::MeasureLevel(
                                   {reinterpret_cast<const std::int16_t*>(header->lpData), header->dwBytesRecorded / 2},
                                   scratch);
                               std::lock_guard lock(mutex);
                               levels.push_back(level);
                               changed.notify_all();
                             }),
            MMSYSERR_NOERROR);
  std::vector<std::int16_t> data[2] = {std::vector<std::int16_t>(4410), std::vector<std::int16_t>(4410)};
  WaveHeader headers[2];
  for (int b = 0; b < 2; ++b) {
    headers[b].lpData = reinterpret_cast<std::byte*>(data[b].data());
    headers[b].dwBufferLength = 8820;  // 100 ms
    EXPECT_EQ(audio.WaveInAddBuffer(handle, headers[b]), WAVERR_UNPREPARED);
    ASSERT_EQ(audio.WaveInPrepareHeader(handle, headers[b]), MMSYSERR_NOERROR);
    ASSERT_EQ(audio.WaveInAddBuffer(handle, headers[b]), MMSYSERR_NOERROR);
  }
  ASSERT_EQ(audio.WaveInStart(handle), MMSYSERR_NOERROR);
  clock.Advance(100ms);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return levels.size() == 1; }));
    EXPECT_EQ(levels[0], 5000);  // 20000 at a quarter of the volume range
  }
  EXPECT_EQ(headers[0].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(audio.WaveInClose(handle), WAVERR_STILLPLAYING);
  ASSERT_EQ(audio.WaveInReset(handle), MMSYSERR_NOERROR);  // the second buffer comes back unfilled
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(levels.size(), 2u);
  }
  EXPECT_EQ(headers[1].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(headers[1].dwBytesRecorded, 0u);
  for (auto& header : headers) EXPECT_EQ(audio.WaveInUnprepareHeader(handle, header), MMSYSERR_NOERROR);
  EXPECT_EQ(audio.WaveInClose(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(hardware.Audio().OpenWaveIns(), 0u);
}

TEST(Capture, FailingQueueClosesTheDeviceAgain) {
  json section = ToneCard(50);
  section["waveIn"][0]["fail"] = json::array({"addBuffer"});
  soundtest::Hardware hardware(section);
  TSoundInputLevel sampler(250, 0);
  EXPECT_FALSE(sampler.IsOpened());
  EXPECT_EQ(hardware.Audio().OpenWaveIns(), 0u);
}

// The UI thread stops the check while the audio thread waits in the hand-over of a level: the
// stop must neither block nor let the hand-over reach a dialog that is going away.
TEST(Capture, StoppingWhileALevelIsHandedOverDoesNotBlock) {
  Desktop::Instance().Reset();
  ManualClock clock;
  ScopedClock useClock(clock);
  soundtest::Hardware hardware(ToneCard(50));
  const CAppConfig config = soundtest::SoundConfig();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    testsupport::LogCapture log;
    auto dialog = std::make_unique<CSoundOptionsDlg>(nullptr, config);
    ASSERT_TRUE(dialog->CreateModeless());
    DeviceMic mic;
    mic.nWaveInDevice = 0;
    mic.lineId = 0;
    ASSERT_TRUE(dialog->StartSampling(mic));
    clock.Advance(250ms);
    if (round % 2 == 0) {
      // Wait until the audio thread is in the hand-over, then stop without serving it first.
      ASSERT_TRUE(log.WaitForText("dwBytesRecorded"));
    } else {
      // Serve one hand-over, then stop while the next may or may not be under way.
      Desktop::Instance().WaitDispatchingSent([&] { return dialog->Sampler()->levelCount > 0; });
      clock.Advance(250ms);
    }
    dialog->StopSampling();
    dialog->DestroyWindow();
    dialog.reset();
    EXPECT_EQ(hardware.Audio().OpenWaveIns(), 0u);
    EXPECT_EQ(hardware.Audio().OpenMixers(), 0u);
  }
}

}  // namespace
