// The main dialog on the headless desktop: the bar's geometry, the job information fetched from the
// local service (or made in test mode), and the first step shown in its control. The wizard is left
// out: the dialog is created modeless and its handlers are called as the messages would call them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <memory>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServices.h"
#include "RecordingTestSupport.h"
#include "app/COrvellApp.h"
#include "logging/DataFolder.h"
#include "platform/framework/Desktop.h"
#include "platform/framework/RichEdit.h"
#include "platform/framework/SimulatedBrowser.h"
#include "platform/system/MachineProfile.h"
#include "ui/COrvellDlg.h"
#include "tests/support/ModalWatchdog.h"

namespace {

namespace fs = std::filesystem;
using rectest::LogCapture;

// The bar without the wizard; the handlers the messages would run are callable.
class TestDialog : public COrvellDlg {
public:
  using COrvellDlg::OnMovieComplete;
  using COrvellDlg::OnWizardComplete;

protected:
  // Left empty, so creating the dialog starts no wizard; the tests call OnWizardComplete and
  // OnMovieComplete themselves.
  void OnStartWizard() override {}
};

// A screen up to 800 wide gets a 720-wide bar with step base 514, and a wider one gets 790 with
// 584. The bar is centred and rounded down: (1024 - 790) / 2 = 117, (801 - 790) / 2 = 5, and (640
// - 720) / 2 = -40. The client width is the bar's width less 10.
TEST(BarLayout, WidthAndPlaceFollowTheScreenWidth) {
  // At 96 dpi: caption 23, edge 2 and frame 3 pixels, so the bar is 23 + 2 * 5 + 68 = 101 high.
  struct Case {
    int screen;
    int left;
    int width;
    int stepBase;  // U
  } cases[] = {
      {640, -40, 720, 514},  // wider than the screen: it overhangs both sides alike
      {800, 40, 720, 514},
      {801, 5, 790, 584},
      {1024, 117, 790, 584},
      {1920, 565, 790, 584},
  };
  for (const auto& c : cases) {
    const COrvellDlg::BarLayout layout = COrvellDlg::ComputeBarLayout(c.screen);
    EXPECT_EQ(layout.window, (platform::Rect{c.left, 0, c.left + c.width, 101})) << c.screen;
    EXPECT_EQ(layout.clientWidth, c.width - 10) << c.screen;
    EXPECT_EQ(layout.clientHeight, 68) << c.screen;
    EXPECT_EQ(layout.stepWidthBase, c.stepBase) << c.screen;
  }
}

class MainDialogTest : public ::testing::Test {
protected:
  testsupport::ModalWatchdog watchdog;  // first: it goes last
  static constexpr const char* kTester = "tester@example.com";
  // Leading spaces, a trailing newline, non-ASCII characters, an ampersand and quotes, so the step
  // text test can check trimming and that every character comes through.
  static constexpr const char* kTask = "  Kaufen Sie Wanderschuhe f\u00fcr 50 \u20ac & sagen Sie \"gut\" \U0001F600\n";
  static constexpr const char* kSiteUrl = "https://www.shop.example/boots/";

  // services and app are members, so they are built before this body runs, which is why
  // services.httpUrl can be used here. FTPUrl, HTTPUrl and UploadPassword are cleared so the job
  // document can be seen filling them, while UploadUser is set so it can be seen being kept.
  MainDialogTest() {
    platform::Desktop::Instance().Reset();
    // The status text files are read from the current directory, as beside the installed program.
    std::random_device random;
    m_dir = fs::temp_directory_path() / ("orvell-maindlg-" + std::to_string(random()));
    fs::create_directories(m_dir);
    for (const auto& entry : fs::directory_iterator(fs::path(ORVELL_SOURCE_DIR) / "data"))
      if (entry.path().extension() == ".rtf") fs::copy_file(entry.path(), m_dir / entry.path().filename());
    // Saved before the change so the destructor can return here before it removes m_dir.
    m_previousDir = fs::current_path();
    fs::current_path(m_dir);

    CAppConfig& config = app.m_config;
    config.UploadDiagLogs = false;
    config.ShowIntroDialog = false;
    config.EnableFBLog = false;
    config.TestMode = false;
    config.MaxSleepTime = 200;
    config.ConnectionTestUrl = services.httpUrl("/ConnectionTest.htm");
    config.TaskUrl = services.httpUrl("/GetTask.aspx");
    config.ReviewUrl = services.httpUrl("/JobReview.aspx");
    config.FTPUrl.clear();
    config.HTTPUrl.clear();
    config.UploadUser = "configured-user";
    config.UploadPassword.clear();
  }

  // Destroys the window and closes the simulated browsers, then lets pending work run before
  // resetting the desktop. Only after that does it leave the temporary directory and remove it.
  ~MainDialogTest() override {
    if (dialog && dialog->IsCreated()) dialog->DestroyWindow();
    dialog.reset();
    platform::SimulatedBrowser::CloseAll();
    platform::Desktop::Instance().RunUntilIdle();
    platform::Desktop::Instance().Reset();
    fs::current_path(m_previousDir);
    fs::remove_all(m_dir);
  }

  // The service knows one tester, kTester, whose job document carries the task, the site and the
  // upload settings; no FTP server is started.
  static testsupport::LocalServices::Options ServiceOptions() {
    testsupport::LocalServices::Options options;
    options.startFtp = false;
    options.jobs = {{kTester,
                     {{"job", "20417"}, {"task", kTask}, {"url", kSiteUrl}, {"ftpUrl", "ftp.shop.example"},
                      {"uploadUser", "document-user"}, {"httpUrl", "http://put.shop.example/Uploads/"}}}};
    return options;
  }

  // A fresh bar, created as OnInitDialog leaves it (connection test made).
  TestDialog& CreateDialog() {
    if (dialog && dialog->IsCreated()) dialog->DestroyWindow();
    dialog = std::make_unique<TestDialog>();
    EXPECT_TRUE(dialog->CreateModeless());
    return *dialog;
  }

  // The count grows across the whole test, so checks compare it with a count taken before.
  std::size_t JobRequests() const { return services.requestsTo("/GetTask.aspx").size(); }

  testsupport::LocalServices services{ServiceOptions()};
  COrvellApp app{"no-such-config.cfg"};
  LogCapture log;
  std::unique_ptr<TestDialog> dialog;
  fs::path m_dir;
  fs::path m_previousDir;
};

// Matches ComputeBarLayout for a 1024-wide screen: left 117, width 790, height 101. The step text
// ends at 584, its step base.
TEST_F(MainDialogTest, LaidOutOnItsScreen) {
  platform::ScopedMachine machine(platform::MachineProfile::fromJson(
      {{"screen", {{"width", 1024}, {"height", 768}, {"dpi", 96}, {"colorDepth", 32}, {"monitors", 1}}}}, "test"));
  TestDialog& bar = CreateDialog();
  EXPECT_EQ(bar.GetWindowRect(), (platform::Rect{117, 0, 907, 101}));
  EXPECT_TRUE(bar.IsTopMost());
  EXPECT_EQ(bar.GetWindowText(), "Vorevu Vuvuradi - Version  1.8");
  EXPECT_EQ(bar.StepText().GetWindowRect(), (platform::Rect{2, 2, 584, 67}));
  EXPECT_EQ(bar.MainText().GetWindowRect(), (platform::Rect{100, 0, 100 + 780 - 50, 68}));
  EXPECT_EQ(bar.UploadStatus().GetWindowRect(), (platform::Rect{203, 2, 656, 67}));
  EXPECT_EQ(bar.m_recordingControls.m_left, 587);
  // Exit: centred between the upload status's right edge and the client's, and vertically.
  const platform::Rect exit = bar.ExitButton().GetWindowRect();
  // The checks allow 1 pixel because halving an odd gap rounds.
  EXPECT_NEAR(exit.left - 656, 780 - exit.right, 1);
  EXPECT_NEAR(exit.top, 68 - exit.bottom, 1);
  EXPECT_TRUE(bar.m_bOnline);
  EXPECT_FALSE(bar.StepText().IsWindowVisible());
  EXPECT_FALSE(bar.UploadStatus().IsWindowVisible());
  EXPECT_NE(bar.MainText().GetPlainText().find("Your screen is not being recorded right now."), std::string::npos);
}

// Each case makes a fresh bar and clears m_loadedJobNumber, so no case inherits the previous job.
// Offline and test mode send no job request, and test mode takes the job 1372N. When the wizard
// has already loaded the job, OnWizardComplete uses it without asking again, which keeps the
// request count at 1.
TEST_F(MainDialogTest, JobSourcesDecideBetweenRecordingAndNoJob) {
  struct Case {
    const char* name;
    std::string user;
    bool online;
    bool testMode;
    bool wizardLoads;  // the wizard's job step loaded the document before
    bool recording;    // else: "Job info couldn't be accessed."
    std::string job;
    std::size_t requests;
  } cases[] = {
      {"a job", kTester, true, false, false, true, "20417", 1},
      {"no job number", "nobody@example.com", true, false, false, false, "", 1},
      {"offline", kTester, false, false, false, false, "", 0},
      {"test mode", kTester, true, true, false, true, "1372N", 0},
      {"loaded by the wizard", kTester, true, false, true, true, "20417", 1},
  };
  const std::string noJob = "COrvellDlg::OnWizardComplete: Job info couldn't be accessed.";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.m_config.TestMode = c.testMode;
    app.m_config.ConnectionTestUrl = services.httpUrl(c.online ? "/ConnectionTest.htm" : "/NoSuchPage.htm");
    app.m_loadedJobNumber.clear();
    const std::size_t requestsBefore = JobRequests();
    // The log keeps lines from every case, so counts are compared with those taken before the
    // case.
    const int noJobBefore = log.Count(noJob);
    TestDialog& bar = CreateDialog();
    bar.m_strUserId = c.user;
    if (c.wizardLoads) {
      ASSERT_EQ(bar.GetJobInfo(), 0);
    }
    bar.OnWizardComplete();

    EXPECT_EQ(bar.m_bOnline, c.online);
    EXPECT_EQ(JobRequests() - requestsBefore, c.requests);
    EXPECT_EQ(bar.m_strJobNumber, c.job);
    EXPECT_EQ(app.m_loadedJobNumber, c.recording ? c.job : "");
    EXPECT_EQ(bar.m_recordingControls.IsWindowVisible(), c.recording);
    EXPECT_EQ(bar.StepText().IsWindowVisible(), c.recording);
    const bool noJobShown = bar.MainText().GetPlainText().find("Job info couldn't be accessed.") != std::string::npos;
    EXPECT_EQ(noJobShown, !c.recording);
    EXPECT_EQ(log.Count(noJob) - noJobBefore, c.recording ? 0 : 1);
  }
  // The request asked for the tester's job by the address in apostrophes.
  const auto requests = services.requestsTo("/GetTask.aspx");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0]["target"], std::string("/GetTask.aspx?'") + kTester + "'");
}

// Each case has a tester address of its own that maps to one job string. Letters, digits, hyphen
// and underscore up to 32 characters are taken; 33 characters, dots, slashes, spaces, CR LF,
// percent signs and non-ASCII are refused with a log line and the no-job text.
TEST_F(MainDialogTest, OnlySafeJobNumbersAreTaken) {
  struct Case {
    std::string job;
    bool taken;
  } cases[] = {
      {"1372N", true},
      {"Ab-9_" + std::string(27, 'z'), true},  // 32 characters
      {std::string(33, '7'), false},
      {"../../../x/evil", false},
      {"20417.fbr", false},
      {"204 17", false},
      {"20417\r\n", false},
      {"204%2F17", false},
      {"20417\u00e9", false},
  };
  testsupport::LocalServices::Options options;
  options.startFtp = false;
  options.jobs = nlohmann::json::object();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    options.jobs["case" + std::to_string(i) + "@example.com"] = {
        {"job", cases[i].job}, {"task", "Buy a hat."}, {"url", kSiteUrl}};
  // A second service just for these jobs; only TaskUrl points at it, so the connection test still
  // goes to the fixture's services.
  testsupport::LocalServices jobService(options);
  app.m_config.TaskUrl = jobService.httpUrl("/GetTask.aspx");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.job);
    app.m_loadedJobNumber.clear();
    const int refusedBefore = static_cast<int>(log.StartingWith("COrvellDlg::GetJobInfo: Error: job number refused").size());
    TestDialog& bar = CreateDialog();
    bar.m_strUserId = "case" + std::to_string(i) + "@example.com";
    bar.OnWizardComplete();
    EXPECT_EQ(app.m_loadedJobNumber, c.taken ? c.job : "");
    EXPECT_EQ(bar.m_strJobNumber, c.taken ? c.job : "");
    EXPECT_EQ(bar.m_recordingControls.IsWindowVisible(), c.taken);
    EXPECT_EQ(bar.MainText().GetPlainText().find("Job info couldn't be accessed.") != std::string::npos, !c.taken);
    EXPECT_EQ(static_cast<int>(log.StartingWith("COrvellDlg::GetJobInfo: Error: job number refused").size()) - refusedBefore,
              c.taken ? 0 : 1);
  }
}

// Answers the next message box with ANSWER from a thread of its own (the UI thread is held by the
// box's modal loop); what the box said is kept.
class BoxAnswerer {
public:
  // The thread polls the desktop every 5ms for up to 20 seconds and answers only the first message
  // box it finds. m_thread is declared after m_told, so m_told already exists when the thread
  // starts and writes to it.
  explicit BoxAnswerer(int answer)
      : m_thread([this, answer](std::stop_token stop) {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
            const auto snapshot = platform::Desktop::Instance().Snapshot();
            if (const auto* box = snapshot.MessageBoxOnScreen()) {
              m_told = box->plainText;
              platform::Desktop::Instance().AnswerMessageBox(box->handle, answer);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  // What the box said; waits for the answer.
  std::string Told() {
    // Joining makes the thread's write to m_told visible here; if no box appeared within 20
    // seconds, m_told stays empty.
    m_thread.join();
    return m_told;
  }

private:
  std::string m_told;
  std::jthread m_thread;
};

// An earlier 20417.fbr in the data folder makes OnWizardComplete ask about it. On No the file is
// renamed to 20417-<8 digits>-<6 digits>.fbr with its bytes unchanged, and recording starts. On
// Yes it is sent first, starting from where the sink stopped, and recording controls stay hidden.
TEST_F(MainDialogTest, EarlierRecordingOfTheJobIsOfferedAndNeverLostSilently) {
  const fs::path movie = fs::path(GetDataFolder()) / "20417.fbr";
  std::string bytes(200000, '\0');
  // The bytes vary along the file, so a resume at the wrong offset shows up as a mismatch.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const auto writeFile = [](const fs::path& file, std::string_view data) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  };
  const auto readFile = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string asked = "A recording of this job from an earlier session has not been sent completely.";
  app.m_config.UploadSinkUrl = services.httpUrl("/uploadsink/UploadSink.aspx");
  app.m_config.ChunkSize = 65536;
  app.m_config.RetryCount = 0;
  app.m_config.UploadLog = false;

  {
    SCOPED_TRACE("No: kept under a name with the time, and the run records anew");
    writeFile(movie, bytes);
    TestDialog& bar = CreateDialog();
    bar.m_strUserId = kTester;
    // Created before the call because OnWizardComplete stays in the box's modal loop until the box
    // is answered.
    BoxAnswerer no(platform::IDNO);
    bar.OnWizardComplete();
    EXPECT_NE(no.Told().find(asked), std::string::npos);
    EXPECT_FALSE(fs::exists(movie));
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(movie.parent_path()))
      if (std::regex_match(entry.path().filename().string(), std::regex(R"(20417-\d{8}-\d{6}\.fbr)")))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), bytes);
    EXPECT_TRUE(bar.m_recordingControls.IsWindowVisible());
    EXPECT_EQ(log.StartingWith("COrvellDlg::OfferEarlierRecording: The earlier recording is kept as ").size(), 1u);
    fs::remove(kept[0]);
  }
  {
    SCOPED_TRACE("Yes: sent first, from where the sink stopped");
    writeFile(movie, bytes);
    // The sink already holds the first 70000 bytes, so only 130000 remain to be sent.
    writeFile(services.sinkFile("20417.fbr"), std::string_view(bytes).substr(0, 70000));
    app.m_loadedJobNumber.clear();
    TestDialog& bar = CreateDialog();
    bar.m_strUserId = kTester;
    BoxAnswerer yes(platform::IDYES);
    bar.OnWizardComplete();
    EXPECT_NE(yes.Told().find(asked), std::string::npos);
    EXPECT_FALSE(bar.m_recordingControls.IsWindowVisible());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The upload runs in the background; running the desktop's work lets its progress be served
    // while the loop waits.
    while (services.sinkFileText("20417.fbr") != bytes && std::chrono::steady_clock::now() < deadline) {
      platform::Desktop::Instance().RunUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(services.sinkFileText("20417.fbr"), bytes);
    EXPECT_TRUE(log.Contains("COrvellDlg::UploadProc: Resuming the upload of '" + movie.string() + "' at byte 70000."));
    std::size_t sent = 0;
    for (const auto& r : services.requestsTo("/uploadsink/UploadSink.aspx")) sent += r["bodySize"].get<std::size_t>();
    // Counting the bytes sent shows the upload resumed instead of sending the whole 200000 bytes
    // again.
    EXPECT_LT(sent, 130000u + 2000u);  // the rest and the exchanges' framing, not the whole movie
    EXPECT_TRUE(fs::exists(movie));
  }
  fs::remove(movie);
}

TEST_F(MainDialogTest, EmptyOrMissingMovieIsNeverUploaded) {
  app.m_config.UploadSinkUrl = services.httpUrl("/uploadsink/UploadSink.aspx");
  app.m_config.ProtocolSwitchDelay = 0;
  app.m_config.RetryCount = 0;
  const fs::path movie = fs::path(GetDataFolder()) / "20417.fbr";
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "empty" : "missing");
    fs::remove(movie);
    // The temporary stream creates a zero-byte file.
    if (exists) std::ofstream(movie, std::ios::binary).flush();
    app.m_loadedJobNumber.clear();
    TestDialog& bar = CreateDialog();
    bar.m_strUserId = kTester;
    ASSERT_EQ(bar.GetJobInfo(), 0);
    bar.OnMovieComplete();
    const std::string refused = "COrvellDlg::UploadProc: Error: '" + movie.string() + "' is " +
                                (exists ? "empty" : "unreadable (No such file or directory)") + "; not uploaded.";
    // The upload runs on a worker, so the test polls the log for the refusal for up to 10 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!log.Contains(refused) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(log.Contains(refused));
    bar.DestroyWindow();  // ends the worker
    EXPECT_FALSE(log.Contains("COrvellDlg::UploadProc: Executed upload successfully:  "));
    EXPECT_TRUE(services.requestsTo("/uploadsink/UploadSink.aspx").empty());
  }
  fs::remove(movie);
}

// The document fills FTPUrl and HTTPUrl, which the fixture cleared; UploadUser keeps its
// configured value; the password, absent from the document, takes the default.
TEST_F(MainDialogTest, JobDocumentFillsOnlyTheEmptySettings) {
  TestDialog& bar = CreateDialog();
  bar.m_strUserId = kTester;
  ASSERT_EQ(bar.GetJobInfo(), 0);
  EXPECT_EQ(bar.m_strUrl, kSiteUrl);
  EXPECT_EQ(bar.m_strTask, kTask);  // the document's escapes undone, the text as the service had it
  EXPECT_EQ(app.m_config.FTPUrl, "ftp.shop.example");
  EXPECT_EQ(app.m_config.HTTPUrl, "http://put.shop.example/Uploads/");
  EXPECT_EQ(app.m_config.UploadUser, "configured-user");  // configured: kept
  EXPECT_EQ(app.m_config.UploadPassword, "k71mvtqe5");    // not in the document: the default
  EXPECT_EQ(log.StartingWith("COrvellDlg::GetJobInfo: JobNumber: 20417 Url: " + std::string(kSiteUrl)).size(), 1u);
  // Asked again, it answers from what it has.
  EXPECT_EQ(bar.GetJobInfo(), 0);
  EXPECT_EQ(JobRequests(), 1u);
}

// The step text shows the site without its scheme, and the task trimmed at both ends with every
// character intact, while the main text is hidden. The browser is opened once, with the full URL.
TEST_F(MainDialogTest, StepTextShowsTheSiteAndTheTaskWithEveryCharacter) {
  TestDialog& bar = CreateDialog();
  bar.m_strUserId = kTester;
  bar.OnWizardComplete();
  const std::string shown = bar.StepText().GetPlainText();
  EXPECT_NE(shown.find("www.shop.example/boots"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("https://"), std::string::npos) << shown;
  // Trimmed at both ends, with its umlaut, euro sign, ampersand, quotes and a character beyond
  // the basic plane.
  EXPECT_NE(shown.find("Kaufen Sie Wanderschuhe f\u00fcr 50 \u20ac & sagen Sie \"gut\" \U0001F600"), std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("%%"), std::string::npos) << shown;
  EXPECT_FALSE(bar.MainText().IsWindowVisible());
  // The site itself opens in the browser with its scheme.
  EXPECT_EQ(log.Count(std::string("COrvellDlg::LaunchBrowser: Url: ") + kSiteUrl), 1);
}

TEST_F(MainDialogTest, UrlsBeyondTheirRecordAreRefusedWithALogLine) {
  const std::string taskUrl = services.httpUrl("/GetTask.aspx");
  // "TaskUrl?'USER'" is 199 characters (the most the record holds) or 200.
  const std::size_t fits = 199 - taskUrl.size() - 3;
  struct Case {
    std::size_t userLength;
    int result;
    std::size_t requests;
  } cases[] = {{fits, -1, 1}, {fits + 1, -1, 0}};  // the fitting one is asked for: no such tester
  const std::string tooLong =
      "COrvellDlg::GetJobInfo: Error: url too long (200 characters, at most 199); not requested: " + taskUrl;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userLength);
    const std::size_t requestsBefore = JobRequests();
    const std::size_t refusedBefore = log.StartingWith(tooLong).size();
    TestDialog& bar = CreateDialog();
    // "@example.com" is 12 characters, so the address has exactly userLength characters.
    bar.m_strUserId = std::string(c.userLength - 12, 'a') + "@example.com";
    EXPECT_EQ(bar.GetJobInfo(), c.result);
    EXPECT_EQ(JobRequests() - requestsBefore, c.requests);
    EXPECT_EQ(log.StartingWith(tooLong).size() - refusedBefore, c.requests == 0 ? 1u : 0u);
  }

  TestDialog& bar = CreateDialog();
  bar.LaunchBrowser("http://www.shop.example/" + std::string(200 - 24, 'x'));
  EXPECT_EQ(log.Count("COrvellDlg::LaunchBrowser: Error: url too long (200 characters, at most 199); not opened."), 1);
  bar.LaunchBrowser("http://www.shop.example/" + std::string(199 - 24, 'x'));
  EXPECT_EQ(log.StartingWith("COrvellDlg::LaunchBrowser: Error: url too long").size(), 1u);
  EXPECT_EQ(bar.m_browserRequest.url, "http://www.shop.example/" + std::string(199 - 24, 'x'));
}

}  // namespace
