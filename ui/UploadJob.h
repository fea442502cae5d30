#pragma once
// What one upload worker needs, copied on the UI thread when the worker is started: the worker
// never reads the configuration or the dialog afterwards, so the end of either cannot pull
// anything from under it. Posts reach the dialog through its window handle, which the desktop
// refuses quietly once the window is gone.

#include <cstdint>
#include <string>

#include "net/HTTPRequestController.h"
#include "platform/base/WinTypes.h"

struct UploadJob {
  platform::WindowHandle dialog{platform::kNoWindow};
  std::string jobNumber;
  std::string dataFolder;
  std::string logFile;

  // Chunked HTTP upload ("uploadsink" and "logging" sections).
  std::string uploadSinkUrl;
  std::uint32_t retryCount{12};
  std::uint32_t retryDelay{15};
  std::uint32_t chunkSize{131072};
  std::uint32_t retryCountDiagLog{2};
  std::uint32_t retryDelayDiagLog{5};

  // FTP upload with resume ("urls" and "upload" sections).
  std::string ftpUrl;
  std::string uploadUser;
  std::string uploadPassword;
  FtpUploadSettings ftp;

  std::uint32_t ftpUploadCheckTime{10000};  // milliseconds between progress checks

  bool httpPutFirst{true};
  // The movie is an earlier run's: the sink is asked what it holds and only the rest is sent.
  bool resume{false};
  int protocolSwitchDelay{10};  // seconds
};
