// The audio port over a real sound server: a private PulseAudio per test whose microphone ("mic",
// described as TestMicrophone) hears what the test plays into the "micfeed" sink.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "PrivatePulse.h"
#include "SoundTestSupport.h"
#include "platform/audio/pulse/PulseAudioSystem.h"
#include "platform/audio/pulse/PulsePlayback.h"
#include "platform/framework/Desktop.h"
#include "platform/framework/Slider.h"
#include "platform/system/MachineProfile.h"
#include "sound/CMixerDump.h"
#include "sound/CSoundOptionsDlg.h"
#include "sound/TSoundDorodizu.h"
#include "sound/TSoundInputLevel.h"
#include "ui/messages/WindowMessages.h"

using namespace std::chrono_literals;
using platform::PulseAudioSystem;

namespace {

// Each WM_TEST_COMPLETE the dialog sends adds one to completed, so the level-check tests can count
// how many checks ended.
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

// Members are destroyed in reverse order, so the PulseAudioSystem in scope goes before the private
// server in pulse that it talks to.
class PulseSound : public ::testing::Test {
protected:
  void SetUp() override {
    platform::Desktop::Instance().Reset();
    audio = &scope.Get();
  }

  // The microphone's volume as the server holds it, on the port's scale.
  std::uint32_t ServerMicVolume() {
    auto connection = platform::pulse::PulseConnection::open("test", nullptr);
    const auto sources = connection->sources();  // the loop must not outlive it
    // 0xFFFFFFFF is returned when the listing fails or no source is named "mic". This value lies
    // outside the port's 0 to 65535 range, so a comparison against it fails.
    if (!sources) return 0xFFFFFFFF;
    for (const auto& source : *sources)
      if (source.name == "mic") return PulseAudioSystem::FromServerVolume(pa_cvolume_avg(&source.volume));
    return 0xFFFFFFFF;
  }

  // The microphone's device number in the port.
  int MicDevice() {
    const CAppConfig config = soundtest::SoundConfig();
    TSoundDorodizu sound(config);
    sound.GetDeviceMics();
    // Devices are matched on the description, not on the server name "mic". The result is -1 when
    // the microphone is absent, which the tests reject with ASSERT_GE.
    for (const auto& mic : sound.deviceMicsList)
      if (mic.name == "TestMicrophone") return mic.nWaveInDevice;
    return -1;
  }

  testsupport::PrivatePulse pulse;
  testsupport::LogCapture log;
  platform::ScopedAudioSystem scope{std::make_unique<PulseAudioSystem>()};
  platform::AudioSystem* audio{nullptr};
};

TEST_F(PulseSound, MicrophonesAreTheServersSourcesWithoutMonitors) {
  const CAppConfig config = soundtest::SoundConfig();
  TSoundDorodizu sound(config);
  sound.GetDeviceMics();
  ASSERT_EQ(sound.deviceMicsList.size(), 1u);  // the two sink monitors stay out
  const DeviceMic& mic = sound.deviceMicsList[0];
  EXPECT_EQ(mic.name, "TestMicrophone");
  EXPECT_TRUE(mic.hasVolume);
  EXPECT_TRUE(log.Contains("TSoundDorodizu::GetDeviceMics: \twaveIn device found: 0, \"TestMicrophone\""));

  DumpMixers();
  EXPECT_TRUE(log.Contains("mixerDev: TestMicrophone"));
  // The dump also writes a short-name line that carries the description.
  EXPECT_FALSE(log.StartingWith("redrawLineInfo: \t\tShort Name: 'TestMicrophone'").empty());
}

TEST_F(PulseSound, VolumeAndMuteControlsActOnTheRealSource) {
  platform::HMIXER mixer = platform::kNoMixer;
  ASSERT_EQ(audio->MixerOpen(mixer, static_cast<std::uint32_t>(MicDevice()), platform::MixerOpenBy::WaveInDevice),
            platform::MMSYSERR_NOERROR);
  platform::MixerControl volume, mute;
  ASSERT_EQ(audio->MixerGetLineControlByType(mixer, 0, platform::MIXERCONTROL_CONTROLTYPE_VOLUME, volume), 0u);
  ASSERT_EQ(audio->MixerGetLineControlByType(mixer, 0, platform::MIXERCONTROL_CONTROLTYPE_MUTE, mute), 0u);
  // Each value must come back unchanged both from the server and through the port. This includes
  // the ends of the range and 7638, the first volume the level check sets.
  for (const std::uint32_t value : {0u, 7638u, 32768u, 65535u}) {
    ASSERT_EQ(audio->MixerSetControlDetails(mixer, volume.dwControlID, 1, 0, {value}), 0u);
    EXPECT_EQ(ServerMicVolume(), value);
    std::vector<std::uint32_t> read;
    ASSERT_EQ(audio->MixerGetControlDetails(mixer, volume.dwControlID, 1, 0, read), 0u);
    EXPECT_EQ(read, std::vector<std::uint32_t>{value});
  }
  ASSERT_EQ(audio->MixerSetControlDetails(mixer, mute.dwControlID, 1, 0, {1}), 0u);
  std::vector<std::uint32_t> muted;
  ASSERT_EQ(audio->MixerGetControlDetails(mixer, mute.dwControlID, 1, 0, muted), 0u);
  EXPECT_EQ(muted, std::vector<std::uint32_t>{1});
  audio->MixerClose(mixer);
}

// Runs one level check of the microphone with buffers of 100 ms; true when a level was found.
bool LevelCheck(int device, int* volumeSet) {
  CAppConfig config = soundtest::SoundConfig();
  config.SampleInterval = 100;
  Owner owner;
  CSoundOptionsDlg dialog(&owner, config);
  EXPECT_TRUE(dialog.CreateModeless());
  TSoundDorodizu sound(config);
  sound.GetDeviceMics();
  EXPECT_FALSE(sound.deviceMicsList.empty());
  DeviceMic mic = sound.deviceMicsList.at(0);
  mic.nWaveInDevice = device;
  EXPECT_TRUE(dialog.StartSampling(mic));
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // The modal loop keeps dispatching until the dialog reports completion or 30 seconds pass.
  platform::Desktop::Instance().RunModalLoop(
      [&] { return owner.completed == 0 && std::chrono::steady_clock::now() < deadline; });
  const bool found = dialog.SoundLevelSet();
  const int pos = dialog.Control<platform::Slider>(CSoundOptionsDlg::IDC_SLIDER_LEVEL)->GetPos();
  *volumeSet = 0 + 65535 - pos;
  dialog.StopSampling();
  dialog.DestroyWindow();
  // Success needs both a found level and exactly one completion message.
  return found && owner.completed == 1;
}

TEST_F(PulseSound, LevelCheckFindsSpokenDigitsAndLeavesTheVolumeWhereItPutIt) {
  const int device = MicDevice();
  ASSERT_GE(device, 0);
  // The returned handle keeps the speech playing into micfeed while it lives.
  auto voice = pulse.play("micfeed", pulse.speech("one two three four five six seven eight nine ten eleven twelve "
                                                  "thirteen fourteen fifteen sixteen seventeen eighteen nineteen"));
  int volume = -1;
  EXPECT_TRUE(LevelCheck(device, &volume));
  // A volume above 7638 shows the check went past its first step. A volume below 65535 shows it
  // stopped before full.
  EXPECT_GT(volume, 7638);  // it had to raise the volume on the way
  EXPECT_LT(volume, 65535);
  EXPECT_EQ(ServerMicVolume(), static_cast<std::uint32_t>(volume));
}

TEST_F(PulseSound, LevelCheckFindsNoLevelOnSilence) {
  const int device = MicDevice();
  ASSERT_GE(device, 0);
  int volume = -1;
  EXPECT_FALSE(LevelCheck(device, &volume));
  // Silence carries the volume step by step up to 65535 and ends with no level found.
  EXPECT_EQ(volume, 65535);
  EXPECT_EQ(ServerMicVolume(), 65535u);
}

// Captures from the microphone in buffers of 100 ms until STOP says so, keeping every sample.
class Capture {
public:
  // The format is mono 16-bit PCM with 2-byte frames, so bytes per second are rate × 2. Each
  // buffer holds rate / 10 samples, which is 100 ms; at 11025 the integer division gives 1102
  // samples.
  Capture(platform::AudioSystem& audio, int device, std::uint32_t rate) : m_audio(audio) {
    platform::WaveFormat format{platform::WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
    for (auto& data : m_data) data.resize(rate / 10 * 2);
    // The callback can run on another thread, so it touches the shared fields only under m_mutex.
    opened = audio.WaveInOpen(m_handle, static_cast<std::uint32_t>(device), format,
                              [this](platform::HWAVEIN h, std::uint32_t message, platform::WaveHeader* header) {
                                if (message != platform::WIM_DATA) return;
                                std::lock_guard lock(m_mutex);
                                const auto* s = reinterpret_cast<const short*>(header->lpData);
                                samples.insert(samples.end(), s, s + header->dwBytesRecorded / 2);
                                ++buffers;
                                // The same header is queued again while capture runs. A single
                                // failed requeue stays recorded, because the flag is only ever
                                // ORed in.
                                if (m_requeue) requeueFailed = m_audio.WaveInAddBuffer(h, *header) != 0 || requeueFailed;
                                m_changed.notify_all();
                              });
    // If opening fails, nothing is queued and opened stays nonzero, which also makes Stop do
    // nothing.
    if (opened != 0) return;
    // Two buffers are queued so that one can fill while the other is returned and queued again.
    for (std::size_t b = 0; b < 2; ++b) {
      m_headers[b].lpData = m_data[b].data();
      m_headers[b].dwBufferLength = static_cast<std::uint32_t>(m_data[b].size());
      audio.WaveInPrepareHeader(m_handle, m_headers[b]);
      audio.WaveInAddBuffer(m_handle, m_headers[b]);
    }
    audio.WaveInStart(m_handle);
  }
  ~Capture() { Stop(); }

  bool WaitForBuffers(int count, std::chrono::seconds limit) {
    std::unique_lock lock(m_mutex);
    // This returns true once count buffers have arrived or a requeue has failed, and false on
    // timeout. The tests that wait for 1000 buffers count on the failure to end early.
    return m_changed.wait_for(lock, limit, [&] { return buffers >= count || requeueFailed; });
  }
  void Stop() {
    // m_stopped makes a second call, including the one from the destructor, do nothing.
    if (opened != 0 || m_stopped) return;
    m_stopped = true;
    {
      std::lock_guard lock(m_mutex);
      // Requeueing is switched off before WaveInReset, so that buffers handed back by the reset
      // are not queued again.
      m_requeue = false;
    }
    m_audio.WaveInReset(m_handle);
    for (auto& header : m_headers) m_audio.WaveInUnprepareHeader(m_handle, header);
    closed = m_audio.WaveInClose(m_handle);
  }

  // Both results start at 1, which is nonzero and so reads as "not done successfully yet".
  platform::MMRESULT opened{1};
  platform::MMRESULT closed{1};
  std::mutex m_mutex;
  // samples, buffers and requeueFailed are written by the callback and are read safely only while
  // holding m_mutex.
  std::vector<short> samples;
  int buffers{0};
  bool requeueFailed{false};

private:
  platform::AudioSystem& m_audio;
  platform::HWAVEIN m_handle{platform::kNoWaveIn};
  std::vector<std::byte> m_data[2];
  platform::WaveHeader m_headers[2];
  std::condition_variable m_changed;
  bool m_requeue{true};
  bool m_stopped{false};
};

TEST_F(PulseSound, RecordingHoldsAPlayedToneAtRealPaceWithNothingLost) {
  const int device = MicDevice();
  ASSERT_GE(device, 0);
  auto tone = pulse.play("micfeed", pulse.tone(440, 10));
  const auto start = std::chrono::steady_clock::now();
  // The start time is taken before opening, so the measured time covers the whole capture.
  Capture capture(*audio, device, 11025);
  ASSERT_EQ(capture.opened, 0u);
  ASSERT_TRUE(capture.WaitForBuffers(30, 10s));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  {
    // 30 buffers of 100 ms cannot come faster than real time, and every one came full.
    std::lock_guard lock(capture.m_mutex);
    EXPECT_GE(seconds, 2.9);
    // Every buffer must be full: 30 buffers give at least 30 × 1102 samples.
    EXPECT_EQ(capture.samples.size(), static_cast<std::size_t>(capture.buffers) * 1102);
  }
  capture.Stop();
  EXPECT_EQ(capture.closed, 0u);
  std::lock_guard lock(capture.m_mutex);
  // The first 11025 samples, one second at this rate, are dropped before the frequency and gap
  // checks.
  const std::vector<short> tail(capture.samples.begin() + 11025, capture.samples.end());
  // The tolerance of 4.4 Hz is 1% of 440 Hz.
  EXPECT_NEAR(testsupport::DominantFrequency(tail, 11025), 440.0, 4.4);
  // Nothing missing in between: no gap between two rising zero crossings is longer than one and a
  // half periods of the tone.
  std::size_t last = 0, longest = 0;
  // A crossing is rising when a negative sample is followed by one at or above zero. The first
  // crossing found only sets last.
  for (std::size_t i = 1; i < tail.size(); ++i)
    if (tail[i - 1] < 0 && tail[i] >= 0) {
      if (last != 0) longest = std::max(longest, i - last);
      last = i;
    }
  // At 11025 Hz one period of 440 Hz is about 25.06 samples, so one and a half periods is about
  // 37.6, rounded up to 38.
  EXPECT_LE(longest, 38u);
}

TEST_F(PulseSound, RecordingHoldsSpokenWordsWhereTheSpeechWas) {
  const int device = MicDevice();
  ASSERT_GE(device, 0);
  // At 16000 Hz each buffer holds 1600 samples.
  Capture capture(*audio, device, 16000);
  ASSERT_EQ(capture.opened, 0u);
  ASSERT_TRUE(capture.WaitForBuffers(5, 5s));  // half a second of quiet first
  auto voice = pulse.play("micfeed", pulse.speech("I am looking for walking boots in size forty two"));
  ASSERT_TRUE(capture.WaitForBuffers(35, 10s));
  capture.Stop();
  std::lock_guard lock(capture.m_mutex);
  // The quiet window is the first 6400 samples (0.4 s), inside the five buffers captured before
  // playback starts. The speech window covers seconds 1 to 3, and 35 buffers (56000 samples) are
  // enough to reach past 48000.
  const std::vector<short> quiet(capture.samples.begin(), capture.samples.begin() + 6400);
  const std::vector<short> speech(capture.samples.begin() + 16000, capture.samples.begin() + 48000);
  EXPECT_LT(testsupport::Rms(quiet), 50.0);
  EXPECT_GT(testsupport::Rms(speech), 1000.0);
}

TEST_F(PulseSound, AServerKilledMidCaptureEndsTheCaptureAndTheLogNamesTheCause) {
  const int device = MicDevice();
  ASSERT_GE(device, 0);
  auto tone = pulse.play("micfeed", pulse.tone(440, 10));
  Capture capture(*audio, device, 11025);
  ASSERT_EQ(capture.opened, 0u);
  ASSERT_TRUE(capture.WaitForBuffers(3, 5s));
  pulse.kill();
  // The queued buffers come back and queuing again is refused.
  EXPECT_TRUE(capture.WaitForBuffers(1000, 5s));
  EXPECT_TRUE(capture.requeueFailed);
  capture.Stop();
  // Closing must still succeed after the server is gone.
  EXPECT_EQ(capture.closed, 0u);
  EXPECT_FALSE(audio->LastFailure().empty());

  // The next enumeration fails and says why.
  const CAppConfig config = soundtest::SoundConfig();
  TSoundDorodizu sound(config);
  sound.GetDeviceMics();
  EXPECT_TRUE(sound.deviceMicsList.empty());
  EXPECT_TRUE(log.Contains("TSoundDorodizu::GetDeviceMics: failed waveInGetNumDevs, Exit"));
  // The cause of the failure is logged exactly once.
  const auto causes = log.StartingWith("TSoundDorodizu::GetDeviceMics: cannot connect to the sound server");
  EXPECT_EQ(causes.size(), 1u);
}

TEST_F(PulseSound, AMicrophoneUnpluggedMidCaptureEndsTheCapture) {
  const int device = MicDevice();
  ASSERT_GE(device, 0);
  Capture capture(*audio, device, 11025);
  ASSERT_EQ(capture.opened, 0u);
  ASSERT_TRUE(capture.WaitForBuffers(2, 5s));
  // pactl unload-module, given a module name, unloads every instance of that module, which removes
  // the remapped "mic" source while it is being captured.
  ASSERT_EQ(pulse.pactl({"unload-module", "module-remap-source"}), 0);
  EXPECT_TRUE(capture.WaitForBuffers(1000, 5s));
  EXPECT_TRUE(capture.requeueFailed);
  capture.Stop();
  EXPECT_EQ(capture.closed, 0u);
  // The failure text must name the capture stream as the place that broke.
  EXPECT_NE(audio->LastFailure().find("capture stream"), std::string::npos) << audio->LastFailure();
}

}  // namespace

namespace {

// The file is read whole, and each byte pair is copied as one native short. A trailing odd byte is
// dropped, and a missing or empty file gives no samples.
std::vector<short> ReadRaw(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<short> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST(SystemSoundProfile, TheSectionSystemTakesTheSoundFromTheServer) {
  testsupport::PrivatePulse pulse;
  // The value "system" for sound selects the sound server rather than simulated hardware.
  platform::ScopedMachine machine(
      platform::MachineProfile::fromJson(nlohmann::json{{"sound", "system"}}, "machine.json"));
  auto* audio = dynamic_cast<PulseAudioSystem*>(&platform::Audio());
  ASSERT_NE(audio, nullptr);
  platform::WaveInCaps caps;
  // The server's sink monitors are not counted, so the one device is the test microphone.
  ASSERT_EQ(audio->WaveInGetNumDevs(), 1u);
  ASSERT_EQ(audio->WaveInGetDevCaps(0, caps), 0u);
  EXPECT_EQ(caps.szPname, "TestMicrophone");
}

TEST(PulsePlaybackTest, PlaysThroughTheDefaultOutput) {
  testsupport::PrivatePulse pulse;
  const auto heard = pulse.dir() / "heard.raw";
  // parec records the monitor of the speakers sink as raw mono 16-bit samples at 16000 Hz into
  // heard.raw.
  auto recorder = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
      "/usr/bin/parec", "--device=speakers.monitor", "--raw", "--format=s16le", "--rate=16000", "--channels=1",
      heard.string()});
  // The tone is one second at 22050 Hz with an amplitude of 16000. It is recorded at 16000 Hz, so
  // the pitch stays 440 Hz while the sample count changes.
  std::vector<std::int16_t> tone(22050);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 22050.0));
  platform::PulsePlayback playback;
  ASSERT_TRUE(playback.Play(tone, 22050, 1)) << playback.Failure();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (playback.Playing() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(playback.Playing());
  // The recorder is released before its file is read.
  recorder.reset();
  const auto samples = ReadRaw(heard);
  double best = 0;
  // Windows of 8000 samples (half a second at 16000 Hz) advance by 4000. The first window with an
  // rms above 5000 is the one checked for 440 Hz.
  for (std::size_t at = 0; at + 8000 <= samples.size(); at += 4000) {
    const std::vector<short> part(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                  samples.begin() + static_cast<std::ptrdiff_t>(at + 8000));
    best = std::max(best, testsupport::Rms(part));
    if (best > 5000) {
      EXPECT_NEAR(testsupport::DominantFrequency(part, 16000), 440.0, 4.4);
      return;
    }
  }
  // This line is reached only if no window was loud enough, and the message reports the largest
  // rms that was seen.
  FAIL() << "no tone on the default output; loudest half second had an rms of " << best;
}

}  // namespace
