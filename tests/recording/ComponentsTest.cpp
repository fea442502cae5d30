/*
 * Exercises the recording components through their dispatch wrappers: the class registry, the
 * recorder running on a worker thread against a manual clock, and the player running on the
 * simulated audio output. Record returns only after Stop, so the recorder tests start it on a
 * worker thread. They then poll the growing movie file with FbrReader until the expected frames or
 * markers appear, advancing the manual clock between steps. Each test writes into a scratch folder
 * named after the process id, which is removed when the folder object is destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "RecordingTestSupport.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/components/ComponentRegistry.h"
#include "platform/components/FbrReader.h"
#include "platform/components/FbrWriter.h"
#include "platform/movie/FrameDecoder.h"
#include "platform/system/ScreenMetrics.h"
#include "recording/CFBLog.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// Polls CONDITION with yields until it holds or ten seconds of real time pass, and returns false
// on timeout so callers can ASSERT on the result; the deadline uses steady_clock, not the manual
// clock the recorder follows, which only moves when a test advances it.
template <class F>
bool WaitUntil(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Per-process temporary folder, created on construction and removed with all its contents on
// destruction, so two test processes running at once do not share files.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("orvell-components-" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() { fs::remove_all(dir); }
  std::string File(const std::string& name) const { return (dir / name).string(); }
};

// CreateInstance fills OBJECT on success and leaves it empty for an unknown class; asking a known
// class for an interface it does not offer gives E_NOINTERFACE.
TEST(ComponentRegistry, CreatesInstalledClassesAndRefusesOthers) {
  std::shared_ptr<DispatchObject> object;
  EXPECT_EQ(CreateInstance(CLSID_FBDorodizu, object), S_OK);
  EXPECT_TRUE(object);
  // Class ids compare without regard to case.
  EXPECT_EQ(CreateInstance("{a3cd4bf9-ec17-47a4-833c-50a324d6ff35}", object), S_OK);
  EXPECT_EQ(CreateInstance("{00000000-0000-0000-0000-000000000000}", object), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
  EXPECT_EQ(CreateInstance(CLSID_FBLog, object, IID_IFBLog), S_OK);
  EXPECT_EQ(CreateInstance(CLSID_FBLog, object, IID_IFBLogEvents), E_NOINTERFACE);
  {
    // While notInstalled lives the player class cannot be created, so CreateDispatch fails and a
    // member call on the empty wrapper throws; once the scope ends, creating it succeeds again.
    ScopedComponent notInstalled(CLSID_FBPlayer, {});
    CFBPlayer player;
    EXPECT_FALSE(player.CreateDispatch(CLSID_FBPlayer));
    EXPECT_THROW(player.Play(), DispatchException);
  }
  EXPECT_EQ(CreateInstance(CLSID_FBPlayer, object), S_OK);
}

// Members are built in declaration order, so the manual clock is in use before the recorder
// exists; they are destroyed in reverse, so the worker and recorder go before the scratch folder
// is removed.
class RecorderTest : public ::testing::Test {
protected:
  ManualClock clock;
  ScopedClock useClock{clock};
  Scratch scratch;
  CFBDorodizu recorder;
  std::thread worker;
  bool recordResult{false};

  void SetUp() override { ASSERT_TRUE(recorder.CreateDispatch(CLSID_FBDorodizu)); }
  // Destroying a joinable std::thread ends the program, so a test that fails before stopping still
  // has the recorder stopped and the worker joined here.
  void TearDown() override {
    if (worker.joinable()) {
      recorder.Stop();
      worker.join();
    }
  }
  // Record blocks until Stop, so it runs on WORKER; recordResult is written there and read only
  // after join.
  void StartRecording(const std::string& file, float fps) {
    recorder.SetOutputFile(file);
    recorder.SetRecordSound(true);
    recorder.SetFrameRate(fps);
    worker = std::thread([this] { recordResult = recorder.Record(); });
  }
  // Gives zero for a file not yet created, so polling can start before the recorder has opened it.
  static std::uintmax_t Size(const std::string& file) { return fs::exists(file) ? fs::file_size(file) : 0; }
};

TEST_F(RecorderTest, MovieGrowsWithTimeStopsGrowingWhilePausedAndIsCompleteAfterStop) {
  const std::string file = scratch.File("movie.fbr");
  StartRecording(file, 10);
  EXPECT_TRUE(recorder.GetRecordingInProgress());
  // First wait for the file, then for a readable movie with at least one frame, the one at 0 ms
  // that appears before any clock advance; the second Read is only reached when the first
  // succeeded.
  ASSERT_TRUE(WaitUntil([&] { return Size(file) > 0; }));
  ASSERT_TRUE(WaitUntil([&] { return FbrReader::Read(file) && !FbrReader::Read(file)->frames.empty(); }));

  const auto before = Size(file);
  // At 10 fps one second adds frames at 100 … 1000 ms, so 1 + 10 = 11 frames.
  clock.Advance(std::chrono::milliseconds(1000));
  ASSERT_TRUE(WaitUntil([&] { return FbrReader::Read(file)->frames.size() == 11; }));
  EXPECT_GT(Size(file), before);

  recorder.SetPaused(true);
  EXPECT_TRUE(recorder.GetPaused());
  // The pause counts as taken once its marker is in the file; from then on three seconds of clock
  // time leave the size unchanged.
  ASSERT_TRUE(WaitUntil([&] { return FbrReader::Read(file)->markers.size() == 1; }));
  const auto paused = Size(file);
  clock.Advance(std::chrono::milliseconds(3000));
  EXPECT_EQ(Size(file), paused);

  recorder.SetPaused(false);
  ASSERT_TRUE(WaitUntil([&] { return FbrReader::Read(file)->markers.size() == 2; }));
  // Paused time is left out, so the 500 ms continue from 1000 ms: frames at 1100 … 1500 ms, 11 + 5
  // = 16.
  clock.Advance(std::chrono::milliseconds(500));
  ASSERT_TRUE(WaitUntil([&] { return FbrReader::Read(file)->frames.size() == 16; }));
  EXPECT_TRUE(recorder.Stop());
  worker.join();
  EXPECT_TRUE(recordResult);
  EXPECT_FALSE(recorder.GetRecordingInProgress());

  const auto movie = FbrReader::Read(file);
  ASSERT_TRUE(movie);
  EXPECT_TRUE(movie->complete);
  EXPECT_EQ(movie->durationMs, 1500u);
  EXPECT_EQ(movie->frameCount, 16u);
  for (std::size_t i = 0; i < movie->frames.size(); ++i) EXPECT_EQ(movie->frames[i].timeMs, 100u * i);
  ASSERT_EQ(movie->markers.size(), 2u);
  // Both markers carry 1000 ms because the three paused seconds do not count in the movie's time.
  EXPECT_EQ(movie->markers[0], (std::pair<std::string, std::uint32_t>{"PAUS", 1000}));
  EXPECT_EQ(movie->markers[1], (std::pair<std::string, std::uint32_t>{"RESU", 1000}));
  // At this rate 1500 ms give 1500 × 11025 / 1000 = 16537 samples after integer division.
  EXPECT_EQ(movie->settings.at("sampleRate"), "11025");
  // Sound from the default microphone, as long as the recorded time, the pause left out.
  EXPECT_EQ(movie->sound.size(), 1500u * 11025 / 1000);
}

TEST_F(RecorderTest, FramesArePicturesOfTheDesktopAndTheSoundEndsWithThem) {
  const std::string file = scratch.File("pictures.fbr");
  StartRecording(file, 10);
  ASSERT_TRUE(WaitUntil([&] { return FbrReader::Read(file) && !FbrReader::Read(file)->frames.empty(); }));
  clock.Advance(std::chrono::milliseconds(1250));  // not a whole number of sound blocks
  // 1250 ms at 10 fps give frames at 0, 100 … 1200 ms, 13 in all, and 1250 × 11025 / 1000 = 13781
  // samples.
  ASSERT_TRUE(WaitUntil([&] { return FbrReader::Read(file)->frames.size() == 13; }));
  EXPECT_TRUE(recorder.Stop());
  worker.join();

  const auto movie = FbrReader::Read(file);
  ASSERT_TRUE(movie);
  EXPECT_TRUE(movie->HasPictures());
  FrameDecoder decoder;
  // Every frame is fed to one decoder in file order; the picture it holds afterwards is compared
  // with the screen size.
  for (const auto& frame : movie->frames) ASSERT_TRUE(decoder.Decode(frame.data));
  const ScreenMetrics screen = QueryScreenMetrics();
  EXPECT_EQ(decoder.Current().width, screen.width);
  EXPECT_EQ(decoder.Current().height, screen.height);
  EXPECT_EQ(movie->durationMs, 1250u);
  EXPECT_EQ(movie->sound.size(), 1250u * 11025 / 1000);  // the last partial block is kept
}

// GetRecordingInProgress is already true once the file and rate are set, before Record is called;
// a Stop at that point makes the later Record finish a complete movie with no frames.
TEST_F(RecorderTest, StopBeforeTheRecordCallCompletesAnEmptyMovie) {
  const std::string file = scratch.File("early.fbr");
  recorder.SetOutputFile(file);
  recorder.SetFrameRate(10);
  EXPECT_TRUE(recorder.GetRecordingInProgress());
  EXPECT_TRUE(recorder.Stop());
  EXPECT_TRUE(recorder.Record());  // the late record call returns at once
  const auto movie = FbrReader::Read(file);
  ASSERT_TRUE(movie);
  EXPECT_TRUE(movie->complete);
  EXPECT_TRUE(movie->frames.empty());
  EXPECT_FALSE(recorder.Stop());  // nothing left to stop
}

TEST_F(RecorderTest, UnwritableOutputFileMakesTheRecordCallFail) {
  // The folders under the scratch folder do not exist, so the file cannot be created; Record fails
  // and no recording is left in progress.
  recorder.SetOutputFile(scratch.File("no/such/folder/movie.fbr"));
  recorder.SetFrameRate(10);
  EXPECT_FALSE(recorder.Record());
  EXPECT_FALSE(recorder.GetRecordingInProgress());
  // Rates 0 and 100 are refused with a DispatchException, while 10 was accepted above.
  EXPECT_THROW(recorder.SetFrameRate(0), DispatchException);
  EXPECT_THROW(recorder.SetFrameRate(100), DispatchException);
}

// Counts and names are compared with what the audio system itself reports for wave-in device 0.
TEST_F(RecorderTest, SoundSourceMembersAnswerFromTheSoundHardware) {
  AudioSystem& audio = Audio();
  const int devices = static_cast<int>(audio.WaveInGetNumDevs());
  ASSERT_GT(devices, 0);
  EXPECT_EQ(recorder.GetSoundDeviceCount(), devices);
  EXPECT_EQ(recorder.GetVistaSoundSourceCount(), devices);
  WaveInCaps caps;
  ASSERT_EQ(audio.WaveInGetDevCaps(0, caps), MMSYSERR_NOERROR);
  std::string name;
  int id = -1;
  recorder.GetSoundDevice(0, name, id);
  EXPECT_EQ(name, caps.szPname);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(recorder.GetVistaSoundSource(0).deviceName, caps.szPname);
  EXPECT_EQ(recorder.GetVistaSoundSource(0).waveId, 0);

  // Every source of device 0 is a source line of its mixer's recording destination.
  recorder.SelectSoundDevice(0);
  // The mixer behind device 0 is opened directly so each source's line id can be looked up and its
  // component type compared with the recorder's answer.
  std::uint32_t mixerId = 0;
  ASSERT_EQ(audio.MixerGetIdOfWaveInDevice(0, mixerId), MMSYSERR_NOERROR);
  HMIXER mixer = kNoMixer;
  ASSERT_EQ(audio.MixerOpen(mixer, mixerId, MixerOpenBy::MixerId), MMSYSERR_NOERROR);
  const int sources = recorder.GetSoundSourceCount();
  ASSERT_GT(sources, 0);
  for (int s = 0; s < sources; ++s) {
    MixerLine line;
    line.dwLineID = static_cast<std::uint32_t>(recorder.GetSoundSource(s).lineId);
    ASSERT_EQ(audio.MixerGetLineInfo(mixer, line, LineQuery::LineId), MMSYSERR_NOERROR);
    EXPECT_EQ(static_cast<std::int32_t>(line.dwComponentType), recorder.GetSoundSource(s).componentType);
  }
  audio.MixerClose(mixer);
  EXPECT_EQ(recorder.GetSoundSourceInfo().mixerIndex, static_cast<int>(mixerId));
  // An index equal to the count is one past the end and throws.
  EXPECT_THROW(recorder.GetSoundSource(sources), DispatchException);
}

// Builds a one-second movie with one frame and 11025 samples of value 100 at 11025 Hz, and a text
// file that does not read as a movie.
TEST(Player, PlaysAMovieAndRefusesAFileThatIsNoMovie) {
  Scratch scratch;
  const std::string good = scratch.File("good.fbr");
  {
    FbrWriter writer;
    ASSERT_TRUE(writer.Open(good, "sampleRate=11025\n"));
    const std::vector<std::int16_t> second(11025, 100);
    writer.WriteFrame(0, "[0,0 800x60] Orvell\n");
    writer.WriteSound(1000, second);
    ASSERT_TRUE(writer.Finish(1000));
  }
  const std::string bad = scratch.File("bad.fbr");
  // The temporary stream writes the text and closes at the end of the statement.
  std::ofstream(bad) << "not a movie";

  std::vector<std::string> narration;
  Desktop::Instance().SetNarrator([&](const std::string& line) { narration.push_back(line); });
  CFBPlayer player;
  ASSERT_TRUE(player.CreateDispatch(CLSID_FBPlayer));
  player.SetFile(bad);
  EXPECT_FALSE(player.Open());
  EXPECT_FALSE(player.Play());
  player.SetFile(good);
  EXPECT_TRUE(player.Open());
  // The manual clock is put in use just before Play, so the playback's start and stop times differ
  // by exactly the 400 ms advanced.
  ManualClock clock;
  ScopedClock useClock(clock);
  EXPECT_TRUE(player.Play());
  clock.Advance(std::chrono::milliseconds(400));
  player.Stop();
  Desktop::Instance().SetNarrator({});
  EXPECT_EQ(narration, (std::vector<std::string>{"Playing good.fbr: 1.0 s of sound, 1 frames", "Playback stopped"}));
  // The movie's sound went to the output, and was cut where playback stopped.
  auto* audio = dynamic_cast<SimulatedAudioSystem*>(&Audio());
  // The cast is checked, so a different audio system fails this assertion instead of being
  // dereferenced as null.
  ASSERT_TRUE(audio);
  const auto played = audio->LastPlayback();
  ASSERT_TRUE(played);
  EXPECT_EQ(played->samples, std::vector<std::int16_t>(11025, 100));
  EXPECT_EQ(played->rate, 11025u);
  ASSERT_TRUE(played->stoppedAt);
  EXPECT_EQ(*played->stoppedAt - played->startedAt, std::chrono::milliseconds(400));
}

}  // namespace
