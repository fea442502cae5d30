/*
 * The main bar window, centred at the top of the screen and kept on top of other windows.
 * OnInitDialog lays out the bar, tests the connection, creates the recording panel and posts
 * WM_START_WIZARD. OnStartWizard runs the wizard modally until it succeeds, quits or is given up.
 * OnWizardComplete loads the job or makes one up, can offer an earlier recording, then shows the
 * step text and opens the job's address. OnMovieComplete closes that browser and opens the review
 * page, then uploads or shows the offline text. Browser launches run on worker threads that only
 * write m_hBrowserWnd.
 */
#include "ui/COrvellDlg.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <system_error>

#include "app/core/COrvellAppBase.h"
#include "app/core/ProgramVersion.h"
#include "logging/DataFolder.h"
#include "logging/Log.h"
#include "net/HTTPRequestController.h"
#include "platform/base/Text.h"
#include "platform/framework/Button.h"
#include "platform/framework/Desktop.h"
#include "platform/framework/ProgressBar.h"
#include "platform/framework/RichEdit.h"
#include "platform/framework/StaticText.h"
#include "platform/framework/TopLevelWindows.h"
#include "platform/system/Sleep.h"
#include "platform/system/SystemMetrics.h"
#include "ui/CBLWizardDlg.h"
#include "ui/CBrowserStuff.h"
#include "ui/CIntroHtmlDialog.h"
#include "ui/JobDocument.h"
#include "ui/StatusText.h"
#include "ui/messages/WindowMessages.h"
#include "ui/upload/UploadState.h"
#include "ui/widgets/DialogUnits.h"

using platform::Printf;

// Set at the end of OnInitDialog. OnDestroy and the destructor reset it only while it still points
// to this dialog, so a newer dialog's registration survives.
std::atomic<COrvellDlg*> g_pMainDlg{nullptr};

namespace {

using platform::ControlKind;
using platform::ControlTemplate;

const char kNotRecording[] = "\\line Your screen is not being recorded right now.";
const char kJobInfoUnavailable[] = "Job info couldn't be accessed.";
const char kAccountTask[] =
    "On the YourAccount page of Brindle, read the task description and URL for the job you've accepted. Then open a "
    "browser window with the URL for the website you will be testing.";
// The job URL of a run without the service's job: the service's home page.
const std::string kServiceHomePage = std::string(kServiceWebHost) + "/";

// Sizes in dialog units are only a starting point; LayOutBar moves every control in pixels once
// the dialog exists.
platform::DialogTemplate MainTemplate() {
  platform::DialogTemplate t;
  t.id = 102;
  t.caption = "Vorevu Vuvuradi - Version ";
  t.rect = DialogUnitsToPixels(0, 0, 594, 42);
  t.controls = {
      ControlTemplate{ControlKind::Progress, COrvellDlg::IDC_PROGRESS, "", DialogUnitsToPixels(3, 1, 128, 14), false},
      ControlTemplate{ControlKind::Static, COrvellDlg::IDC_UPLOAD_TEXT, "upload txt", DialogUnitsToPixels(9, 24, 87, 8), false},
      ControlTemplate{ControlKind::Static, COrvellDlg::IDC_PERCENT, "percent", DialogUnitsToPixels(99, 24, 36, 8), false},
      ControlTemplate{ControlKind::Button, COrvellDlg::IDC_BUTTONEXIT, "Exit", DialogUnitsToPixels(540, 14, 50, 14), false},
      ControlTemplate{ControlKind::RichEdit, COrvellDlg::IDC_STEP_TEXT, "", DialogUnitsToPixels(1, 1, 388, 40), true},
      ControlTemplate{ControlKind::RichEdit, COrvellDlg::IDC_MAIN_TEXT, "", DialogUnitsToPixels(66, 0, 480, 42), true},
      ControlTemplate{ControlKind::RichEdit, COrvellDlg::IDC_UPLOAD_STATUS, "", DialogUnitsToPixels(135, 1, 302, 40), true},
  };
  return t;
}

// "1,8,0,206" → "1.8".
std::string ShortVersion() {
  const std::string version = kProgramVersion;
  const auto first = version.find(',');
  // When there is no comma, searching from npos again yields npos. "1,8" gives "1.8", and "2"
  // gives "2.".
  const auto second = version.find(',', first == std::string::npos ? first : first + 1);
  const std::string major = version.substr(0, first);
  const std::string minor =
      first == std::string::npos ? std::string() : version.substr(first + 1, second == std::string::npos ? second : second - first - 1);
  return major + "." + minor;
}

}  // namespace

COrvellDlg::BarLayout COrvellDlg::ComputeBarLayout(int screenWidth) {
  using namespace platform;
  BarLayout layout;
  // The bar is 720 pixels wide on screens up to 800 wide and 790 pixels otherwise. It is centred:
  // a 1024-wide screen puts it at left 117.
  const int width = screenWidth <= 800 ? 720 : 790;
  const int frameX = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXDLGFRAME);
  const int frameY = GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYDLGFRAME);
  // The client area is always 68 pixels high; the small caption and both frame edges are added on
  // top of that.
  const int height = GetSystemMetrics(SM_CYSMCAPTION) + 2 * frameY + 68;
  const int left = (screenWidth - width) / 2;
  layout.window = Rect{left, 0, left + width, height};
  layout.clientWidth = width - 2 * frameX;
  layout.clientHeight = height - GetSystemMetrics(SM_CYSMCAPTION) - 2 * frameY;
  // The recording panel starts 3 pixels right of this width, at 587 or 517.
  layout.stepWidthBase = screenWidth > 800 ? 584 : 514;
  return layout;
}

// Only maps messages here; no control exists until OnInitDialog.
COrvellDlg::COrvellDlg(platform::Window* parent) : platform::Dialog(MainTemplate(), parent) {
  Log(LOG_INFO, "COrvellDlg::COrvellDlg");
  m_hIcon = IDR_MAINFRAME;
  m_bWizardComplete = false;
  m_bMovieComplete = false;
  m_bOnline = false;
  m_pStatusFont.reset();
  m_hBrowserWnd = platform::kNoWindow;
  UploadState::Instance().Reset();

  MapMessage(WM_START_WIZARD, [this](platform::WPARAM, platform::LPARAM) { OnStartWizard(); return platform::LRESULT{0}; });
  MapMessage(WM_WIZARD_COMPLETE, [this](platform::WPARAM, platform::LPARAM) { OnWizardComplete(); return platform::LRESULT{0}; });
  MapMessage(WM_UPDATE_STATUS, [this](platform::WPARAM, platform::LPARAM) { OnUpdateStatus(); return platform::LRESULT{0}; });
  MapMessage(WM_MOVIE_COMPLETE, [this](platform::WPARAM, platform::LPARAM) { OnMovieComplete(); return platform::LRESULT{0}; });
  MapMessage(WM_UPLOAD_START, [this](platform::WPARAM, platform::LPARAM) { OnUploadStart(); return platform::LRESULT{0}; });
  MapMessage(WM_UPLOAD_COMPLETE, [this](platform::WPARAM, platform::LPARAM) { OnUploadComplete(); return platform::LRESULT{0}; });
  MapMessage(WM_UPLOAD_ERROR, [this](platform::WPARAM, platform::LPARAM) { OnUploadError(); return platform::LRESULT{0}; });
  MapMessage(WM_UPLOAD_LOG_COMPLETE, [this](platform::WPARAM, platform::LPARAM) { OnUploadLogComplete(); return platform::LRESULT{0}; });
  MapMessage(WM_UPLOAD_LOG_ERROR, [this](platform::WPARAM, platform::LPARAM) { OnUploadLogError(); return platform::LRESULT{0}; });
  MapCommand(IDC_BUTTONEXIT, [this] { OnBnClickedButtonexit(); });
}

COrvellDlg::~COrvellDlg() {
  // Clears the upload state's progress target before the bar goes away.
  UploadState::Instance().SetProgressTarget({});
  // The browser workers capture this dialog and write m_hBrowserWnd, so they must be joined before
  // the members are destroyed.
  m_browserWorkers.JoinAll();
  COrvellDlg* self = this;
  g_pMainDlg.compare_exchange_strong(self, nullptr);
}

platform::RichEdit& COrvellDlg::StepText() const { return *Control<platform::RichEdit>(IDC_STEP_TEXT); }
platform::RichEdit& COrvellDlg::MainText() const { return *Control<platform::RichEdit>(IDC_MAIN_TEXT); }
platform::RichEdit& COrvellDlg::UploadStatus() const { return *Control<platform::RichEdit>(IDC_UPLOAD_STATUS); }
platform::ProgressBar& COrvellDlg::Progress() const { return *Control<platform::ProgressBar>(IDC_PROGRESS); }
platform::StaticText& COrvellDlg::UploadCaption() const { return *Control<platform::StaticText>(IDC_UPLOAD_TEXT); }
platform::StaticText& COrvellDlg::Percent() const { return *Control<platform::StaticText>(IDC_PERCENT); }
platform::Button& COrvellDlg::ExitButton() const { return *Control<platform::Button>(IDC_BUTTONEXIT); }

bool COrvellDlg::OnInitDialog() {
  Log(LOG_INFO, "COrvellDlg::OnInitDialog");
  platform::Dialog::OnInitDialog();
  // The components port keeps its objects on this thread; no apartment needs setting up here.
  CreateComponents();
  COrvellAppBase& app = GetOrvellApp();

  // Appends the short version to the caption, for example "... Version  1.8".
  SetWindowText(Printf("%s %s", GetWindowText().c_str(), ShortVersion().c_str()));

  UploadStatus().ShowWindow(platform::SW_HIDE);
  m_strMainText = ReadTextFile("MainText.rtf");
  m_strMainTextSmall = ReadTextFile("MainTextSmall.rtf");
  WarnOfMissingStatusTexts();
  ShowMainText(kNotRecording);
  m_strTask.clear();

  LayOutBar();

  m_strUserId = app.m_config.UserID;

  // The connection test decides whether this run is online.
  const std::string reply = FetchPage(app.m_config.ConnectionTestUrl);
  LogAs("COrvellDlg::OnInitDialog", "hrc.Execute returned:\n" + LogQuote(reply));
  // The run is online only when the reply contains "ConnectionIsOk". An empty or failed reply
  // makes it offline, and the task then becomes the account instruction.
  m_bOnline = reply.find("ConnectionIsOk") != std::string::npos;
  if (!m_bOnline) m_strTask = kAccountTask;

  const BarLayout layout = ComputeBarLayout(platform::GetSystemMetrics(platform::SM_CXSCREEN));
  m_recordingControls.m_pDorodizu = &m_dorodizu;
  m_recordingControls.m_pPlayer = &m_player;
  m_recordingControls.m_pJobNumber = &m_strJobNumber;
  m_recordingControls.m_left = layout.stepWidthBase + 3;
  m_recordingControls.m_minMovieTime = app.m_config.MinMovieTime;
  m_recordingControls.m_timeCheck = app.m_config.MovieTimeCheck;
  m_recordingControls.m_timeCheckInitial = app.m_config.MovieTimeCheck;
  // The panel is created with an empty rectangle and hidden below, until OnWizardComplete shows
  // it.
  m_recordingControls.Create("", platform::Rect{}, this, 0, false);

  UploadDiagLog();

  if (app.m_config.ShowIntroDialog) {
    m_pIntro = std::make_unique<CIntroHtmlDialog>(this);
    if (!m_pIntro->CreateModeless(this)) m_pIntro.reset();
  }

  Progress().SetRange(1, 100);
  Progress().SetStep(1);

  g_pMainDlg = this;
  // Posting, rather than calling, starts the wizard from the message loop after OnInitDialog has
  // returned and the bar is shown.
  PostMessage(WM_START_WIZARD);

  // The size depends on screen density: at 96 pixels per inch it is 7968 / 96 = 83, and at 120 it
  // is 66. The max guards against a zero reading.
  m_pStatusFont = std::make_unique<Font>(Font{"Verdana", 7968 / std::max(1, platform::GetScreenPixelsPerInchX())});

  StepText().ShowWindow(platform::SW_HIDE);
  m_recordingControls.ShowWindow(platform::SW_HIDE);
  return true;
}

void COrvellDlg::WarnOfMissingStatusTexts() {
  // The status texts are read by their bare names from the current folder; a run started elsewhere
  // shows an empty bar. Say which files are missing, once, at the start.
  const std::vector<std::string> missing = MissingStatusTextFiles();
  if (missing.empty()) return;
  std::string names;
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  std::error_code error;
  // When the current folder cannot be read, the warning names "." instead.
  const std::string folder = std::filesystem::current_path(error).string();
  Log(LOG_WARNING, "COrvellDlg::OnInitDialog: Status text files missing in " + (error ? std::string(".") : folder) +
                       ": " + names + " (their texts stay empty)");
}

void COrvellDlg::CreateComponents() {
  m_dorodizu.CreateDispatch(CLSID_FBDorodizu);
  m_player.CreateDispatch(CLSID_FBPlayer);
  // Without EnableFBLog, the recorder and player run with their logs off.
  if (!GetOrvellApp().m_config.EnableFBLog) return;
  // The recorder's own log is a diagnostic aid: when it cannot be had, the run goes on without it.
  try {
    auto log = std::make_unique<CFBLog>();
    // A component that fails to create is dropped before any event is connected.
    if (!log->Create()) {
      LogAs("COrvellDlg::OnInitDialog", "Caught: the recorder log component could not be created.");
      return;
    }
    m_fbLogEvents.Connect(*log);
    log->EnableLog(1);
    m_dorodizu.SetLogEnabled(true);
    m_player.SetLogEnabled(true);
    // m_pFBLog is set only after every step succeeded, so OnDestroy disconnects only a log that
    // was fully set up.
    m_pFBLog = std::move(log);
  } catch (const platform::DispatchException& e) {
    LogAs("COrvellDlg::OnInitDialog", std::string("Caught: ") + e.what());
    // After a failure partway through, any events already connected are undone.
    m_fbLogEvents.Disconnect();
  }
}

void COrvellDlg::LayOutBar() {
  const BarLayout layout = ComputeBarLayout(platform::GetSystemMetrics(platform::SM_CXSCREEN));
  MoveWindow(layout.window);
  SetTopMost(true);

  const int u = layout.stepWidthBase;
  // All positions from here on are pixels within the client area.
  MainText().MoveWindow(100, 0, layout.clientWidth - 50, layout.clientHeight);
  UploadStatus().MoveWindow(203, 2, 453, 65);
  StepText().MoveWindow(2, 2, u - 2, 65);
  Progress().MoveWindow(5, 2, 192, 23);
  UploadCaption().MoveWindow(14, 39, 131, 13);
  Percent().MoveWindow(149, 39, 54, 13);
  // The Exit button is placed last, because its position depends on where the upload status
  // control ended up.
  PlaceExitButton();
}

void COrvellDlg::PlaceExitButton() {
  const BarLayout layout = ComputeBarLayout(platform::GetSystemMetrics(platform::SM_CXSCREEN));
  const platform::Rect own = ExitButton().GetWindowRect();
  const int statusRight = UploadStatus().GetWindowRect().right;
  // The button is centred in the gap between the upload status and the client's right edge. With
  // statusRight 656, a client width of 784 and a 50-wide button: 656 + (784 - 656 - 50) / 2 = 695.
  const int x = statusRight + (layout.clientWidth - statusRight - own.Width()) / 2;
  const int y = (layout.clientHeight - own.Height()) / 2;
  ExitButton().MoveWindow(x, y, own.Width(), own.Height());
}

void COrvellDlg::ShowRtf(const std::string& text, platform::RichEdit& control) { control.SetRtf(text); }

// Every "MainText" in the template read from MainText.rtf becomes LINE. LINE is inserted as RTF,
// so "\line" starts a new line.
void COrvellDlg::ShowMainText(const std::string& line) { ShowRtf(ReplaceAll(m_strMainText, "MainText", line), MainText()); }

void COrvellDlg::ShowMainTextSmall(const std::string& line) {
  ShowRtf(ReplaceAll(m_strMainTextSmall, "MainText", line), MainText());
}

std::string COrvellDlg::FetchPage(const std::string& url) {
  // Each request initialises libcurl globally and cleans it up again. The inner scope destroys hrc
  // before the global cleanup runs. The call blocks the UI thread until the reply arrives.
  curl_global_init(CURL_GLOBAL_ALL);
  std::string reply;
  {
    HTTPRequestController hrc;
    hrc.m_curl = curl_easy_init();
    hrc.SetURL(url);
    reply = hrc.Execute();
    curl_easy_cleanup(hrc.m_curl);
  }
  curl_global_cleanup();
  return reply;
}

void COrvellDlg::OnStartWizard() {
  Log(LOG_INFO, "COrvellDlg::OnStartWizard");
  // Each run builds a new wizard, and only the first run is marked as the first. IDOK stores the
  // user and posts WM_WIZARD_COMPLETE. kQuit, IDCANCEL, a "no" answer, a quit already under way,
  // or a fifth cancel answered "yes" all post WM_QUIT.
  constexpr int kMaxWizardRuns = 5;
  platform::INT_PTR result = 0;
  for (int run = 1;; ++run) {
    CBLWizardDlg wizDlg(*this, run == 1);
    result = wizDlg.DoModal();
    LogAs("COrvellDlg::OnStartWizard", Printf("wizDlg.DoModal result: %i", static_cast<int>(result)));
    if (result == platform::IDOK) {
      m_strUserId = wizDlg.m_strUsername;
      break;
    }
    // A run ended by the program's own end (a quit already under way) asks nothing.
    if (result != CBLWizardDlg::kCancelled || platform::Desktop::Instance().QuitRequested()) break;
    if (!GetOrvellApp().Ask("Would you like to check your microphone again?")) break;
    // The fifth cancelled run ends the program even after a "yes".
    if (run == kMaxWizardRuns) {
      PostMessage(platform::WM_QUIT);
      return;
    }
  }
  PostMessage(result == platform::IDOK ? WM_WIZARD_COMPLETE : platform::WM_QUIT);
}

void COrvellDlg::OnWizardComplete() {
  Log(LOG_INFO, "COrvellDlg::OnWizardComplete");
  m_bWizardComplete = true;
  COrvellAppBase& app = GetOrvellApp();

  if (app.m_noServiceJob) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The made-up job number is b as three digits then a as four: b 42 and a 7 give "0420007". The
    // generator is seeded from the clock.
    const int a = std::rand() % 10000;
    const int b = std::rand() % 1000;
    m_strJobNumber = Printf("%03i%04i", b, a);
    app.m_loadedJobNumber = m_strJobNumber;
    m_strUrl = kServiceHomePage;
    m_strTask = kAccountTask;
    if (app.m_config.UploadPassword.empty()) app.m_config.UploadPassword = "47Kq9w5!81z";
  } else if (!m_bOnline || GetJobInfo() == -1) {
    LogAs("COrvellDlg::OnWizardComplete", kJobInfoUnavailable);
    ShowMainText(std::string("\\line ") + kJobInfoUnavailable);
    Invalidate();
    return;
  }

  // Only service jobs can have an earlier recording to resume. True means that method has taken
  // over the run.
  if (!app.m_noServiceJob && OfferEarlierRecording()) return;

  std::string step = ReadTextFile("Step1.rtf");
  // Only the first %%url%% and the first %%task%% in Step1.rtf are filled in.
  ReplaceFirstInRtf(step, "%%url%%", StripUrlForDisplay(m_strUrl));
  ReplaceFirstInRtf(step, "%%task%%", TrimWhiteSpace(m_strTask));
  ShowRtf(step, StepText());

  MainText().ShowWindow(platform::SW_HIDE);
  StepText().ShowWindow(platform::SW_SHOW);
  m_recordingControls.ShowWindow(platform::SW_SHOW);

  // The browser is opened on a worker thread, after the step text and the panel are already
  // showing.
  LaunchBrowser(m_strUrl);
}

bool COrvellDlg::OfferEarlierRecording() {
  const char* const self = "COrvellDlg::OfferEarlierRecording";
  namespace fs = std::filesystem;
  // An earlier recording is the file <data folder>/<job>.fbr.
  const fs::path movie = fs::path(GetDataFolder()) / (m_strJobNumber + ".fbr");
  std::error_code ec;
  if (!fs::is_regular_file(movie, ec)) return false;
  const auto size = fs::file_size(movie, ec);
  LogAs(self, Printf("An earlier recording of this job is on disk: %s (%llu bytes)", movie.string().c_str(),
                     static_cast<unsigned long long>(ec ? 0 : size)));
  if (GetOrvellApp().Ask("A recording of this job from an earlier session has not been sent completely.\n\n"
                         "Would you like to send it now?")) {
    LogAs(self, "The earlier recording is sent first.");
    m_bResumeUpload = true;
    // The resumed upload takes the same path as a finished recording.
    PostMessage(WM_MOVIE_COMPLETE);
    return true;
  }
  const std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  fs::path kept = movie.parent_path() / (m_strJobNumber + "-" + stamp + ".fbr");
  // A name that is already taken gets -2, -3 and so on appended. If exists fails, the loop ends
  // and rename reports the error.
  for (int n = 2; fs::exists(kept, ec); ++n)
    kept = movie.parent_path() / (m_strJobNumber + "-" + stamp + "-" + std::to_string(n) + ".fbr");
  fs::rename(movie, kept, ec);
  if (ec) {
    // Recording now would overwrite it: the run stops here rather than lose it.
    LogAs(self, "Error: the earlier recording cannot be set aside: " + ec.message());
    GetOrvellApp().MessageBoxExcl("An earlier recording of this job is in the way and cannot be set aside (" +
                                  ec.message() + ").");
    return true;
  }
  LogAs(self, "The earlier recording is kept as " + kept.string());
  return false;
}

// Returns 0 when a job is already loaded, without asking the service again. Returns -1 for an
// address that is too long, a refused job number or a missing one.
int COrvellDlg::GetJobInfo() {
  Log(LOG_INFO, "COrvellDlg::GetJobInfo");
  COrvellAppBase& app = GetOrvellApp();
  if (!app.m_loadedJobNumber.empty()) return 0;

  std::string document;
  if (app.m_config.TestMode) {
    document = TestModeJobDocument();
  } else {
    // The user id follows the '?' in single quotes, as it is.
    const std::string url = Printf("%s?'%s'", app.m_config.TaskUrl.c_str(), m_strUserId.c_str());
    if (url.size() >= kJobUrlBuffer) {
      // Cutting it to the buffer would ask for somebody else's job, or for nothing.
      LogAs("COrvellDlg::GetJobInfo", Printf("Error: url too long (%zu characters, at most %zu); not requested: %s",
                                             url.size(), kJobUrlBuffer - 1, url.c_str()));
      return -1;
    }
    LogAs("COrvellDlg::GetJobInfo", "Url: " + url);
    document = FetchPage(url);
    LogAs("COrvellDlg::GetJobInfo", "hrc.Execute returned: " + LogQuote(document));
  }

  m_strJobNumber = GetTagValue(document, "job");
  // An empty job number is not checked here; the next line turns it into -1.
  if (!m_strJobNumber.empty() && !IsAcceptableJobNumber(m_strJobNumber)) {
    // It would name files outside the data folder or break the addresses it goes into.
    LogAs("COrvellDlg::GetJobInfo",
          Printf("Error: job number refused (%zu bytes; 1 to 32 letters, digits, '-' or '_' expected): \"%s\"",
                 m_strJobNumber.size(), PrintableExcerpt(m_strJobNumber).c_str()));
    m_strJobNumber.clear();
  }
  if (m_strJobNumber.empty()) return -1;

  // The task text has its entities decoded; the other tags are used as returned.
  m_strTask = DecodeTaskEntities(GetTagValue(document, "tsk"));
  m_strUrl = GetTagValue(document, "url");
  const std::string ftpUrl = GetTagValue(document, "ftpUrl");
  std::string uploadUser = GetTagValue(document, "uploadUser");
  if (uploadUser.empty()) uploadUser = "uploader";
  std::string uploadPassword = GetTagValue(document, "uploadPassword");
  if (uploadPassword.empty()) uploadPassword = "k71mvtqe5";
  const std::string httpUrl = GetTagValue(document, "httpUrl");

  CAppConfig& config = app.m_config;
  // Configured values take precedence: the document only fills settings that are still empty.
  if (config.FTPUrl.empty()) config.FTPUrl = ftpUrl;
  if (config.UploadUser.empty()) config.UploadUser = uploadUser;
  if (config.UploadPassword.empty()) config.UploadPassword = uploadPassword;
  if (config.HTTPUrl.empty()) config.HTTPUrl = httpUrl;

  LogAs("COrvellDlg::GetJobInfo", Printf("JobNumber: %s Url: %s Task: %s ftpUrl: %s httpUrl: %s", m_strJobNumber.c_str(),
                                         m_strUrl.c_str(), m_strTask.c_str(), ftpUrl.c_str(), httpUrl.c_str()));
  // Recording the job number makes later calls return 0 at once.
  app.m_loadedJobNumber = m_strJobNumber;
  return 0;
}

void COrvellDlg::LaunchBrowser(const std::string& url) {
  Log(LOG_INFO, "COrvellDlg::LaunchBrowser");
  LogAs("COrvellDlg::LaunchBrowser", "Url: " + url);
  if (url.empty()) {
    LogAs("COrvellDlg::LaunchBrowser", "Error: url not specified.");
    return;
  }
  // Because the size is below the buffer, the copy and its terminating zero always fit in
  // m_browserRequest.url.
  if (url.size() >= kBrowserUrlBuffer) {
    // Cut to the buffer it would open a different address.
    LogAs("COrvellDlg::LaunchBrowser", Printf("Error: url too long (%zu characters, at most %zu); not opened.",
                                              url.size(), kBrowserUrlBuffer - 1));
    return;
  }
  // The browser window is placed over the work area, which leaves out the taskbar.
  const platform::ScreenRect area = platform::GetWorkArea();
  std::copy(url.begin(), url.end(), m_browserRequest.url);
  m_browserRequest.url[url.size()] = '\0';
  m_browserRequest.left = area.left;
  m_browserRequest.top = area.top;
  m_browserRequest.right = area.right;
  m_browserRequest.bottom = area.bottom;
  m_browserRequest.placeWindow = true;
  m_browserRequest.maxSleepTime = GetOrvellApp().m_config.MaxSleepTime;

  try {
    // The worker gets its own copy, because a later call overwrites m_browserRequest while an
    // earlier worker may still be running.
    const BrowserRequest request = m_browserRequest;
    m_browserWorkers.Start([this, request](std::stop_token stop) { LaunchBrowserProc(request, stop); });
  } catch (const std::system_error&) {
    GetOrvellApp().MessageBoxExcl("Unable to launch browser");
  }
}

// Runs on a worker thread and blocks it for up to maxSleepTime. When the step page and the review
// page both launch, whichever worker finishes last sets m_hBrowserWnd.
void COrvellDlg::LaunchBrowserProc(BrowserRequest request, std::stop_token stop) {
  LogAs("COrvellDlg::LaunchBrowserProc", Printf("Rect(ltrb): %i %i %i %i Url: %s", request.left, request.top,
                                                request.right, request.bottom, request.url));
  CBrowserStuff browser(request.url, request.placeWindow, request.left, request.top, request.right, request.bottom,
                        request.maxSleepTime, stop);
  m_hBrowserWnd = browser.m_hBrowserWnd;
}

// Only logs; it changes nothing on the bar.
void COrvellDlg::OnUpdateStatus() { Log(LOG_INFO, "COrvellDlg::OnUpdateStatus"); }

void COrvellDlg::OnMovieComplete() {
  Log(LOG_INFO, "COrvellDlg::OnMovieComplete");
  m_bMovieComplete = true;
  StepText().ShowWindow(platform::SW_HIDE);
  m_recordingControls.ShowWindow(platform::SW_HIDE);

  // exchange takes the handle and clears it in one step, so the close request goes to a browser
  // window once at most.
  if (const platform::WindowHandle browser = m_hBrowserWnd.exchange(platform::kNoWindow); browser != platform::kNoWindow)
    platform::RequestClose(browser);

  UploadStatus().ShowWindow(platform::SW_SHOW);
  Invalidate();

  const COrvellAppBase& app = GetOrvellApp();
  // TestMode shows the offline text and skips the review page and the upload.
  if (app.m_config.TestMode) {
    LogAs("COrvellDlg::OnMovieComplete", "Testmode");
    ShowRtf(ReadTextFile("UploadOffline.rtf"), UploadStatus());
    return;
  }

  // The review address is ReviewUrl?JobID=<job>. Every %%url%% in AskForReview.rtf shows it
  // without its scheme.
  const std::string reviewUrl = Printf("%s?JobID=%s", app.m_config.ReviewUrl.c_str(), m_strJobNumber.c_str());
  m_strUploadText = ReadTextFile("AskForReview.rtf");
  ReplaceAllInRtf(m_strUploadText, "%%url%%", StripUrlForDisplay(reviewUrl));
  ShowRtf(m_strUploadText, UploadStatus());
  LaunchBrowser(reviewUrl);

  if (m_bOnline) {
    LogAs("COrvellDlg::OnMovieComplete", "Online");
    Progress().ShowWindow(platform::SW_SHOW);
    UploadCaption().ShowWindow(platform::SW_SHOW);
    Percent().ShowWindow(platform::SW_SHOW);
    UploadCaption().SetWindowText(Printf("Uploading file: %s.fbr ", m_strJobNumber.c_str()));
    Upload();
  } else {
    LogAs("COrvellDlg::OnMovieComplete", "Offline");
    // Offline, the review text just shown is replaced by the offline text, although the review
    // page has already been opened.
    ShowRtf(ReadTextFile("UploadOffline.rtf"), UploadStatus());
  }
}

void COrvellDlg::OnBnClickedButtonexit() {
  Log(LOG_INFO, "COrvellDlg::OnBnClickedButtonexit");
  // Exit closes the bar with IDOK.
  EndDialog(platform::IDOK);
}

void COrvellDlg::OnDestroy() {
  Log(LOG_INFO, "COrvellDlg::OnDestroy");
  // Uploads are ended and the browser workers joined before the window goes, because both reach
  // into this dialog.
  EndUploads();
  m_browserWorkers.JoinAll();
  if (m_pIntro && m_pIntro->IsCreated()) m_pIntro->DestroyWindow();
  platform::Dialog::OnDestroy();
  m_pStatusFont.reset();
  // The log's events are disconnected before the component is released.
  if (GetOrvellApp().m_config.EnableFBLog && m_pFBLog) {
    m_fbLogEvents.Disconnect();
    m_pFBLog.reset();
  }
  COrvellDlg* self = this;
  g_pMainDlg.compare_exchange_strong(self, nullptr);
}
