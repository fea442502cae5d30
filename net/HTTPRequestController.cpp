/*
 * Runs one GET, PUT or FTP upload on the libcurl easy handle that the caller put in m_curl. SetURL
 * stores the URL and credentials and picks the request type. Execute clears the previous response
 * and dispatches to ProcessHTTPRequest, ProcessHTTPPUTRequest or ProcessFTPResumeRequest; the last
 * of these hands over to upload. The GET collects the page into m_response through AppendResponse,
 * within m_limits. The PUT streams the file from the local folder through ReadPutData and reports
 * progress through ReportPutProgress; the static callbacks reach the controller through the this
 * pointer given as WRITEDATA or PROGRESSDATA, which is reset after the transfer.
 */
#define CURL_DISABLE_DEPRECATION
#include "net/HTTPRequestController.h"

#include <cstdio>
#include <memory>

#include "app/core/COrvellAppBase.h"
#include "logging/DataFolder.h"
#include "logging/Log.h"
#include "net/FtpResumeUpload.h"
#include "net/TextFormat.h"
#include "platform/inet/CurlTransport.h"
#include "platform/system/DebugOutput.h"

namespace {

// Response text of a GET or PUT whose transfer itself failed.
const char kErrorPerform[] = "Error: HTTP easy perform failed!";

// Prefixes each log line with the name of the operation that wrote it.
void LogAs(const char* operation, const std::string& text) { Log(LOG_INFO, std::string(operation) + ": " + text); }

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};

// Read callback of the PUT, where READDATA is the open file. It traces how much was read and
// returns what fread returned; 0 at end of file ends the body.
size_t ReadPutData(char* buffer, size_t size, size_t count, void* file) {
  const size_t items = std::fread(buffer, size, count, static_cast<std::FILE*>(file));
  platform::OutputDebugString(TextFormat("*** We read %d bytes from file, requested %d:%d", static_cast<int>(items),
                                         static_cast<int>(size), static_cast<int>(count)) +
                              "\n");
  return items;
}

// Debug callback, active with VERBOSE. Outgoing headers, incoming headers and outgoing data are
// copied to the debug output under a tag, while incoming data is only tagged. libcurl expects it
// to return 0.
int TraceTransfer(CURL*, curl_infotype type, char* data, size_t size, void*) {
  const std::string_view block(data, size);
  switch (type) {
    case CURLINFO_HEADER_OUT:
      platform::OutputDebugString("HEADER_OUT\n");
      platform::OutputDebugString(block);
      platform::OutputDebugString("\n");
      break;
    case CURLINFO_HEADER_IN:
      platform::OutputDebugString("HEADER_IN\n");
      platform::OutputDebugString(block);
      platform::OutputDebugString("\n");
      break;
    case CURLINFO_DATA_OUT:
      platform::OutputDebugString("DATA_OUT\n");
      platform::OutputDebugString(block);
      platform::OutputDebugString("\n");
      break;
    case CURLINFO_DATA_IN: platform::OutputDebugString("DATA_IN\n"); break;
    default: platform::OutputDebugString("UNKNOWN\n"); break;
  }
  return 0;
}

// The page a PUT answers with is nobody's business but the trace's.
size_t TracePutReply(char* data, size_t size, size_t count, void*) {
  platform::OutputDebugString(std::string_view(data, size * count));
  // Returning the full size keeps libcurl from treating the reply as a write error.
  return size * count;
}

}  // namespace

HTTPRequestController::HTTPRequestController() {
  // dynamic_cast yields null when there is no application object or it is not a COrvellAppBase;
  // the FtpUploadSettings defaults then stay.
  const auto* app = dynamic_cast<const COrvellAppBase*>(platform::Application::Current());
  if (app) {
    m_ftp.folder = app->m_config.FTPUploadFolder;
    m_ftp.timeout = app->m_config.FTPUploadTimeout;
    m_ftp.tries = app->m_config.UploadTries;
    m_ftp.trialDelay = app->m_config.FTPTrialTimeout;
  }
  m_localFolder = GetDataFolder();
}

// The type follows from the URL text and from which arguments were given. A URL containing "http"
// anywhere, given alone, means GET; with a user and a file name it means PUT. Any other URL with a
// user and a file name means FTP upload, and anything else stays unknown. A missing password
// becomes empty text.
void HTTPRequestController::SetURL(const std::string& url, const std::optional<std::string>& user,
                                   const std::optional<std::string>& password,
                                   const std::optional<std::string>& fileName, ProgressHandler progressHandler) {
  Log(LOG_INFO, "HTTPRequestController::SetURL");
  LogAs("HTTPRequestController::SetURL",
        TextFormat("url=%s user=%s fname=%s", url.c_str(), user.value_or("").c_str(), fileName.value_or("").c_str()));
  // Reset first so that a reused controller does not keep its old type when nothing matches.
  m_requestType = RT_UNKNOWN;
  if (url.find("http") != std::string::npos) {
    if (!user || !fileName) {
      m_requestType = RT_HTTP_GET;
      m_user.clear();
      m_password.clear();
      m_fileName.clear();
    } else {
      m_requestType = RT_HTTP_PUT;
      m_user = *user;
      m_password = password.value_or("");
      m_fileName = *fileName;
    }
  } else if (user && fileName) {
    m_requestType = RT_FTP_UPLOAD_RESUME;
    m_user = *user;
    m_password = password.value_or("");
    m_fileName = *fileName;
  }
  m_url = url;
  m_progressHandler = std::move(progressHandler);
}

std::string HTTPRequestController::Execute() {
  Log(LOG_INFO, "HTTPRequestController::Execute");
  LogAs("HTTPRequestController::Execute", TextFormat("m_requestType=%i", m_requestType));
  // Cleared so that text from an earlier run cannot be taken for this run's result.
  m_response.clear();
  switch (m_requestType) {
    case RT_UNKNOWN: m_response = "Error: Unknown request type"; break;
    case RT_HTTP_GET: return ProcessHTTPRequest();
    case RT_HTTP_PUT: return ProcessHTTPPUTRequest();
    case RT_FTP_UPLOAD_RESUME: return ProcessFTPResumeRequest();
    // A stored type outside the enumerators returns the empty response.
    default: break;
  }
  return m_response;
}

std::string HTTPRequestController::Execute(const std::string& url, std::string& result) {
  Log(LOG_INFO, "HTTPRequestController::Execute");
  LogAs("HTTPRequestController::Execute", TextFormat("url=%s", url.c_str()));
  // curl_global_cleanup tears down libcurl's global state, so this call must not overlap any other
  // libcurl use in the process.
  curl_global_init(CURL_GLOBAL_ALL);
  {
    // The inner block ends the controller before the global cleanup runs. If curl_easy_init
    // returns null, the result is empty.
    HTTPRequestController hrc;
    hrc.m_curl = curl_easy_init();
    hrc.SetURL(url);
    result = hrc.Execute();
    curl_easy_cleanup(hrc.m_curl);
  }
  curl_global_cleanup();
  return result;
}

// Write callback of the GET; CONTROLLER is the this pointer from WRITEDATA. A block that would
// take the reply past maxBytes is not appended. For example, with 1048576 allowed, 1048000 held
// and a 1000-byte block, 1049000 exceeds the limit, so the flag is set and libcurl stops with a
// write error.
size_t HTTPRequestController::AppendResponse(char* data, size_t size, size_t count, void* controller) {
  auto& self = *static_cast<HTTPRequestController*>(controller);
  const size_t bytes = size * count;
  if (self.m_response.size() + bytes > self.m_limits.maxBytes) {
    self.m_replyTooLong = true;
    return 0;  // ends the transfer
  }
  self.m_response.append(data, bytes);
  return bytes;
}

// Progress callback of the PUT, with the double-based signature; CONTROLLER is PROGRESSDATA.
// Sending 512 of 2048 bytes reports 25.0, and before the total is known it reports 0. The attempt
// is always 0, and returning 0 lets the transfer go on.
int HTTPRequestController::ReportPutProgress(void* controller, double, double, double uploadTotal,
                                             double uploadNow) {
  const auto& self = *static_cast<HTTPRequestController*>(controller);
  if (self.m_progressHandler) {
    const double percent = uploadTotal > 0 ? uploadNow / uploadTotal * 100.0 : 0.0;
    self.m_progressHandler(static_cast<float>(percent), 0);
  }
  return 0;
}

std::string HTTPRequestController::ProcessHTTPRequest() {
  Log(LOG_INFO, "HTTPRequestController::ProcessHTTPRequest");
  // Without a handle, the response is the empty text that Execute cleared.
  if (!m_curl) return m_response;
  m_transport.Apply(m_curl);
  curl_easy_setopt(m_curl, CURLOPT_URL, m_url.c_str());
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &HTTPRequestController::AppendResponse);
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, m_limits.connectSeconds);
  // Together with LOW_SPEED_TIME, less than 1 byte per second for idleSeconds aborts the transfer.
  curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, m_limits.idleSeconds);
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
  // Cleared before every transfer, since AppendResponse only ever sets it.
  m_replyTooLong = false;
  const CURLcode result = curl_easy_perform(m_curl);
  // Once the transfer is over, the handle no longer points at this controller.
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
  LogAs("HTTPRequestController::ProcessHTTPRequest",
        TextFormat("HTTP GET result: %s", curl_easy_strerror(result)));
  // Checked before the result, because a reply cut off by AppendResponse also fails the perform
  // but needs its own error text. The logged size is the announced Content-Length, or "more than"
  // the limit when none was announced (-1).
  if (m_replyTooLong) {
    curl_off_t announced = -1;
    curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    const std::string size = announced >= 0 ? TextFormat("%lld bytes", static_cast<long long>(announced))
                                             : TextFormat("more than %zu bytes", m_limits.maxBytes);
    LogAs("HTTPRequestController::ProcessHTTPRequest",
          TextFormat("Error: reply of %s is longer than the %zu bytes a page may have; dropped", size.c_str(),
                     m_limits.maxBytes));
    m_response = "Error: reply too long";
  } else if (result != CURLE_OK) {
    // A page cut short, or one that stopped coming, is no page.
    m_response = kErrorPerform;
  }
  return m_response;
}

std::string HTTPRequestController::ProcessHTTPPUTRequest() {
  Log(LOG_INFO, "HTTPRequestController::ProcessHTTPPUTRequest");
  // Without a handle, a user or a password, the empty response is returned.
  if (!m_curl || m_user.empty() || m_password.empty()) return m_response;
  const std::string path = m_localFolder + "/" + m_fileName;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    LogAs("HTTPRequestController::ProcessHTTPPUTRequest", TextFormat("Couldn't open %s", path.c_str()));
    return m_response;
  }
  // The size is found by seeking to the end and back, so libcurl can announce it as the body
  // length.
  std::fseek(file.get(), 0, SEEK_END);
  const long size = std::ftell(file.get());
  std::fseek(file.get(), 0, SEEK_SET);

  // The file goes to the base URL plus its name, so a base "B" and a file "a.dat" give "B/a.dat".
  const std::string url = m_url + "/" + m_fileName;
  // The user:password form that USERPWD expects.
  const std::string account = m_user + ":" + m_password;
  m_transport.Apply(m_curl);
  curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(m_curl, CURLOPT_DEBUGFUNCTION, TraceTransfer);
  curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(m_curl, CURLOPT_PROGRESSFUNCTION, &HTTPRequestController::ReportPutProgress);
  curl_easy_setopt(m_curl, CURLOPT_PROGRESSDATA, this);
  curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, ReadPutData);
  curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(m_curl, CURLOPT_PUT, 1L);
  curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(m_curl, CURLOPT_READDATA, file.get());
  curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(m_curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(m_curl, CURLOPT_USERPWD, account.c_str());
  // ANY lets libcurl pick whichever authentication method the server offers.
  curl_easy_setopt(m_curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, TracePutReply);

  const CURLcode result = curl_easy_perform(m_curl);
  // Sets the error text only when nothing was written to m_response before.
  if (result != CURLE_OK && m_response.empty()) m_response = kErrorPerform;
  long status = 0;
  // status stays 0 when no response code arrived.
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
  // A server that refuses the file (a wrong account, a full disk) has not got it, however cleanly
  // the transfer went.
  if (result == CURLE_OK && status >= 300)
    m_response = TextFormat("Error: HTTP PUT answered with status %ld", status);
  // The handle must not point at the file or at this controller once they are gone, so these are
  // reset before the file is closed.
  curl_easy_setopt(m_curl, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(m_curl, CURLOPT_PROGRESSDATA, nullptr);
  file.reset();

  LogAs("HTTPRequestController::ProcessHTTPPUTRequest",
        TextFormat("HTTP PUT result: [%s][%s]\n", curl_easy_strerror(result), m_response.c_str()));
  // An upload that worked returns empty text, after the log line above has shown the result.
  if (result == CURLE_OK && status < 300) m_response.clear();
  return m_response;
}

std::string HTTPRequestController::ProcessFTPResumeRequest() {
  LogAs("HTTPRequestController::ProcessFTPResumeRequest", "Processing request for: " + m_fileName);
  const std::string remote = TextFormat("ftp://%s:%s@%s/%s/%s", m_user.c_str(), m_password.c_str(), m_url.c_str(),
                                        m_ftp.folder.c_str(), m_fileName.c_str());
  const std::string local = m_localFolder + "/" + m_fileName;
  // upload receives the controller's handle; if that handle is null, upload fails and so does this
  // request.
  const int uploaded = upload(m_curl, remote, local, m_ftp.timeout, m_ftp.tries, m_progressHandler, m_ftp.trialDelay);
  LogAs("HTTPRequestController::ProcessFTPResumeRequest", uploaded == 1 ? "FTP Upload completed." : "FTP Upload failed.");
  // Empty text means the file arrived completely. Any other outcome, including an empty local
  // file, gives the failure text.
  return uploaded == 1 ? std::string{} : std::string("FTP Upload failed.");
}
