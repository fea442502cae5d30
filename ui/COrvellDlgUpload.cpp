// The upload workflow of the main dialog: the movie, the job log and the diagnostic log, each sent
// on a worker of its own by the chunked HTTP upload or by FTP with resume, one switch between the
// two; the progress on the bar; the handlers of the workers' messages; the close confirmation
// and the last diagnostic upload at the dialog's end.

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "app/core/COrvellAppBase.h"
#include "logging/DataFolder.h"
#include "logging/Log.h"
#include "net/CHttpUploader.h"
#include "net/CHttpUploaderException.h"
#include "net/HTTPRequestController.h"
#include "platform/framework/Button.h"
#include "platform/framework/Desktop.h"
#include "platform/framework/MessageBoxWindow.h"
#include "platform/framework/ProgressBar.h"
#include "platform/framework/RichEdit.h"
#include "platform/framework/StaticText.h"
#include "platform/system/Random.h"
#include "platform/system/Sleep.h"
#include "platform/system/SystemMetrics.h"
#include "platform/system/TickCount.h"
#include "ui/COrvellDlg.h"
#include "ui/StatusText.h"
#include "ui/UploadJob.h"
#include "ui/upload/UploadState.h"
#include "ui/UploadingError.h"
#include "ui/messages/WindowMessages.h"

namespace {

using Worker = UploadState::Worker;
using namespace std::chrono_literals;

// Measures first, then formats. The first snprintf with no buffer returns the length; the string
// gets one extra byte for the terminator and is trimmed back afterwards. For example, "%u" with
// 20417 gives n = 5, a buffer of 6, and a result of size 5. A negative n (format error) yields an
// empty string.
template <class... Args>
std::string Printf(const char* format, Args... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string text(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, args...);
  text.resize(static_cast<std::size_t>(std::max(n, 0)));
  return text;
}

// Every worker log line is tagged with its caller's name, such as "COrvellDlg::UploadProc:
// Beginning Upload:  ", at LOG_INFO.
void LogAs(const char* prefix, const std::string& text) { Log(LOG_INFO, std::string(prefix) + ": " + text); }

// The same text is written to the log and shown in the Yes/No confirmation of OnClose.
const char kStillUploading[] =
    "Your recording is still uploading.\n\nClosing the Vorevu Vuvuradi now will stop the upload and you will not get "
    "credit for this test.\n\nAre you sure you want to close the Vorevu Vuvuradi now?";

// How long the dialog's end waits for the workers it asked to stop.
constexpr platform::Clock::Duration kStopLimit = 10s;

// Thrown from a worker's own progress reports when the program ends, to leave the transfer. Only
// thrown where no libcurl frame is on the stack.
struct UploadStopped {};

// Workers reach the UI thread only through the window handle captured in the job, with both
// message parameters zero; the dialog's handlers do the work on that thread.
void Post(const UploadJob& job, platform::UINT message) { platform::Desktop::Instance().Post(job.dialog, message, 0, 0); }

// The pause between the two transports, on the process clock; false when the program ends first.
bool PauseBeforeSwitch(const UploadJob& job, const std::stop_token& stop) {
  // A negative switch delay is clamped to zero, so the first check already passes. Sleeping in
  // slices of at most 100 ms means a stop request is seen within about a tenth of a second; a 3
  // second delay takes about 30 slices.
  const auto deadline = platform::ClockNow() + std::chrono::seconds(std::max(job.protocolSwitchDelay, 0));
  while (!stop.stop_requested()) {
    const auto now = platform::ClockNow();
    if (now >= deadline) return true;
    platform::SleepFor(std::min<platform::Clock::Duration>(deadline - now, 100ms));
  }
  return false;
}

// The uploader of the chunked protocol, or none when the sink's URL does not parse (logged).
std::unique_ptr<CHttpUploader> MakeUploader(const char* prefix, const std::string& url, std::uint32_t retryCount,
                                            std::uint32_t retryDelay, UploadProgressCallback progress,
                                            std::uint32_t chunkSize) {
  // Only CHttpUploaderException, the unparsable sink URL, is turned into a null result; any other
  // exception leaves to the worker's handlers.
  try {
    return std::make_unique<CHttpUploader>(url, retryCount, retryDelay, std::move(progress), chunkSize);
  } catch (const CHttpUploaderException& e) {
    LogAs(prefix, std::string("Caught CHttpUploaderException: ") + e.what());
    return nullptr;
  }
}

// The progress adapter of the chunked upload: a fraction becomes a percentage.
UploadProgressCallback HttpProgress(std::stop_token stop) {
  // A fraction of 0.5 is shown as 50.0 percent. The stop check comes after the report, so the last
  // value still reaches the bar before the transfer is left.
  return [stop](float fraction, int attempt) {
    COrvellDlg::ProgressFunc(fraction * 100.0f, attempt);
    if (stop.stop_requested()) throw UploadStopped{};
  };
}

// Transfers that report nowhere still leave when the program ends.
UploadProgressCallback StopOnly(std::stop_token stop) {
  // Used for the exchanges after the log has arrived and for the diagnostic log, which must not
  // move the movie's progress bar.
  return [stop](float, int) {
    if (stop.stop_requested()) throw UploadStopped{};
  };
}

// made = false with code 0 means no uploader existed; made = true with code 0 means success; any
// nonzero code is the uploader's failure.
struct HttpResult {
  bool made{false};  // the uploader could be made (the sink's URL parses)
  unsigned code{0};
  std::unique_ptr<CHttpUploader> uploader;  // kept after a success, for deleting the diagnostic log
};

// Resuming needs three things: the remote size query returns 0, the local size is read, and the
// remote size is no larger than the local one. Otherwise the whole file is sent from offset 0.
// With 1000 bytes locally and 400 on the sink, the upload starts at byte 400; with 1000 held,
// nothing is sent and the result counts as success.
HttpResult HttpAttempt(const char* prefix, const UploadJob& job, const std::string& path, const std::stop_token& stop) {
  HttpResult result;
  auto uploader = MakeUploader(prefix, job.uploadSinkUrl, job.retryCount, job.retryDelay, HttpProgress(stop), job.chunkSize);
  if (!uploader) return result;
  result.made = true;
  LogAs(prefix, Printf("Beginning CHttpUploader upload of '%s'.", path.c_str()));
  std::uint32_t offset = 0;
  if (job.resume) {
    std::uint32_t held = 0;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (uploader->QueryRemoteSize(path, held) == 0 && !ec && held <= size) {
      if (held == size) {
        LogAs(prefix, Printf("The sink holds all %u bytes of '%s' already.", held, path.c_str()));
        result.uploader = std::move(uploader);
        return result;
      }
      offset = held;
      LogAs(prefix, Printf("Resuming the upload of '%s' at byte %u.", path.c_str(), offset));
    }
  }
  // The uploader survives only a successful upload; after a failure it is destroyed with the
  // result.
  result.code = uploader->Upload(path, offset);
  if (result.code == 0) result.uploader = std::move(uploader);
  return result;
}

// libcurl is set up globally and an easy handle is made for this one attempt. The cleanup guards
// run in reverse order of declaration, so the easy handle is freed before curl_global_cleanup. An
// empty returned string means success; anything else is the error text.
std::string FtpAttempt(const char* prefix, const UploadJob& job, const std::string& fileName, const std::stop_token& stop) {
  curl_global_init(CURL_GLOBAL_ALL);
  struct GlobalCleanup {
    ~GlobalCleanup() { curl_global_cleanup(); }
  } global;
  HTTPRequestController hrc;
  hrc.m_curl = curl_easy_init();
  struct EasyCleanup {
    CURL* handle;
    ~EasyCleanup() { curl_easy_cleanup(handle); }
  } easy{hrc.m_curl};
  hrc.m_localFolder = job.dataFolder;
  hrc.m_ftp = job.ftp;
  // A new trial is announced outside the transfer, the one place where the worker may leave it.
  hrc.SetURL(job.ftpUrl, job.uploadUser, job.uploadPassword, fileName, [stop](float percent, int trial) {
    COrvellDlg::ProgressFunc(percent, trial);
    if (percent < 0 && stop.stop_requested()) throw UploadStopped{};
  });
  LogAs(prefix, "Set URL:  ");
  return hrc.Execute();
}

// Which transport delivered the file; UploadLogProc chooses how to delete the diagnostic copy by
// it.
enum class Transport { Http, Ftp };

// firstAttempt is true only when the configured transport itself succeeded. A success after the
// switch leaves it false.
struct UploadOutcome {
  bool ok{false};
  Transport transport{Transport::Http};
  bool firstAttempt{true};
  std::unique_ptr<CHttpUploader> uploader;  // after a success by HTTP
};

// One file from the data folder, by the configured transport first and by the other one after a
// pause when that fails.
UploadOutcome UploadWithFallback(const char* prefix, const UploadJob& job, const std::string& fileName,
                                 const std::stop_token& stop) {
  // Every upload names a file inside the data folder, such as "<data folder>/20417.fbr".
  const std::string path = job.dataFolder + "/" + fileName;
  UploadOutcome outcome;
  // Nothing to send is no upload: an empty or unreadable file is never reported as sent.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A size error, a zero size, or a file that cannot be opened ends the upload with ok = false
  // before any transport is tried. The log line says which of the three it was.
  if (ec || size == 0 || !std::ifstream(path, std::ios::binary)) {
    LogAs(prefix, Printf("Error: '%s' is %s; not uploaded.", path.c_str(),
                         ec ? ("unreadable (" + ec.message() + ")").c_str() : size == 0 ? "empty" : "unreadable"));
    return outcome;
  }
  // Separates an uploader that could not be made from a transfer that failed, so the log shows
  // whether the sink URL or the transfer went wrong.
  const auto httpFailed = [&](const HttpResult& http, const char* then) {
    if (http.made)
      LogAs(prefix, Printf("CHttpUploader upload of '%s' failed with error code: %u. %s", path.c_str(), http.code, then));
    else
      LogAs(prefix, Printf("CHttpUploader upload of '%s' could not be made. %s", path.c_str(), then));
  };

  // HTTP first: on failure, pause, then FTP. A failed FTP leaves outcome.ok false, and its error
  // text is logged as it stands.
  if (job.httpPutFirst) {
    HttpResult http = HttpAttempt(prefix, job, path, stop);
    if (http.made && http.code == 0) {
      LogAs(prefix, "Executed upload successfully:  ");
      return UploadOutcome{true, Transport::Http, true, std::move(http.uploader)};
    }
    httpFailed(http, "Switching to FTP.");
    // A stop during the pause leaves through UploadStopped, so the worker posts no result to a
    // dialog that is going.
    if (!PauseBeforeSwitch(job, stop)) throw UploadStopped{};
    const std::string ftp = FtpAttempt(prefix, job, fileName, stop);
    if (ftp.empty()) {
      LogAs(prefix, "Executed upload successfully:  ");
      return UploadOutcome{true, Transport::Ftp, false, nullptr};
    }
    Log(LOG_INFO, ftp);
    return outcome;
  }

  // FTP first: on failure, log its error, pause, then try HTTP. The mirror of the branch above,
  // with the transports swapped.
  const std::string ftp = FtpAttempt(prefix, job, fileName, stop);
  if (ftp.empty()) {
    LogAs(prefix, "Executed upload successfully:  ");
    return UploadOutcome{true, Transport::Ftp, true, nullptr};
  }
  Log(LOG_INFO, ftp);
  if (!PauseBeforeSwitch(job, stop)) throw UploadStopped{};
  HttpResult http = HttpAttempt(prefix, job, path, stop);
  if (http.made && http.code == 0) {
    LogAs(prefix, "Executed HTTP upload successfully:  ");
    return UploadOutcome{true, Transport::Http, false, std::move(http.uploader)};
  }
  httpFailed(http, "Giving up.");
  return outcome;
}

// The progress record starts anew from the current tick, with the configured check time, before
// each file's transfer.
void ResetProgress(const UploadJob& job) { UploadState::Instance().ResetProgress(platform::GetTickCount(), job.ftpUploadCheckTime); }

// Nothing is done when no diagnostic name was ever assigned. A missing file or a failed removal is
// ignored through the error code.
void DeleteLocalDiagCopy(const UploadJob& job) {
  const std::string name = UploadState::Instance().DiagName();
  if (name.empty()) return;
  std::error_code ec;
  const std::filesystem::path copy = job.dataFolder + "/" + name;
  if (std::filesystem::exists(copy, ec)) std::filesystem::remove(copy, ec);
}

}  // namespace

// Gathers the configuration on the UI thread into a job that StartUploadWorker captures by value,
// so the worker reads only its own copy. Negative counts, delays and sizes are clamped to 0 before
// the unsigned conversion, so -1 becomes 0 rather than 4294967295. protocolSwitchDelay stays
// signed and is clamped in PauseBeforeSwitch.
UploadJob COrvellDlg::MakeUploadJob() const {
  const CAppConfig& config = GetOrvellApp().m_config;
  UploadJob job;
  job.dialog = Handle();
  job.jobNumber = m_strJobNumber;
  job.dataFolder = GetDataFolder();
  job.logFile = GetLogFilePath();
  job.uploadSinkUrl = config.UploadSinkUrl;
  job.retryCount = static_cast<std::uint32_t>(std::max(config.RetryCount, 0));
  job.retryDelay = static_cast<std::uint32_t>(std::max(config.RetryDelay, 0));
  job.chunkSize = static_cast<std::uint32_t>(std::max(config.ChunkSize, 0));
  job.retryCountDiagLog = static_cast<std::uint32_t>(std::max(config.RetryCountDiagLog, 0));
  job.retryDelayDiagLog = static_cast<std::uint32_t>(std::max(config.RetryDelayDiagLog, 0));
  job.ftpUrl = config.FTPUrl;
  job.uploadUser = config.UploadUser;
  job.uploadPassword = config.UploadPassword;
  job.ftp = FtpUploadSettings{config.FTPUploadFolder, config.FTPUploadTimeout, config.UploadTries, config.FTPTrialTimeout};
  job.ftpUploadCheckTime = static_cast<std::uint32_t>(std::max(config.FTPUploadCheckTime, 0));
  job.httpPutFirst = config.HTTPPutFirst;
  job.protocolSwitchDelay = config.ProtocolSwitchDelay;
  job.resume = m_bResumeUpload;
  return job;
}

// The progress target is set before the worker starts, so its first reports already find the bar,
// the percentage and the status controls. A std::system_error from starting the worker is shown to
// the tester, and false is returned.
bool COrvellDlg::StartUploadWorker(int worker, void (*proc)(const UploadJob&, std::stop_token),
                                   const char* failureText) {
  UploadState& state = UploadState::Instance();
  state.SetProgressTarget(UploadProgressTarget{this, &Progress(), &Percent(), &UploadStatus()});
  try {
    state.Start(static_cast<Worker>(worker), [job = MakeUploadJob(), proc](std::stop_token stop) { proc(job, stop); });
    return true;
  } catch (const std::system_error&) {
    GetOrvellApp().MessageBoxExcl(failureText);
    return false;
  }
}

void COrvellDlg::Upload() {
  Log(LOG_INFO, "COrvellDlg::Upload");
  // The movie runs in the Upload worker slot.
  StartUploadWorker(static_cast<int>(Worker::Upload), &COrvellDlg::UploadProc, "Unable to upload the movie.");
}

void COrvellDlg::UploadLog() {
  Log(LOG_INFO, "COrvellDlg::UploadLog");
  // The job log uses the same Upload slot as the movie; OnUploadComplete starts it once the movie
  // worker has posted its success.
  StartUploadWorker(static_cast<int>(Worker::Upload), &COrvellDlg::UploadLogProc, "Unable to upload the log.");
}

void COrvellDlg::UploadDiagLog() {
  UploadState& state = UploadState::Instance();
  // Three guards: the configuration switch, the DiagLog slot, and the flag the worker sets for its
  // whole run. Any one of them set means no second diagnostic upload is started.
  if (!GetOrvellApp().m_config.UploadDiagLogs || state.IsRunning(Worker::DiagLog) || state.DiagRunning()) return;
  Log(LOG_INFO, "COrvellDlg::UploadDiagLog");
  StartUploadWorker(static_cast<int>(Worker::DiagLog), &COrvellDlg::UploadDiagLogProc,
                    "Unable to upload the diagnostic log.");
}

// WM_UPLOAD_START is posted before the transfer, so OnUploadStart marks the dialog as uploading
// while the movie, such as "20417.fbr", goes out. The result is posted as WM_UPLOAD_COMPLETE or
// WM_UPLOAD_ERROR; after a stop nothing is posted.
void COrvellDlg::UploadProc(const UploadJob& job, std::stop_token stop) {
  const char* const self = "COrvellDlg::UploadProc";
  Log(LOG_INFO, self);
  LogAs(self, "Beginning Upload:  ");
  ResetProgress(job);
  Post(job, WM_UPLOAD_START);
  try {
    const UploadOutcome outcome = UploadWithFallback(self, job, job.jobNumber + ".fbr", stop);
    Post(job, outcome.ok ? WM_UPLOAD_COMPLETE : WM_UPLOAD_ERROR);
  } catch (const UploadStopped&) {
    LogAs(self, "Upload stopped: the program ends.");
  }
}

void COrvellDlg::UploadLogProc(const UploadJob& job, std::stop_token stop) {
  const char* const self = "COrvellDlg::UploadLogProc";
  Log(LOG_INFO, self);
  LogAs(self, "Beginning Upload Log:  ");
  ResetProgress(job);
  const std::string fileName = job.jobNumber + ".log";
  const std::string path = job.dataFolder + "/" + fileName;
  try {
    std::error_code ec;
    // The running log is copied to "<job>.log" in the data folder, replacing any earlier copy. A
    // failed copy is only logged, and UploadWithFallback then refuses a missing or empty file.
    std::filesystem::copy_file(job.logFile, path, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) LogAs(self, "Caught file error: the log cannot be copied to " + path + ": " + ec.message());

    UploadJob logJob = job;
    logJob.resume = false;  // the job log is this run's: always sent whole
    UploadOutcome outcome = UploadWithFallback(self, logJob, fileName, stop);
    // After the log arrives, the diagnostic copy on the sink is deleted. By HTTP the same uploader
    // is reused; by FTP on the first attempt a new uploader is made. After a switch to FTP no
    // delete is tried. Success is posted in every case, even when the delete is not made.
    if (!outcome.ok) {
      Post(job, WM_UPLOAD_LOG_ERROR);
    } else if (outcome.transport == Transport::Http) {
      // The log has arrived: the closing exchanges are no upload the bar reports on.
      outcome.uploader->m_progressCallback = StopOnly(stop);
      // The remote copy is deleted before the local one, and both before the dialog hears of the
      // success.
      DeleteDiagLog(*outcome.uploader, job);
      outcome.uploader.reset();
      DeleteLocalDiagCopy(job);
      Post(job, WM_UPLOAD_LOG_COMPLETE);
    } else if (outcome.firstAttempt) {
      // An uploader only to delete the diagnostic copy on the sink.
      if (auto uploader = MakeUploader(self, job.uploadSinkUrl, job.retryCount, job.retryDelay, StopOnly(stop),
                                       job.chunkSize)) {
        DeleteDiagLog(*uploader, job);
        uploader.reset();
        DeleteLocalDiagCopy(job);
      }
      Post(job, WM_UPLOAD_LOG_COMPLETE);
    } else {
      Post(job, WM_UPLOAD_LOG_COMPLETE);
    }
  } catch (const UploadStopped&) {
    LogAs(self, "Upload stopped: the program ends.");
  } catch (const std::exception& e) {
    // The bar would otherwise wait for an outcome that never comes.
    LogAs(self, std::string("Caught ") + e.what());
    Post(job, WM_UPLOAD_LOG_ERROR);
  }
  // The "<job>.log" copy is removed on every path: success, failure, stop or caught exception.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The running flag covers the whole procedure, so UploadDiagLog refuses a second run even before
// this worker's slot is seen as running. It is cleared at the end, also after a caught exception.
void COrvellDlg::UploadDiagLogProc(const UploadJob& job, std::stop_token stop) {
  UploadState& state = UploadState::Instance();
  state.SetDiagRunning(true);
  const char* const self = "COrvellDlg::UploadDiagLogProc";
  Log(LOG_INFO, self);
  LogAs(self, "Beginning Upload Diag Log:  ");
  try {
    // The name is kept in UploadState, so later diagnostic uploads of the run overwrite the same
    // remote file, and DeleteDiagLog finds it.
    std::string name = state.DiagName();
    if (name.empty()) {
      std::array<std::byte, 4> bytes{};
      if (platform::CryptoRandom(bytes)) {
        std::uint32_t number = 0;
        // The four random bytes are joined big-endian. For example, 01 02 0a ff gives 0x01020aff
        // and the name "BL01020aff.log"; "%08.8x" always yields eight hex digits.
        for (std::byte b : bytes) number = (number << 8) | std::to_integer<std::uint32_t>(b);
        name = Printf("BL%08.8x.log", number);
        LogAs(self, "created random filename for diagnostic log: " + name);
        state.SetDiagName(name);
      }
    }
    if (name.empty()) {
      // Without a name there is no copy to send: the data folder itself would be named.
      LogAs(self, "Caught: no random number for the diagnostic log's name; not uploaded.");
    } else {
      const std::string path = job.dataFolder + "/" + name;
      std::error_code ec;
      // The local copy stays after the upload; DeleteLocalDiagCopy removes it once the job log has
      // arrived.
      std::filesystem::copy_file(job.logFile, path, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) LogAs(self, "Caught file error: the log cannot be copied to " + path + ": " + ec.message());
      if (auto uploader = MakeUploader(self, job.uploadSinkUrl, job.retryCountDiagLog, job.retryDelayDiagLog,
                                       StopOnly(stop), job.chunkSize)) {
        LogAs(self, Printf("Beginning CHttpUploader upload of diagnostic log '%s'.", path.c_str()));
        // Always sent whole from offset 0, with the diagnostic retry count and delay. A failure is
        // only logged.
        const unsigned code = uploader->Upload(path, 0);
        uploader.reset();
        if (code == 0)
          LogAs(self, Printf("CHttpUploader upload of diagnostic log '%s' succeeded.", path.c_str()));
        else
          LogAs(self, Printf("CHttpUploader upload of diagnostic log '%s' failed with error code: %u. Cancelling this "
                             "upload and Ignoring error.",
                             path.c_str(), code));
      }
    }
  } catch (const UploadStopped&) {
    LogAs(self, "Upload stopped: the program ends.");
  } catch (const std::exception& e) {
    LogAs(self, std::string("Caught ") + e.what());
  }
  state.SetDiagRunning(false);
}

// The uploader's retry count and delay are replaced by the diagnostic ones for the rest of its
// life; both callers discard it right afterwards. The remote size is queried first and passed to
// the delete. A failure of either step is only logged.
void COrvellDlg::DeleteDiagLog(CHttpUploader& uploader, const UploadJob& job) {
  const std::string name = UploadState::Instance().DiagName();
  if (name.empty()) return;
  const char* const self = "COrvellDlg::DeleteDiagLog";
  const std::string path = job.dataFolder + "/" + name;
  uploader.m_retryCount = job.retryCountDiagLog;
  uploader.m_retryDelay = job.retryDelayDiagLog;
  LogAs(self, Printf("CHttpUploader deleting temp log '%s' on server.", path.c_str()));
  std::uint32_t size = 0;
  if (const unsigned code = uploader.QueryRemoteSize(path, size)) {
    LogAs(self, Printf("CHttpUploader get file size during delete of diagnostic log '%s' failed with error code: %u. "
                       "Cancelling this delete request and Ignoring error.",
                       path.c_str(), code));
    return;
  }
  if (const unsigned code = uploader.DeleteRemote(path, size))
    LogAs(self, Printf("CHttpUploader delete of diagnostic log '%s' failed with error code: %u. Cancelling this delete "
                       "request and Ignoring error.",
                       path.c_str(), code));
  else
    LogAs(self, Printf("CHttpUploader successfully deleted temp log '%s' on server.", path.c_str()));
}

// Runs on the upload workers and reaches the controls only through the target held in UploadState.
// The check time is read before entering WithProgress. Report decides from the percent, trial,
// tick and check time whether to move the bar or show the no-progress status.
void COrvellDlg::ProgressFunc(float percent, int trial) {
  UploadState& state = UploadState::Instance();
  const std::uint32_t checkTime = state.CheckTime();
  state.WithProgress([&](UploadProgress& progress, const UploadProgressTarget& target) {
    COrvellDlg& dialog = *target.dialog;
    UploadProgress::View view;
    view.setPosition = [&target](int position) { target.bar->SetPos(position); };
    view.setPercent = [&target](const std::string& text) { target.percent->SetWindowText(text); };
    view.showStatus = [&dialog, &target](bool noProgress) {
      if (noProgress) {
        // The no-progress text is read from "UploadNoProgress.rtf" the first time it is needed and
        // kept in the dialog afterwards.
        if (dialog.m_strNoProgressText.empty()) dialog.m_strNoProgressText = ReadTextFile("UploadNoProgress.rtf");
        ShowRtf(dialog.m_strNoProgressText, *target.status);
      } else {
        ShowRtf(dialog.m_strUploadText, *target.status);
      }
    };
    progress.Report(percent, trial, platform::GetTickCount(), checkTime, view);
  });
}

void COrvellDlg::NotifyService(const char* self, const std::string& pageUrl) {
  // The service is told of a stage by a GET on the page with the job as query, such as
  // "page?JobID=20417". The reply is only logged, never interpreted.
  const std::string url = Printf("%s?JobID=%s", pageUrl.c_str(), m_strJobNumber.c_str());
  LogAs(self, "hrc.Execute: " + url);
  const std::string reply = FetchPage(url);
  LogAs(self, "hrc.Execute returned: " + LogQuote(reply));
}

void COrvellDlg::OnUploadStart() {
  const char* const self = "COrvellDlg::OnUploadStart";
  Log(LOG_INFO, self);
  // From here on OnClose asks for confirmation, until a success or error handler clears the flag.
  m_bUploading = true;
  NotifyService(self, GetOrvellApp().m_config.JobRecordedUrl);
}

void COrvellDlg::OnUploadComplete() {
  const char* const self = "COrvellDlg::OnUploadComplete";
  Log(LOG_INFO, self);
  CAppConfig& config = GetOrvellApp().m_config;
  if (config.UploadLog) {
    UploadState& state = UploadState::Instance();
    // The UI thread waits for a running diagnostic upload for at most (RetryCountDiagLog + 1) ×
    // RetryDelayDiagLog + 10 seconds; a count of 2 with a delay of 5 gives 25 seconds.
    if (config.UploadDiagLogs && state.IsRunning(Worker::DiagLog))
      state.WaitFor(Worker::DiagLog, std::chrono::seconds((config.RetryCountDiagLog + 1) * config.RetryDelayDiagLog + 10));
    // Diagnostic uploads end here, so neither UploadDiagLog nor EndUploads recreates the remote
    // copy that the log upload is about to delete.
    config.UploadDiagLogs = false;
    UploadLog();
  } else {
    OnUploadLogComplete();
  }
  // The service is notified after either path, whether the log upload was started or the run was
  // completed directly.
  NotifyService(self, config.JobUploadedUrl);
}

void COrvellDlg::OnUploadLogComplete() {
  Log(LOG_INFO, "COrvellDlg::OnUploadLogComplete");
  m_bUploading = false;
  UploadCaption().ShowWindow(platform::SW_HIDE);
  Percent().ShowWindow(platform::SW_HIDE);
  Progress().ShowWindow(platform::SW_HIDE);
  ShowMainTextSmall("Your file uploaded successfully!");
  MainText().ShowWindow(platform::SW_SHOW);
  ExitButton().ShowWindow(platform::SW_SHOW);
  // The status message fills the space to the left of the upload status, which stays visible.
  const BarLayout layout = ComputeBarLayout(platform::GetSystemMetrics(platform::SM_CXSCREEN));
  MainText().MoveWindow(0, 0, UploadStatus().GetWindowRect().left, layout.clientHeight);
  Invalidate();
}

void COrvellDlg::OnUploadError() {
  Log(LOG_INFO, "COrvellDlg::OnUploadError");
  m_bUploading = false;
  UploadStatus().ShowWindow(platform::SW_HIDE);
  ShowMainText("There was a problem uploading your movie!");
  MainText().ShowWindow(platform::SW_SHOW);
  ExitButton().ShowWindow(platform::SW_SHOW);
  Invalidate();
  // The modal error dialog opens after the bar already shows the failure and the exit button; this
  // handler returns only when the tester closes it.
  UploadingError dialog;
  dialog.DoModal();
}

void COrvellDlg::OnUploadLogError() {
  Log(LOG_INFO, "COrvellDlg::OnUploadLogError");
  m_bUploading = false;
  UploadStatus().ShowWindow(platform::SW_HIDE);
  ShowMainText("There was a problem uploading your log file!");
  MainText().ShowWindow(platform::SW_SHOW);
  ExitButton().ShowWindow(platform::SW_SHOW);
  Invalidate();
}

void COrvellDlg::OnClose() {
  Log(LOG_INFO, "COrvellDlg::OnClose");
  // Without an upload running, the window closes at once; while one runs, only an explicit Yes
  // closes it.
  if (m_bUploading) {
    LogAs("COrvellDlg::OnClose", kStillUploading);
    const int answer = GetOrvellApp().MessageBox(kStillUploading, platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer != platform::IDYES) return;
  }
  platform::Dialog::OnClose();
}

void COrvellDlg::EndUploads() {
  const CAppConfig& config = GetOrvellApp().m_config;
  UploadState& state = UploadState::Instance();
  platform::Desktop& desktop = platform::Desktop::Instance();
  // One last diagnostic upload is made only if OnUploadComplete has not switched them off.
  if (config.UploadDiagLogs) {
    UploadDiagLog();
    // The predicate is never true, so this is a fixed half-second pause during which messages sent
    // to this thread are still dispatched.
    desktop.WaitDispatchingSent([] { return false; }, 500ms);
    if (state.IsRunning(Worker::DiagLog))
      state.WaitFor(Worker::DiagLog, std::chrono::seconds((config.RetryCountDiagLog + 1) * config.RetryDelayDiagLog + 10));
  }
  // From here on the controls go: no progress report may reach them, and whatever still runs is
  // asked to stop.
  state.SetProgressTarget({});
  // Waits up to ten seconds for all workers. A worker still running afterwards is only logged, and
  // the dialog goes on ending.
  if (!state.StopAll(kStopLimit)) LogAs("COrvellDlg::OnDestroy", "An upload is still ending; it ends with the program.");
}
