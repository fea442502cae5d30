#pragma once
// A one-shot request over the libcurl easy interface: an HTTP GET whose result is the page text,
// an HTTP PUT of a local file, or an FTP upload of a local file with resume. SetURL decides from
// what it is given which one; Execute runs it. For the uploads the result text is empty on
// success. Every caller follows the same order:
//
//   curl_global_init(CURL_GLOBAL_ALL);
//   HTTPRequestController hrc;
//   hrc.m_curl = curl_easy_init();
//   hrc.SetURL(url);                       // or SetURL(url, user, password, fileName, handler)
//   std::string result = hrc.Execute();
//   curl_easy_cleanup(hrc.m_curl);
//   curl_global_cleanup();
//
// The static Execute(url, result) does all of that for one GET. A controller and its handle
// belong to the thread that made them; the progress handler runs on it.

#include <curl/curl.h>

#include <cstddef>
#include <optional>
#include <string>

#include "net/ProgressHandler.h"
#include "platform/inet/CurlTransport.h"

// Where the FTP upload goes and how hard it tries: FTPUploadFolder, FTPUploadTimeout (seconds),
// UploadTries and FTPTrialTimeout (milliseconds) of the configuration.
struct FtpUploadSettings {
  std::string folder{"RawFiles"};
  long timeout{30};
  long tries{3};
  long trialDelay{10000};
};

// What a page request (GET) may take: a connection made within CONNECT_SECONDS, no pause of
// IDLE_SECONDS without a byte, and a reply of at most MAX_BYTES. Past any of these the request is
// a failure, and so is a reply shorter than it announced.
struct PageLimits {
  long connectSeconds{15};
  long idleSeconds{20};
  std::size_t maxBytes{1024 * 1024};
};

struct HTTPRequestController {
  enum RequestType { RT_UNKNOWN = 0, RT_HTTP_GET = 1, RT_HTTP_PUT = 2, RT_FTP_UPLOAD_RESUME = 4 };

  // The FTP settings and the local folder come from the application's configuration and data
  // folder when there is an application object, else the defaults and the data folder.
  HTTPRequestController();
  HTTPRequestController(const HTTPRequestController&) = delete;
  HTTPRequestController& operator=(const HTTPRequestController&) = delete;

  // USER, PASSWORD and FILE_NAME may be left out, which is not the same as an empty text.
  void SetURL(const std::string& url, const std::optional<std::string>& user = std::nullopt,
              const std::optional<std::string>& password = std::nullopt,
              const std::optional<std::string>& fileName = std::nullopt, ProgressHandler progressHandler = {});
  std::string Execute();
  // One GET from start to end; RESULT receives the text, which is also returned.
  static std::string Execute(const std::string& url, std::string& result);

  CURL* m_curl{nullptr};
  std::string m_url;
  ProgressHandler m_progressHandler;
  std::string m_user;
  std::string m_password;
  std::string m_fileName;
  int m_requestType{RT_UNKNOWN};

  // The folder that holds the local file of an upload (the data folder unless a tool says else).
  std::string m_localFolder;
  FtpUploadSettings m_ftp;
  PageLimits m_limits;

private:
  std::string ProcessHTTPRequest();
  std::string ProcessHTTPPUTRequest();
  std::string ProcessFTPResumeRequest();

  static size_t AppendResponse(char* data, size_t size, size_t count, void* controller);
  static int ReportPutProgress(void* controller, double downloadTotal, double downloadNow, double uploadTotal,
                               double uploadNow);

  std::string m_response;
  bool m_replyTooLong{false};
  // The host map and trace stream given to the handle; outlives every transfer on it.
  platform::inet::CurlTransport m_transport;
};
