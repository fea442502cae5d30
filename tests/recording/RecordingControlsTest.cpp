/*
 * Drives the recording control panel of PanelTest with button clicks, timer ticks and queued
 * dialog answers. It checks button states, pages shown, messages to the parent, values put into
 * the recorder component and log lines. Most tests use a fake component: numbered members are
 * preset, and each value the panel puts into them is recorded for checking. Other tests create the
 * real recorder or player and wait on the movie file with ServeUntil. Write failures are made by
 * lowering the process's file size limit, and one thread answers the resulting message box while
 * the UI thread is held by the box's modal loop.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RecordingTestSupport.h"
#include "logging/DataFolder.h"
#include "platform/components/FbrReader.h"
#include "platform/components/RecorderSound.h"
#include "platform/system/MachineProfile.h"
#include "ui/messages/WindowMessages.h"

namespace {

using namespace rectest;
using platform::IDCANCEL;
using platform::IDNO;
using platform::IDOK;
using platform::IDYES;
namespace fs = std::filesystem;

// Writes BYTES unchanged in binary, replacing any file at PATH; the stream closes at the end of
// the statement.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Serves the desktop until CONDITION holds (real-time limit: the record worker runs on its own).
template <class F>
bool ServeUntil(F condition) {
  // Unlike a plain wait, each round runs the desktop until idle, so queued desktop work is handled
  // while the condition is awaited.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    platform::Desktop::Instance().RunUntilIdle();
    std::this_thread::yield();
  }
  return true;
}

using States = std::vector<bool>;

TEST_F(PanelTest, ButtonsStatesAndPhoneScriptsFollowARecordingThroughItsSteps) {
  app.m_phoneMode = true;
  app.m_config.RecordSound = true;
  CreatePanel();
  // A minimum far above this test's recording time makes Movie Done treat the recording as short.
  panel.m_minMovieTime = 600;
  EXPECT_EQ(ButtonStates(), (States{true, false, false, false}));

  // Button 109 starts recording; RunUntilIdle lets the status message reach the parent before it
  // is counted.
  panel.Button(109).Click();
  platform::Desktop::Instance().RunUntilIdle();
  EXPECT_EQ(ButtonStates(), (States{false, true, true, true}));
  EXPECT_EQ(panel.State(), CRecordingControls::kRecording);
  ASSERT_GE(parent.Count(WM_UPDATE_STATUS), 1);
  // The status message's payload points at the new state.
  EXPECT_EQ(*reinterpret_cast<const int*>(parent.received.back().second), CRecordingControls::kRecording);
  EXPECT_EQ(fake->Puts(32), (std::vector<platform::Variant>{false}));  // phone mode: no sound
  EXPECT_EQ(fake->Puts(1), (std::vector<platform::Variant>{MoviePath()}));

  // 110 pauses, and the states change without running the desktop.
  panel.Button(110).Click();
  EXPECT_EQ(ButtonStates(), (States{true, false, true, true}));
  EXPECT_EQ(panel.State(), CRecordingControls::kPaused);

  // Movie Done on a short recording, cancelled on page 130: the recording stays paused.
  panel.answers = {IDCANCEL};
  panel.Button(111).Click();
  EXPECT_EQ(panel.pagesShown, (std::vector<int>{130}));
  EXPECT_EQ(ButtonStates(), (States{true, false, true, true}));

  // Record again finds the recording in progress and paused: a resume, no new parameters.
  fake->Preset(9, true);
  fake->Preset(17, true);
  panel.Button(109).Click();
  // Parameters are logged only once, from the first Record; the resume only puts false into member
  // 17.
  EXPECT_EQ(log.Count("CRecordingControls::SetRecordingParameters"), 1);
  EXPECT_EQ(fake->Puts(17).back(), platform::Variant{false});
  EXPECT_EQ(panel.State(), CRecordingControls::kRecording);

  // Start Over, confirmed: the movie file goes.
  WriteBytes(MoviePath(), "movie");
  fake->Preset(9, false);
  // Start Over uses two answers in order: IDYES to confirm, then IDOK.
  panel.answers = {IDYES, IDOK};
  panel.Button(112).Click();
  EXPECT_EQ(ButtonStates(), (States{true, false, false, false}));
  EXPECT_FALSE(fs::exists(MoviePath()));
  // Start Over restarts the countdown at -5.
  EXPECT_EQ(panel.Seconds(), -5);

  // A fresh recording completed: the length and checksum of the movie are logged, 117 is posted.
  panel.Button(109).Click();
  panel.m_minMovieTime = 0;
  Tick(5);  // the countdown: m_seconds reaches 0, no longer short
  // The bytes 0xFF and 0x01 sum to 255 + 1 = 256, the checksum logged below, and make a file
  // length of 2.
  WriteBytes(MoviePath(), std::string("\xFF\x01", 2));
  panel.answers = {IDOK};
  panel.Button(111).Click();
  platform::Desktop::Instance().RunUntilIdle();
  // Page 130 remains from the cancelled Movie Done; the three after it come from this completion.
  EXPECT_EQ(panel.pagesShown, (std::vector<int>{130, 216, 217, 211}));
  EXPECT_EQ(ButtonStates(), (States{false, false, false, false}));
  EXPECT_EQ(panel.State(), CRecordingControls::kStopped);
  EXPECT_EQ(parent.Count(WM_MOVIE_COMPLETE), 1);
  EXPECT_TRUE(log.Contains("file name: " + MoviePath()));
  EXPECT_TRUE(log.Contains("file length: 2"));
  EXPECT_TRUE(log.Contains("file checksum: 256"));
  EXPECT_TRUE(log.Contains("CRecordingControls::onMovieCompleted: Stop!"));

  // The phone scripts of all the steps above, in the order they ran, ending with complete.pl from
  // the completed movie.
  EXPECT_EQ(panel.phoneScripts,
            (std::vector<std::string>{"restart.pl", "stop.pl", "stop.pl", "start.pl", "stop.pl", "restart.pl",
                                      "restart.pl", "stop.pl", "stop.pl", "complete.pl"}));
}

TEST_F(PanelTest, ReportedProblemOnShortRecordingStopsAndEndsTheProgram) {
  app.m_phoneMode = true;
  CreatePanel();
  panel.m_minMovieTime = 600;
  panel.Button(109).Click();
  // With answer -2 on a short recording the recording stops and the program is told to quit with
  // code 0; no movie is completed and no checksum is logged.
  panel.answers = {-2};
  panel.Button(111).Click();
  EXPECT_EQ(panel.State(), CRecordingControls::kStopped);
  EXPECT_TRUE(platform::Desktop::Instance().QuitRequested());
  EXPECT_EQ(platform::Desktop::Instance().QuitCode(), 0);
  EXPECT_EQ(parent.Count(WM_MOVIE_COMPLETE), 0);
  EXPECT_TRUE(log.StartingWith("file checksum").empty());
  EXPECT_EQ(panel.phoneScripts, (std::vector<std::string>{"restart.pl", "stop.pl", "stop.pl", "complete.pl"}));
}

TEST_F(PanelTest, ChecksumOfKnownFilesAndAnUnreadableMovie) {
  struct Case {
    std::string bytes;
    bool exists;
    std::string expected;
  };
  // Checksums are byte sums: the empty file gives 0, 255 + 1 = 256, and 10000 × 255 = 2550000; the
  // last case names a file in a folder that does not exist.
  const std::vector<Case> cases{
      {"", true, "file checksum: 0"},
      {std::string("\xFF\x01", 2), true, "file checksum: 256"},
      {std::string(10000, '\xFF'), true, "file checksum: 2550000"},  // more than one block
      {"", false, ""},
  };
  CreatePanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::string path = c.exists ? GetDataFolder() + "/known.fbr" : GetDataFolder() + "/missing/none.fbr";
    if (c.exists) WriteBytes(path, c.bytes);
    // Member 1 is where the panel puts the movie path, so presetting it chooses the file
    // onMovieCompleted reads.
    fake->Preset(1, path);
    const int before = parent.Count(WM_MOVIE_COMPLETE);
    panel.onMovieCompleted();
    platform::Desktop::Instance().RunUntilIdle();
    if (c.exists) {
      EXPECT_EQ(log.StartingWith("file checksum: ").back(), c.expected);
    } else {
      // An unreadable movie gives one caught file error naming the file, in place of a checksum.
      const auto errors = log.StartingWith("CRecordingControls::onMovieCompleted: Caught file error");
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("none.fbr"), std::string::npos);
    }
    EXPECT_EQ(parent.Count(WM_MOVIE_COMPLETE), before + 1);  // the workflow goes on either way
  }
}

TEST_F(PanelTest, TimeDisplayAppearsAfterTheCountdownAndWarnsOnceWhenRunningLong) {
  // Runs once with the warning off (0) and once at 8 seconds; the panel is created in the first
  // pass and reused in the second.
  for (int timeCheck : {0, 8}) {
    SCOPED_TRACE(timeCheck);
    app.m_config.MovieTimeCheck = timeCheck;
    if (!panel.IsCreated()) CreatePanel();
    panel.m_timeCheck = panel.m_timeCheckInitial = timeCheck;
    panel.pagesShown.clear();
    panel.Button(109).Click();
    // The countdown lasts five ticks: after four the display is still hidden, and the fifth brings
    // the time to 0 and shows 00:00.
    Tick(4);
    EXPECT_FALSE(panel.TimeDisplay().IsWindowVisible());
    Tick(1);
    EXPECT_TRUE(panel.TimeDisplay().IsWindowVisible());
    EXPECT_EQ(panel.TimeDisplay().GetWindowText(), "00:00");
    Tick(7);
    EXPECT_EQ(panel.Seconds(), 7);
    EXPECT_TRUE(panel.pagesShown.empty());
    // These five ticks take the time from 7 to 12 and past 8, so with a check of 8 page 210
    // appears once, not on each later tick.
    Tick(5);
    EXPECT_EQ(panel.TimeDisplay().GetWindowText(), "00:12");
    EXPECT_EQ(panel.pagesShown, timeCheck ? std::vector<int>{210} : std::vector<int>{});

    // Start Over restores the warning for the next recording.
    panel.answers = {IDYES, IDOK};
    panel.Button(112).Click();
    panel.pagesShown.clear();
    panel.Button(109).Click();
    // Five countdown ticks plus timeCheck more bring the time exactly to the check value, where
    // the warning shows again because Start Over restored it.
    Tick(5 + timeCheck);
    EXPECT_EQ(panel.pagesShown, timeCheck ? std::vector<int>{210} : std::vector<int>{});
    panel.answers = {IDYES, IDOK};
    panel.Button(112).Click();
  }
}

TEST_F(PanelTest, FrameRateOutsideOneToNinetyNineRefusesToRecord) {
  CreatePanel();
  // The two bounds of the accepted range and the first value outside it on each side.
  for (int fps : {0, 1, 99, 100}) {
    SCOPED_TRACE(fps);
    app.m_config.FPS = fps;
    const bool valid = fps >= 1 && fps <= 99;
    // The count is taken before each case so it checks only that case's message box.
    const int boxesBefore = log.Count("COrvellApp::MessageBoxExcl: Invalid FPS argument.");
    // The invalid case shows a modal box, answered in advance so SetRecordingParameters returns.
    if (!valid) AnswerNextMessageBox();
    panel.SetRecordingParameters();
    EXPECT_EQ(log.Count("COrvellApp::MessageBoxExcl: Invalid FPS argument."), boxesBefore + (valid ? 0 : 1));
    EXPECT_EQ(panel.State(), valid ? CRecordingControls::kRecording : CRecordingControls::kStopped);
    if (valid) {
      // Member 47 receives the frame rate as a float.
      EXPECT_EQ(fake->Puts(47).back(), platform::Variant{static_cast<float>(fps)});
    }
  }
}

TEST_F(PanelTest, NewerWindowsSwitchesRecordingPcSoundsOffAndLogsItBeforeAndAfter) {
  // With major version 6 the panel logs the PC-sounds setting held in member 110, turns it off and
  // logs it again.
  app.m_osMajorVersion = 6;
  app.m_SelectedDeviceMic.nWaveInDevice = 0;
  fake->Preset(110, true);
  CreatePanel();
  panel.SetRecordingParameters();
  const std::string self = "CRecordingControls::SetRecordingParameters: ";
  EXPECT_TRUE(log.Contains(self + "FBDorodizu Vista record PC sounds current setting: true"));
  EXPECT_TRUE(log.Contains(self + "FBDorodizu Vista record PC sounds set to false"));
  EXPECT_TRUE(log.Contains(self + "FBDorodizu Vista record PC sounds current setting (after changing): false"));
  // Only 110 and 108 receive values, false and wave-in device 0; 101 gets nothing.
  EXPECT_EQ(fake->Puts(110), (std::vector<platform::Variant>{false}));
  EXPECT_EQ(fake->Puts(108), (std::vector<platform::Variant>{std::int32_t{0}}));
  EXPECT_TRUE(fake->Puts(101).empty());
}

TEST_F(PanelTest, OlderWindowsChoosesTheSourceCarryingTheMicrophoneLine) {
  // The expected source index, device count and name come from RecorderSound's enumeration of the
  // sound hardware.
  const auto devices = platform::RecorderSound::Enumerate();
  ASSERT_FALSE(devices.empty());
  ASSERT_GE(devices[0].micIndex, 0);
  const auto& mic = devices[0].sources[static_cast<std::size_t>(devices[0].micIndex)];
  recorder.CreateDispatch(CLSID_FBDorodizu);
  // With major version 5 the panel searches device 0's sources for the microphone's line id.
  app.m_osMajorVersion = 5;
  CreatePanel();
  const std::string self = "CRecordingControls::SetRecordingParameters: ";
  struct Case {
    std::uint32_t lineId;
    std::string expected;
  };
  // A line id that is found logs the index of its source; an id no source carries logs that it
  // cannot be found, showing the id in decimal.
  for (const Case& c : {Case{static_cast<std::uint32_t>(mic.lineId),
                             self + "Setting FBDorodizu Source index to: " + std::to_string(devices[0].micIndex)},
                        Case{0xDEAD, self + "Unable to find Mic Line ID 57005 for device number 0 of FBDorodizu"}}) {
    app.m_SelectedDeviceMic.nWaveInDevice = 0;
    app.m_SelectedDeviceMic.lineId = c.lineId;
    panel.SetRecordingParameters();
    EXPECT_TRUE(log.Contains(c.expected)) << c.expected;
    // SetRecordingParameters leaves a recording running, so it is stopped before the next case.
    recorder.Stop();
  }
  EXPECT_TRUE(log.Contains(self + "FBDorodizu Sound Devices Count: " + std::to_string(devices.size())));
  EXPECT_TRUE(log.Contains(self + "FBDorodizu Device Index: 0 Name: " + devices[0].name + ", Device ID: 0"));
}

TEST_F(PanelTest, RealRecorderMovieGrowsWhileRecordingAndItsChecksumIsLogged) {
  recorder.CreateDispatch(CLSID_FBDorodizu);
  app.m_config.FPS = 5;
  fs::remove(MoviePath());  // a movie of an earlier test would pass for this one
  CreatePanel();
  panel.Button(109).Click();
  auto size = [&] { return fs::exists(MoviePath()) ? fs::file_size(MoviePath()) : 0u; };
  // The recording has begun once its first frame is in the file.
  ASSERT_TRUE(ServeUntil([&] {
    const auto movie = platform::FbrReader::Read(MoviePath());
    return movie && !movie->frames.empty();
  }));
  const auto start = size();
  // Two ticks make the 2000 ms the finished movie is expected to last.
  Tick(2);
  ASSERT_TRUE(ServeUntil([&] { return size() > start; }));

  panel.Button(110).Click();
  // The pause is in the movie once its marker is written; from then on the file stays as it is.
  ASSERT_TRUE(ServeUntil([&] {
    const auto movie = platform::FbrReader::Read(MoviePath());
    return movie && !movie->markers.empty();
  }));
  const auto paused = size();
  Tick(3);
  // Three ticks while paused leave the file size unchanged.
  EXPECT_EQ(size(), paused);

  panel.answers = {IDOK};
  panel.Button(111).Click();
  platform::Desktop::Instance().RunUntilIdle();
  const auto movie = platform::FbrReader::Read(MoviePath());
  ASSERT_TRUE(movie);
  EXPECT_TRUE(movie->complete);
  EXPECT_EQ(movie->durationMs, 2000u);
  EXPECT_EQ(movie->frames.size(), 11u);  // 0 … 2000 ms at 5 frames a second
  EXPECT_EQ(movie->settings.at("fps"), "5");

  std::ifstream in(MoviePath(), std::ios::binary);
  std::uint32_t sum = 0;
  // Adds the bytes as unsigned values, the same sum the panel logs, which shows it as a signed
  // 32-bit number.
  for (char c; in.get(c);) sum += static_cast<unsigned char>(c);
  EXPECT_TRUE(log.Contains("file checksum: " + std::to_string(static_cast<std::int32_t>(sum))));
  EXPECT_TRUE(log.Contains("file length: " + std::to_string(fs::file_size(MoviePath()))));
  EXPECT_EQ(parent.Count(WM_MOVIE_COMPLETE), 1);
}

// Lets files of this process grow to a limit, as a full disk would; writes beyond it fail.
class FileSizeLimit {
public:
  // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with EFBIG
  // instead of ending the process; only the soft limit changes.
  explicit FileSizeLimit(rlim_t bytes) {
    m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limit = m_previous;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The old limit is restored before the old handler, so no write can pass the lowered limit while
  // the signal is back at its former action.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousSignal);
  }

private:
  // The limit and handler in force before construction, put back by the destructor.
  rlimit m_previous{};
  void (*m_previousSignal)(int){nullptr};
};

TEST_F(PanelTest, WriteErrorOfTheMovieTellsTheTesterAtOnceAndKeepsWhatWasWritten) {
  recorder.CreateDispatch(CLSID_FBDorodizu);
  app.m_config.FPS = 5;
  fs::remove(MoviePath());
  CreatePanel();
  panel.Button(109).Click();
  auto size = [&] { return fs::exists(MoviePath()) ? fs::file_size(MoviePath()) : 0u; };
  ASSERT_TRUE(ServeUntil([&] {
    const auto movie = platform::FbrReader::Read(MoviePath());
    return movie && !movie->frames.empty();
  }));
  // The limit lies 100 bytes above the file's size once the first frame is in, leaving room for at
  // most that much more.
  const auto started = size();
  std::string told;
  std::atomic<bool> answered{false};
  {
    FileSizeLimit full(started + 100);
    // The box is answered from outside the UI thread, which its modal loop holds.
    std::jthread tester([&](std::stop_token stop) {
      // Polls every 5 ms until a box appears or stop is requested; jthread requests stop and joins
      // at the end of the scope, before the earlier-declared limit is restored, and that join
      // makes TOLD readable below.
      while (!stop.stop_requested()) {
        const auto snapshot = platform::Desktop::Instance().Snapshot();
        if (const auto* box = snapshot.MessageBoxOnScreen()) {
          told = box->plainText;
          platform::Desktop::Instance().AnswerMessageBox(box->handle, IDOK);
          // Set after TOLD is copied and the box answered; ServeUntil on the main thread ends once
          // it reads true.
          answered = true;
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    // Two ticks make the recorder write past the limit while the main thread serves the desktop.
    Tick(2);
    ASSERT_TRUE(ServeUntil([&] { return answered.load(); }));
  }
  EXPECT_NE(told.find("The recording could not be saved completely (File too large)."), std::string::npos) << told;
  const auto kept = log.StartingWith("CRecordingControls::onRecordingFailed: Error: the movie " + MoviePath() +
                                     " could not be written: File too large; ");
  ASSERT_EQ(kept.size(), 1u);
  // The kept byte count is the text after the last "; " of the log line.
  const std::string bytes = kept[0].substr(kept[0].rfind("; ") + 2);
  // Up to the last whole chunk: at least what was there when the disk filled (the next chunk may
  // not fit: the encoder thread may take a changed picture first), and no more than the room left.
  EXPECT_GE(std::stoull(bytes), started);
  EXPECT_LE(std::stoull(bytes), started + 100);
  EXPECT_EQ(ButtonStates(), (States{false, false, true, false}));  // only Movie Done
  EXPECT_EQ(panel.MovieWriteError(), "File too large");

  panel.answers = {IDOK};
  panel.Button(111).Click();
  platform::Desktop::Instance().RunUntilIdle();
  // Movie Done still completes the movie and logs it as incomplete with the same error and byte
  // count.
  EXPECT_TRUE(log.Contains("CRecordingControls::onMovieCompleted: The movie is incomplete: File too large; " + bytes));
  EXPECT_EQ(parent.Count(WM_MOVIE_COMPLETE), 1);
}

TEST_F(PanelTest, AudioTestRecordsSoundEvenInPhoneModeAndTellsItsWindowWhenDone) {
  platform::ScopedMachine machine(platform::MachineProfile::fromJson({{"random", {{"fails", true}}}}, "test profile"));
  app.m_phoneMode = true;
  CreatePanel();
  platform::Window wizard;
  int recorded = 0;
  // Counts the commands the wizard window receives when the test recording ends.
  wizard.MapCommand(ID_AUDIO_TEST_RECORDED, [&] { ++recorded; });
  ASSERT_TRUE(wizard.Create("wizard", platform::Rect{0, 0, 100, 100}, nullptr, 0));

  panel.StartAudioTestRecording(&wizard);
  EXPECT_EQ(panel.AudioTestFile(), GetDataFolder() + "/AudioTest.fbr");
  // Member 32 gets true here, where a movie recording in phone mode puts false.
  EXPECT_EQ(fake->Puts(32), (std::vector<platform::Variant>{true}));
  EXPECT_EQ(fake->Puts(1), (std::vector<platform::Variant>{panel.AudioTestFile()}));
  ASSERT_TRUE(ServeUntil([&] { return recorded == 1; }));  // the fake's record call returns at once
  EXPECT_TRUE(parent.received.empty());                    // no 113 for a test
  wizard.DestroyWindow();
}

TEST_F(PanelTest, AudioTestPlaysBackThroughThePlaybackComponent) {
  recorder.CreateDispatch(CLSID_FBDorodizu);
  player.CreateDispatch(CLSID_FBPlayer);
  std::vector<std::string> narration;
  std::mutex narrationMutex;
  // Lines are appended under a mutex, so calls from different threads are serialised.
  platform::Desktop::Instance().SetNarrator([&](const std::string& line) {
    std::lock_guard lock(narrationMutex);
    narration.push_back(line);
  });
  CreatePanel();
  panel.StartAudioTestRecording(nullptr);
  ASSERT_TRUE(ServeUntil([&] { return recorder.GetRecordingInProgress(); }));
  Tick(2);
  // The notify window is cleared before Stop, so finishing this test recording sends its command
  // to no window.
  panel.m_pNotifyWnd = platform::kNoWindow;
  recorder.Stop();
  EXPECT_TRUE(fs::exists(panel.AudioTestFile()));

  // Playback goes through the player component; IsPlaying stays true until StopAudioTestPlayback.
  panel.PlayAudioTestRecording();
  EXPECT_TRUE(panel.IsPlaying());
  panel.StopAudioTestPlayback();
  EXPECT_FALSE(panel.IsPlaying());
  platform::Desktop::Instance().SetNarrator({});
  const std::string name = fs::path(panel.AudioTestFile()).filename().string();
  bool played = false;
  // rfind from position 0 can only match at the start, so this finds a line that begins with
  // "Playing <name>:".
  for (const auto& line : narration) played = played || line.rfind("Playing " + name + ":", 0) == 0;
  EXPECT_TRUE(played);
  // The test file lies in the shared data folder, so it is removed before later tests run.
  fs::remove(panel.AudioTestFile());
}

}  // namespace
