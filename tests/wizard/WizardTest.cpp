// The setup wizard's states, pages and triggers, run modally on the headless desktop. The parts of
// the program it calls (level check, job request, telephone check, audio test, reports) are
// replaced by scripted answers; the microphone switches run against simulated sound hardware.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "LocalServices.h"
#include "app/COrvellApp.h"
#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/audio/SoundHardware.h"
#include "platform/framework/Desktop.h"
#include "platform/base/ManualClock.h"
#include "ui/CBLWizardDlg.h"
#include "ui/COrvellDlg.h"
#include "ui/messages/WindowMessages.h"
#include "tests/support/ModalWatchdog.h"

using namespace std::chrono_literals;

namespace {

// Builds a DeviceMic for a wave-in device index and mixer line id, named after the device.
DeviceMic Mic(int device, std::uint32_t lineId) {
  DeviceMic mic;
  mic.nWaveInDevice = device;
  mic.lineId = lineId;
  mic.name = "Microphone " + std::to_string(device);
  return mic;
}

// The wizard with the program's parts scripted.
class TestWizard : public CBLWizardDlg {
public:
  using CBLWizardDlg::CBLWizardDlg;

  // The list FindMicrophones gives the wizard. Tests replace it to choose the hardware.
  std::vector<DeviceMic> mics{Mic(0, 0x10)};
  std::vector<bool> micWorks{true};  // level check outcome by index
  // The value StartLevelCheck returns. False makes the level check fail to start, so no completion
  // message is expected.
  bool levelCheckStarts{true};
  // The wave-in device of each StartLevelCheck call, in call order.
  std::vector<int> checkedDevices;
  std::deque<int> jobResults;        // GetJobInfo results, in order (default 0)
  // The task stored in the main dialog when GetJobInfo returns 0. Any other result clears the
  // task.
  std::string taskOnSuccess{"Find a blue shirt."};
  // The reply TelephoneCheck returns. The wizard reads it to decide whether the telephone
  // recording was confirmed.
  std::string telephoneReply{"success"};
  int telephoneChecks{0};
  std::vector<std::string> calls;    // audio test and report calls, in order
  bool askTheService{false};         // GetJobInfo of the main dialog, against its TaskUrl

protected:
  // Records "job", then either asks the real service or takes the next scripted result. When the
  // queue is empty the result is 0, which counts as success with taskOnSuccess.
  int GetJobInfo() override {
    calls.push_back("job");
    if (askTheService) return CBLWizardDlg::GetJobInfo();
    int r = 0;
    if (!jobResults.empty()) {
      r = jobResults.front();
      jobResults.pop_front();
    }
    m_parent.m_strTask = r == 0 ? taskOnSuccess : "";
    return r;
  }
  std::string TelephoneCheck() override {
    ++telephoneChecks;
    return telephoneReply;
  }
  void StartAudioTest() override { calls.push_back("start test"); }
  void StopAudioTest() override { calls.push_back("stop test"); }
  void PlayAudioTest() override { calls.push_back("play"); }
  void StopAudioTestPlayback() override { calls.push_back("stop playback"); }
  void PostSystemProfile() override { calls.push_back("profile"); }
  void UploadDiagLog() override { calls.push_back("diag log"); }
  // Puts the scripted microphones into the wizard's list instead of searching the sound hardware.
  void FindMicrophones() override { m_soundDorodizu.deviceMicsList = mics; }
  bool StartLevelCheck(const DeviceMic& mic) override {
    checkedDevices.push_back(mic.nWaveInDevice);
    return levelCheckStarts;
  }
  // Looks up micWorks at DeviceMicsChecked(), the index of the microphone being checked. An index
  // past the end counts as not heard. For example, with micWorks {false, true}, microphone 0 fails
  // and microphone 1 is heard.
  bool LevelFound() override {
    const auto index = static_cast<std::size_t>(DeviceMicsChecked());
    return index < micWorks.size() && micWorks[index];
  }
  // The level-check stop and the replay pause are no-ops, so no audio is touched.
  void StopLevelCheck() override {}
  void ReplayPause() override {}
};

class WizardTest : public ::testing::Test {
protected:
  testsupport::ModalWatchdog watchdog;  // first: it goes last
  // The desktop is reset before anything else. The config gives a 60-second audio test, turns both
  // checks on and phone mode off, loads job "1372N", and marks the main dialog online. Individual
  // tests change these before they build a wizard.
  WizardTest() {
    platform::Desktop::Instance().Reset();
    app.m_config.MaxAudioTestTime = 60;
    app.m_config.DoFBRCheck = true;
    app.m_config.DoTVRCheck = true;
    app.m_config.PhoneMode = false;
    app.m_config.ShowSoundDialog = false;
    app.m_loadedJobNumber = "1372N";
    main.m_bOnline = true;
  }
  ~WizardTest() override { platform::Desktop::Instance().Reset(); }

  // What the tester sees after a step: the HTML page number, the wizard's state number, and the
  // window caption.
  struct Seen {
    int page;
    int state;
    std::string caption;
  };

  // Runs WIZARD modally; each step runs on the UI thread in turn, and what the tester sees after
  // it (page, state, caption) is kept. The first entry is what the wizard opened with.
  platform::INT_PTR Run(TestWizard& wizard, std::vector<std::function<void()>> steps) {
    // An empty first step makes the first recorded entry the page the wizard opened with, before
    // any action.
    steps.insert(steps.begin(), [] {});
    // Shared so that every posted copy of the driver works on the same queue of steps.
    auto remaining = std::make_shared<std::deque<std::function<void()>>>(steps.begin(), steps.end());
    auto next = std::make_shared<std::function<void()>>();
    *next = [this, &wizard, remaining, next] {
      // Stops posting once the wizard is gone, is no longer modal, or has no steps left.
      if (!wizard.IsCreated() || !wizard.IsRunningModal() || remaining->empty()) return;
      auto step = remaining->front();
      remaining->pop_front();
      step();
      // A step that destroyed the wizard records nothing.
      if (!wizard.IsCreated()) return;
      seen.push_back({wizard.CurrentPage(), wizard.State(), wizard.GetWindowText()});
      platform::Desktop::Instance().PostTask(*next);
    };
    platform::Desktop::Instance().PostTask(*next);
    const auto result = wizard.DoModal();
    *next = nullptr;  // breaks the cycle
    return result;
  }

  std::vector<int> Pages() const {
    std::vector<int> pages;
    for (const auto& s : seen) pages.push_back(s.page);
    return pages;
  }

  // The ASSERT only ends the step's lambda, but it marks the test failed when the element cannot
  // be clicked.
  static std::function<void()> Click(TestWizard& w, const char* id) {
    return [&w, id] { ASSERT_TRUE(w.ClickElement(id)) << id; };
  }
  static std::function<void()> Key(TestWizard& w, const char* keys) {
    return [&w, keys] { w.OnKeys(keys); };
  }
  static std::function<void()> LevelCheckDone(TestWizard& w) {
    // Sends the wizard the message a finished level check would send.
    return [&w] { w.SendMessage(WM_TEST_COMPLETE); };
  }
  // Advances the manual clock and then drains the desktop, so timers due by then fire. Wait(59s)
  // followed by Wait(1s) reaches the 60-second MaxAudioTestTime.
  std::function<void()> Wait(std::chrono::seconds time) {
    return [this, time] {
      clock.Advance(time);
      platform::Desktop::Instance().RunUntilIdle();
    };
  }

  // Declared before useClock, which installs it as the program's clock for as long as the fixture
  // lives.
  platform::ManualClock clock;
  platform::ScopedClock useClock{clock};
  COrvellApp app{"no-such-config.cfg"};
  COrvellDlg main;
  std::vector<Seen> seen;
};

TEST_F(WizardTest, FirstRunFindsTheMicrophoneMakesTheAudioTestAndVerifiesTheTester) {
  TestWizard w(main, true);
  const auto result = Run(w, {Click(w, "Continue_BLWizardDlg"), Click(w, "Continue_BLWizardDlg"), LevelCheckDone(w),
                              Click(w, "Continue_BLWizardDlg"),  // sound check #2 starts
                              Wait(59s), Wait(1s),               // MaxAudioTestTime ends it
                              Click(w, "Continue_BLWizardDlg"),  // play back
                              Click(w, "ReplaySoundCheck2"), Click(w, "Continue_BLWizardDlg"),
                              [&] { w.SetElementValue("username", "  tester@example.com \t"); },
                              Click(w, "Continue_BLWizardDlg")});
  EXPECT_EQ(result, platform::IDOK);
  // The entries in order are the opening page 107, then 187, then 189 with the level check
  // running, and 199 once it is done. Next come 204 while recording, still 204 after 59 s, and 201
  // once the 60-second timer ends the test. After that, 202 for playback and the replay, 108 for
  // "Verify User" during typing, and 108 again at the finish.
  EXPECT_EQ(Pages(), (std::vector<int>{107, 187, 189, 199, 204, 204, 201, 202, 202, 108, 108, 108}));
  EXPECT_EQ(seen[9].caption, "Verify User");
  EXPECT_EQ(w.checkedDevices, std::vector<int>{0});
  EXPECT_EQ(app.m_SelectedDeviceMic.lineId, 0x10u);
  EXPECT_FALSE(app.m_phoneMode);
  EXPECT_EQ(w.m_strUsername, "  tester@example.com \t");
  // The wizard keeps the username as typed, but the main dialog gets it without the surrounding
  // whitespace.
  EXPECT_EQ(main.m_strUserId, "tester@example.com");
  // Replaying stops the playback and then plays again. After that, verification calls the job
  // request, then the profile and diagnostic-log reports.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"start test", "stop test", "play", "stop playback", "play",
                                               "stop playback", "job", "profile", "diag log"}));
}

// With the second constructor argument false, the wizard opens on the sound-check page 187, and
// Ctrl+R finishes it.
TEST_F(WizardTest, RepeatedRunOpensOnTheSoundCheck) {
  TestWizard w(main, false);
  EXPECT_EQ(Run(w, {Key(w, "ctrl+r")}), platform::IDOK);
  EXPECT_EQ(seen[0].page, 187);
}

TEST_F(WizardTest, TwoMicrophonesTheFirstFailing) {
  TestWizard w(main, true);
  w.mics = {Mic(0, 0x10), Mic(1, 0x20)};
  w.micWorks = {false, true};
  app.m_config.DoFBRCheck = false;
  Run(w, {Click(w, "Continue_BLWizardDlg"), Click(w, "Continue_BLWizardDlg"), LevelCheckDone(w),
          Click(w, "Continue_BLWizardDlg"), Click(w, "Continue_BLWizardDlg"), LevelCheckDone(w),
          Click(w, "Continue_BLWizardDlg"), Key(w, "esc")});
  // Microphone 0 is not heard and leads to 196, and Continue returns to 187 to check microphone 1.
  // That one is heard, and with DoFBRCheck off it leads to 190 and then to verification on 108
  // instead of the audio test.
  EXPECT_EQ(Pages(), (std::vector<int>{107, 187, 189, 196, 187, 189, 190, 108, 108}));
  EXPECT_EQ(w.checkedDevices, (std::vector<int>{0, 1}));
  // One microphone had been checked before the working one, so the working microphone's index, 1,
  // is the one saved in the app.
  EXPECT_EQ(w.DeviceMicsChecked(), 1);
  EXPECT_EQ(app.m_SelectedDeviceMic.nWaveInDevice, 1);
  EXPECT_EQ(app.m_SelectedDeviceMic.lineId, 0x20u);
}

// With no microphone, or with a level check that cannot start, no completion message is sent, and
// the wizard goes from 187 straight to 192 without 189. On 192, BUTTON_SKIP tries again and
// Continue switches to telephone recording on 108.
TEST_F(WizardTest, NoWorkingMicrophoneOffersTryAgainAndTelephone) {
  struct Case {
    const char* name;
    std::vector<DeviceMic> mics;
    bool starts;
    bool answerWithLevelCheckDone;
  } cases[] = {
      {"the one microphone is not heard", {Mic(0, 0x10)}, true, true},
      {"no microphone at all", {}, true, false},
      {"the level check cannot start", {Mic(0, 0x10)}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    // The app outlives the cases, and each case sets phone mode, so the mode is cleared here.
    app.m_phoneMode = false;
    TestWizard w(main, true);
    w.mics = c.mics;
    w.micWorks = {false};
    w.levelCheckStarts = c.starts;
    std::vector<std::function<void()>> steps{Click(w, "Continue_BLWizardDlg"), Click(w, "Continue_BLWizardDlg")};
    if (c.answerWithLevelCheckDone) steps.push_back(LevelCheckDone(w));
    steps.push_back(Click(w, "BUTTON_SKIP"));  // Try Again
    steps.push_back(Click(w, "Continue_BLWizardDlg"));
    if (c.answerWithLevelCheckDone) steps.push_back(LevelCheckDone(w));
    steps.push_back(Click(w, "Continue_BLWizardDlg"));  // Record by Telephone
    steps.push_back(Key(w, "esc"));
    EXPECT_EQ(Run(w, steps), platform::IDCANCEL);
    std::vector<int> expected{107, 187};
    if (c.answerWithLevelCheckDone) expected.push_back(189);
    expected.insert(expected.end(), {192, 187});
    if (c.answerWithLevelCheckDone) expected.push_back(189);
    expected.insert(expected.end(), {192, 108, 108});
    EXPECT_EQ(Pages(), expected);
    EXPECT_TRUE(app.m_phoneMode);
    platform::Desktop::Instance().Reset();
  }
}

TEST_F(WizardTest, PhoneModeOnlineGoesToVerificationThenTheTelephonePageWithTheJobDigits) {
  app.m_config.PhoneMode = true;
  TestWizard w(main, true);
  w.telephoneReply = "Job 1372: SUCCESS\r\n";
  const auto result = Run(w, {Click(w, "Continue_BLWizardDlg"), [&] {
                                // The telephone page shows only the digits of the loaded job
                                // "1372N".
                                EXPECT_EQ(w.GetElementHtml("JobNumber"), "1372");
                              },
                              Click(w, "Continue_BLWizardDlg")});
  EXPECT_EQ(result, platform::IDOK);
  // Phone mode online opens on verification (108), and Continue moves to the telephone page 188.
  // The next Continue runs one telephone check, accepts the success reply, and finishes without
  // any level check.
  EXPECT_EQ(Pages(), (std::vector<int>{108, 188, 188, 188}));
  EXPECT_EQ(seen[1].caption, "Voice Recording");
  EXPECT_TRUE(app.m_phoneMode);
  EXPECT_EQ(w.telephoneChecks, 1);
  EXPECT_TRUE(w.checkedDevices.empty());
}

TEST_F(WizardTest, PhoneModeOfflineFinishesAtOnce) {
  app.m_config.PhoneMode = true;
  main.m_bOnline = false;
  TestWizard w(main, true);
  // Offline phone mode finishes without a step or a job request, and sends only the two reports.
  EXPECT_EQ(Run(w, {}), platform::IDOK);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"profile", "diag log"}));
  EXPECT_TRUE(app.m_phoneMode);
}

// BUTTON_SKIP on the first page means there is no microphone, which leads to verification on 108
// and then the telephone page 188. The "no such call" reply is not accepted, so each Continue
// after that runs one more check and stays on the not-found page. That is 198 when dialling from
// outside (via 197) and 128 otherwise, and btnQuit ends the wizard with kQuit.
TEST_F(WizardTest, UnconfirmedTelephoneRecordingKeepsTheTesterOnTheTelephoneStep) {
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "calling from outside" : "calling from the United States");
    seen.clear();
    TestWizard w(main, true);
    w.telephoneReply = "no such call";
    std::vector<std::function<void()>> steps{Click(w, "BUTTON_SKIP"),  // "No" microphone
                                             Click(w, "Continue_BLWizardDlg")};
    if (outside) steps.push_back(Click(w, "DialFromOutside"));
    steps.push_back(Click(w, "Continue_BLWizardDlg"));
    steps.push_back(Click(w, "Continue_BLWizardDlg"));
    steps.push_back([&] { EXPECT_EQ(w.GetElementHtml("JobNumber"), "1372"); });
    steps.push_back(Click(w, "btnQuit"));
    EXPECT_EQ(Run(w, steps), CBLWizardDlg::kQuit);
    const int notFound = outside ? 198 : 128;
    std::vector<int> expected{107, 108, 188};
    if (outside) expected.push_back(197);
    expected.insert(expected.end(), {notFound, notFound, notFound, notFound});
    EXPECT_EQ(Pages(), expected);
    EXPECT_EQ(w.DialFromOutside(), outside);
    // The tester is still on the telephone step, which has state number 10.
    EXPECT_EQ(w.State(), 10);
    EXPECT_EQ(w.telephoneChecks, 2);
    platform::Desktop::Instance().Reset();
  }

  // Without the check the telephone step simply finishes.
  seen.clear();
  platform::Desktop::Instance().Reset();
  // With DoTVRCheck off, Continue on the telephone page finishes without calling TelephoneCheck.
  app.m_config.DoTVRCheck = false;
  TestWizard unchecked(main, true);
  unchecked.telephoneReply = "no such call";
  EXPECT_EQ(Run(unchecked, {Click(unchecked, "BUTTON_SKIP"), Click(unchecked, "Continue_BLWizardDlg"),
                            Click(unchecked, "Continue_BLWizardDlg")}),
            platform::IDOK);
  EXPECT_EQ(unchecked.telephoneChecks, 0);
}

TEST_F(WizardTest, JobVerificationFailuresStayOnTheVerificationStep) {
  app.m_config.PhoneMode = true;
  app.m_config.DoTVRCheck = false;
  TestWizard w(main, true);
  // The first request fails (-1) and the second finds a job but no task, and both keep the wizard
  // on 195. Enter on 195 verifies again, and once the task is set it moves on to 188.
  w.jobResults = {-1, 0, 0};
  w.taskOnSuccess = "";  // the second answer has a job but no task
  const auto result = Run(w, {Click(w, "Continue_BLWizardDlg"), Click(w, "Continue_BLWizardDlg"),
                              Key(w, "ctrl+r"),  // no shortcuts on page 195
                              [&] { w.taskOnSuccess = "Buy a hat."; }, Key(w, "enter"), Key(w, "enter")});
  EXPECT_EQ(result, platform::IDOK);
  EXPECT_EQ(Pages(), (std::vector<int>{108, 195, 195, 195, 195, 188, 188}));
  EXPECT_FALSE(app.m_noServiceJob);
}

// Each Continue on a verification page sends one request to the local service for the address
// typed. An answer without a task, or whose job number holds dots and slashes, keeps the wizard on
// 195. Only the third address's job, 20418, is loaded.
TEST_F(WizardTest, FailedVerificationAsksTheServiceAgainForTheNextAddress) {
  testsupport::LocalServices::Options options;
  options.startFtp = false;
  options.jobs = {{"no-task@example.com", {{"job", "20417"}, {"task", ""}, {"url", "about:blank"}}},
                  {"unsafe@example.com", {{"job", "../../../x/evil"}, {"task", "Buy a hat."}, {"url", "about:blank"}}},
                  {"tester@example.com", {{"job", "20418"}, {"task", "Buy a hat."}, {"url", "about:blank"}}}};
  testsupport::LocalServices services(options);
  app.m_config.TaskUrl = services.httpUrl("/GetTask.aspx");
  app.m_config.TestMode = false;
  app.m_config.PhoneMode = true;
  app.m_config.DoTVRCheck = false;
  // Cleared, so the loaded job number can only come from the service.
  app.m_loadedJobNumber.clear();
  TestWizard w(main, true);
  w.askTheService = true;
  auto TypeAddress = [&w](const char* address) {
    return [&w, address] { ASSERT_TRUE(w.SetElementValue("username", address)); };
  };
  const auto result = Run(w, {TypeAddress("no-task@example.com"), Click(w, "Continue_BLWizardDlg"),
                              TypeAddress("unsafe@example.com"), Click(w, "Continue_BLWizardDlg"),
                              TypeAddress("tester@example.com"), Click(w, "Continue_BLWizardDlg"),
                              Click(w, "Continue_BLWizardDlg")});
  EXPECT_EQ(result, platform::IDOK);
  EXPECT_EQ(Pages(), (std::vector<int>{108, 108, 195, 195, 195, 195, 188, 188}));
  EXPECT_EQ(services.requestsTo("/GetTask.aspx").size(), 3u);
  EXPECT_EQ(app.m_loadedJobNumber, "20418");
}

TEST_F(WizardTest, DidNotHearTheRecordingSwitchesToPhoneMode) {
  TestWizard w(main, true);
  const auto result = Run(w, {Click(w, "Continue_BLWizardDlg"), Click(w, "Continue_BLWizardDlg"), LevelCheckDone(w),
                              Click(w, "Continue_BLWizardDlg"), Key(w, "enter"), Click(w, "Continue_BLWizardDlg"),
                              Click(w, "DidNotHearAudio"), Click(w, "Continue_BLWizardDlg"),
                              Click(w, "Continue_BLWizardDlg"), Click(w, "Continue_BLWizardDlg")});
  EXPECT_EQ(result, platform::IDOK);
  // Enter ends the test recording (204 to 201). After playback (202), "DidNotHearAudio" leads to
  // 203, and Continue moves to verification (108) and the telephone page (188) in phone mode.
  EXPECT_EQ(Pages(), (std::vector<int>{107, 187, 189, 199, 204, 201, 202, 203, 108, 188, 188}));
  EXPECT_TRUE(app.m_phoneMode);
}

// The record call may return at the start of the test recording (command 126 first) or only when
// the wizard stops it; either way the test ends once, and a late 126 moves nothing.
TEST_F(WizardTest, TestRecordingEndsByCommand126TimerOrEnter) {
  struct Case {
    const char* name;
    int maxAudioTestTime;
    std::vector<std::string> triggers;  // "126", "wait", "enter"
    std::vector<int> pages;             // after each trigger
  } cases[] = {
      {"record call returns at once, then the timer", 60, {"126", "wait", "126"}, {204, 201, 201}},
      {"record call returns at once, then Enter", 60, {"126", "enter"}, {204, 201}},
      {"timer alone", 60, {"wait", "126"}, {201, 201}},
      {"no timer: waiting does nothing, Enter ends it", 0, {"wait", "enter"}, {204, 201}},
      {"no timer: command 126 then Enter", 0, {"126", "wait", "enter"}, {204, 204, 201}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    app.m_config.MaxAudioTestTime = c.maxAudioTestTime;
    TestWizard w(main, true);
    std::vector<std::function<void()>> steps{Click(w, "Continue_BLWizardDlg"), Click(w, "Continue_BLWizardDlg"),
                                             LevelCheckDone(w), Click(w, "Continue_BLWizardDlg")};
    for (const auto& t : c.triggers) {
      if (t == "126")
        steps.push_back([&w] { w.SendMessage(platform::WM_COMMAND, platform::MAKEWPARAM(ID_AUDIO_TEST_RECORDED, 0)); });
      else if (t == "wait")
        steps.push_back(Wait(3600s));
      else
        steps.push_back(Key(w, "enter"));
    }
    steps.push_back([&w] { EXPECT_FALSE(w.ClickElement("btnQuit")); });  // not on these pages
    steps.push_back([&w] { w.SendMessage(platform::WM_CLOSE); });
    EXPECT_EQ(Run(w, steps), platform::IDCANCEL);
    const std::vector<int> pages = Pages();
    // The first five entries cover the opening page and the four setup steps that end on 204, so
    // the comparison starts at the first trigger.
    EXPECT_EQ(std::vector<int>(pages.begin() + 5, pages.begin() + 5 + static_cast<long>(c.pages.size())), c.pages);
    // However the recording is ended, and whether a late 126 arrives or not, the test recording is
    // stopped exactly once.
    int stops = 0;
    for (const auto& call : w.calls) stops += call == "stop test";
    EXPECT_EQ(stops, 1);
    platform::Desktop::Instance().Reset();
  }
}

TEST_F(WizardTest, CtrlRFinishesFromAnyPageAndCtrlSSkipsToPhoneMode) {
  TestWizard w(main, true);
  EXPECT_EQ(Run(w, {Click(w, "Continue_BLWizardDlg"), Key(w, "ctrl+x"), Key(w, "ctrl+r")}), platform::IDOK);
  // Ctrl+X leaves the wizard on 187, and Ctrl+R finishes it at once without a job request. It
  // marks the job as having no service job and sends only the two reports.
  EXPECT_EQ(Pages(), (std::vector<int>{107, 187, 187, 187}));
  EXPECT_TRUE(app.m_noServiceJob);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"profile", "diag log"}));

  seen.clear();
  platform::Desktop::Instance().Reset();
  TestWizard skip(main, true);
  // Ctrl+S jumps from the first page to verification (108) in phone mode, and Esc then cancels.
  EXPECT_EQ(Run(skip, {Key(skip, "ctrl+s"), Key(skip, "esc")}), platform::IDCANCEL);
  EXPECT_EQ(Pages(), (std::vector<int>{107, 108, 108}));
  EXPECT_TRUE(app.m_phoneMode);
}

TEST_F(WizardTest, CancelOnTheNegativeFeedbackPageEndsWithMinusOne) {
  TestWizard w(main, true);
  w.mics = {};
  // With no microphones, two Continue clicks reach the negative feedback page 192, and Cancel
  // there ends the wizard with kCancelled.
  EXPECT_EQ(Run(w, {Click(w, "Continue_BLWizardDlg"), Click(w, "Continue_BLWizardDlg"), Click(w, "ButtonCancel")}),
            CBLWizardDlg::kCancelled);
}

TEST(EnableMicSwitches, SwitchesOnTheMicrophoneLinesOnOffControlsOnly) {
  // The simulated card has one recording destination with a Line source and a Microphone source.
  // Its "fail" entry makes every write to "Mic AGC" fail.
  const auto section = nlohmann::json::parse(R"json({
    "mixers": [ { "name": "Card", "destinations": [
      { "name": "Recording Control", "type": "WaveIn",
        "controls": [ { "type": "MUX", "name": "Recording Source", "value": [1, 0] } ],
        "sources": [
          { "name": "Line In", "type": "Line", "controls": [ { "type": "ONOFF", "name": "Line Boost" } ] },
          { "name": "Microphone", "type": "Microphone",
            "controls": [ { "type": "ONOFF", "name": "Mic Boost" }, { "type": "MUTE", "name": "Mic Mute" },
                          { "type": "ONOFF", "name": "Mic AGC", "fail": ["set"] } ] } ] } ] } ],
    "waveIn": [ { "name": "Card In", "mixer": 0 } ] })json");
  platform::ScopedAudioSystem scope(
      std::make_unique<platform::SimulatedAudioSystem>(platform::SoundHardware::FromJson(section, "test")));
  auto& audio = scope.Get();

  // Opens mixer 0 and searches sources 0 and 1 of destination 0 for a control with the given name.
  // It returns that control's first value, or 99 when no control has the name.
  auto valueOf = [&audio](const std::string& name) {
    platform::HMIXER mixer = platform::kNoMixer;
    EXPECT_EQ(audio.MixerOpen(mixer, 0, platform::MixerOpenBy::MixerId), platform::MMSYSERR_NOERROR);
    std::uint32_t found = 99;
    for (std::uint32_t s = 0; s < 2; ++s) {
      platform::MixerLine line;
      line.dwDestination = 0;
      line.dwSource = s;
      audio.MixerGetLineInfo(mixer, line, platform::LineQuery::Source);
      std::vector<platform::MixerControl> controls;
      audio.MixerGetLineControls(mixer, line.dwLineID, controls);
      for (const auto& control : controls) {
        if (control.szName != name) continue;
        std::vector<std::uint32_t> values;
        audio.MixerGetControlDetails(mixer, control.dwControlID, 1, 0, values);
        found = values.at(0);
      }
    }
    audio.MixerClose(mixer);
    return found;
  };

  // On wave-in device 0, only the ONOFF controls of the Microphone source are set to 1. The MUTE
  // control and the Line source's ONOFF stay 0, and the failed AGC write does not stop the others.
  CBLWizardDlg::EnableMicSwitches(0);
  EXPECT_EQ(valueOf("Mic Boost"), 1u);
  EXPECT_EQ(valueOf("Mic Mute"), 0u);
  EXPECT_EQ(valueOf("Mic AGC"), 0u);  // its write fails and is ignored
  EXPECT_EQ(valueOf("Line Boost"), 0u);
  CBLWizardDlg::EnableMicSwitches(7);  // no such device: nothing happens
}

}  // namespace
