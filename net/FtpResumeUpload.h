#pragma once
// The resumable FTP upload: sends LOCAL_PATH to REMOTE_PATH (a full ftp:// URL) on HANDLE, in up
// to TRIES trials. The first trial writes the remote file from the start; each later one asks the
// server how much it holds and appends the rest. TIMEOUT is the FTP response time-out in seconds
// (0: libcurl's own), RETRY_DELAY a pause in milliseconds before each later trial (0: none), on
// the process clock. Returns 1 when the file arrived completely, 0 otherwise; logs under "upload".

#include <curl/curl.h>

#include <string>

#include "net/ProgressHandler.h"

int upload(CURL* handle, const std::string& remotePath, const std::string& localPath, long timeout, long tries,
           const ProgressHandler& progressHandler, long retryDelay);
