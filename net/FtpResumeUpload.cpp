/*
 * Uploads a local file over FTP with libcurl and resumes it after a failed trial. upload checks
 * the file and sets up the handle once, then loops. The first trial sends from byte 0. Each later
 * trial first runs a body-less request whose Content-Length header line ParseContentLength stores
 * as the remote size, then seeks the file there and appends. ReadUploadData feeds libcurl from the
 * file through the UploadRun that READDATA points at, and reports progress from the file position.
 * Before upload returns, the handle's pointers into that run are cleared.
 */
#define CURL_DISABLE_DEPRECATION
#include "net/FtpResumeUpload.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "logging/Log.h"
#include "net/TextFormat.h"
#include "platform/inet/CurlTransport.h"
#include "platform/system/Sleep.h"

namespace {

// Prefixes every line with "upload: " so that this function's log lines can be found together.
void LogUpload(const std::string& text) { Log(LOG_INFO, "upload: " + text); }

// Lets unique_ptr close the file on every return path of upload; a null pointer is skipped.
struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};

// What the handlers need while libcurl runs; READDATA points at it.
struct UploadRun {
  std::FILE* file{nullptr};
  // The local size, used as the denominator of the progress percentage; at or below 0, progress is
  // reported as 0.
  std::int64_t totalSize{0};
  // Zero-based trial number passed to the handler with each progress report.
  int trial{0};
  const ProgressHandler* progressHandler{nullptr};
};

// Header callback: each call holds one header line, which is not terminated, so it is copied into
// a string before sscanf reads it. A line like "Content-Length: 4096" sets the long behind
// WRITEHEADER to 4096, and other lines leave it alone. Returning the full length tells libcurl the
// line was consumed.
size_t ParseContentLength(char* data, size_t size, size_t count, void* remoteSize) {
  const size_t length = size * count;
  const std::string block(data, length);  // bounded: the block is not terminated
  long value = 0;
  if (std::sscanf(block.c_str(), "Content-Length: %ld\n", &value) == 1) *static_cast<long*>(remoteSize) = value;
  return length;
}

// Swallows any reply body so that libcurl does not write it to standard output.
size_t DiscardData(char*, size_t size, size_t count, void*) { return size * count; }

// Read callback: a pending stream error aborts the transfer; otherwise it fills libcurl's buffer
// from the file. Progress comes from the file position after the read, so position 250 of 1000
// bytes reports 25.0 along with the current trial. A return of 0 at end of file ends the body.
size_t ReadUploadData(char* buffer, size_t size, size_t count, void* data) {
  auto& run = *static_cast<UploadRun*>(data);
  if (std::ferror(run.file)) return CURL_READFUNC_ABORT;
  const size_t items = std::fread(buffer, size, count, run.file);
  const long position = std::ftell(run.file);
  const double percent = run.totalSize > 0 ? position * 100.0 / static_cast<double>(run.totalSize) : 0.0;
  if (run.progressHandler && *run.progressHandler) (*run.progressHandler)(static_cast<float>(percent), run.trial);
  return items * size;
}

}  // namespace

int upload(CURL* handle, const std::string& remotePath, const std::string& localPath, long timeout, long tries,
           const ProgressHandler& progressHandler, long retryDelay) {
  Log(LOG_INFO, "upload");
  LogUpload(TextFormat("remotepath=%s localpath=%s timeout=%i tries=%i resume=%i", remotePath.c_str(),
                       localPath.c_str(), static_cast<int>(timeout), static_cast<int>(tries), 0));
  UploadRun run;
  run.progressHandler = &progressHandler;

  std::error_code error;
  const auto length = std::filesystem::file_size(localPath, error);
  // The error code is used rather than an exception, so a missing or unreadable path simply fails
  // here; a directory is refused as well.
  if (error || std::filesystem::is_directory(localPath)) {
    LogUpload("file.Open(localpath,CFile::modeRead) failed.");
    return 0;
  }
  if (length == 0) {
    // An empty file would "arrive" as an empty one on the server: that is no upload.
    LogUpload("the local file is empty: nothing uploaded.");
    return 0;
  }
  run.totalSize = static_cast<std::int64_t>(length);

  // Binary mode keeps the bytes sent, and the offsets given to fseek, matching the size measured
  // above.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(localPath.c_str(), "rb"));
  if (!file) {
    // errno is saved at once, since the log call could change it.
    const int cause = errno;
    LogUpload("fopen(localpath) failed.");
    std::cerr << std::strerror(cause) << std::endl;
    return 0;
  }
  run.file = file.get();
  // Without a handle nothing is tried, and the deleter closes the file.
  if (!handle) return 0;

  long remoteSize = 0;
  CURLcode result = CURLE_GOT_NOTHING;  // a run without trials counts as failed

  const platform::inet::CurlTransport transport;
  transport.Apply(handle);
  curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(handle, CURLOPT_URL, remotePath.c_str());
  // A value of 0 leaves libcurl's own FTP response timeout in place.
  if (timeout != 0) curl_easy_setopt(handle, CURLOPT_FTP_RESPONSE_TIMEOUT, timeout);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, ParseContentLength);
  curl_easy_setopt(handle, CURLOPT_WRITEHEADER, &remoteSize);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, DiscardData);
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadUploadData);
  curl_easy_setopt(handle, CURLOPT_READDATA, &run);
  // Lets the folder part of the URL be created on the server when it is missing.
  curl_easy_setopt(handle, CURLOPT_FTP_CREATE_MISSING_DIRS, 1L);
  curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);

  // Trials stop at the first success. With TRIES at or below 0 none run, and the result stays the
  // failure set above.
  for (long c = 0; c < tries && result != CURLE_OK; ++c) {
    run.trial = static_cast<int>(c);
    if (c == 0) {
      curl_easy_setopt(handle, CURLOPT_APPEND, 0L);
    } else {
      // Before the pause, the handler gets -1 and the trial number to mark a new trial.
      if (progressHandler) progressHandler(-1.0f, static_cast<int>(c));
      if (retryDelay != 0) platform::SleepFor(std::chrono::milliseconds(retryDelay));
      // Reset so that a size from an earlier query is not reused when this reply carries none.
      remoteSize = 0;
      // NOBODY together with HEADER makes this perform a size query only: nothing is sent, and the
      // reply headers go to ParseContentLength.
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
      curl_easy_setopt(handle, CURLOPT_HEADER, 1L);
      result = curl_easy_perform(handle);
      // A failed query skips the upload. Its error stays in result, so the loop tries again or,
      // after the last trial, upload reports that error.
      if (result != CURLE_OK) {
        LogUpload("curl_easy_perform failed.");
        continue;
      }
      curl_easy_setopt(handle, CURLOPT_NOBODY, 0L);
      curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
      // Taking NOBODY back makes libcurl's request a download again: make it an upload.
      curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
      // ReadUploadData aborts while the error flag is set, so an error left by the previous trial
      // must be cleared first.
      std::clearerr(run.file);
      // A remote file longer than the local one is not a part of it: write it again from the start.
      const bool resumable = remoteSize >= 0 && remoteSize <= run.totalSize;
      // With a local file of 1000 bytes and 400 held remotely, reading resumes at byte 400 and the
      // remaining 600 are appended. With 1200 held remotely, reading starts at byte 0 and the
      // remote file is overwritten.
      std::fseek(run.file, resumable ? remoteSize : 0, SEEK_SET);
      curl_easy_setopt(handle, CURLOPT_APPEND, resumable ? 1L : 0L);
    }
    result = curl_easy_perform(handle);
  }
  // The file is closed here, while the handle stays with the caller.
  file.reset();
  // The run's state dies here: nothing may point at it afterwards.
  curl_easy_setopt(handle, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(handle, CURLOPT_WRITEHEADER, nullptr);
  // The connect-to setting is cleared as well, since the transport object applied above ends with
  // this call.
  curl_easy_setopt(handle, CURLOPT_CONNECT_TO, nullptr);

  // Returns 1 on success. Otherwise libcurl's text for the last error goes to standard error and
  // to the log.
  if (result == CURLE_OK) return 1;
  const char* text = curl_easy_strerror(result);
  std::cerr << text << std::endl;
  LogUpload(TextFormat("curl_easy_perform failed: %s", text));
  return 0;
}
