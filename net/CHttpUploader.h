#pragma once
// The chunked upload to the service's upload sink: a file is sent in chunks, each one HTTP/1.0
// POST whose multipart body names it "name;first-last;total", and the sink acknowledges a chunk by
// echoing that descriptor. The same request form asks how much of a file the sink holds and tells
// it to delete a file. Every network step is retried (CHttpUploadBase); the result is a code:
//
//   0 success             1 empty path or name      4 file size unreadable    11 no session
//   14 header refused     16 short read of a chunk  20 malformed size reply   21 bad start offset
//   22 refused by status  103 file cannot be opened 112 no connection         113 no request
//   115 retryable status or send failure kept on    120 wrong echo kept on
//
// Progress goes to the callback (fraction acknowledged, attempt) before every attempt, after every
// chunk and after every second of a wait. Threading: the uploading thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/CHttpUploadBase.h"

using UploadProgressCallback = std::function<void(float fraction, int attempt)>;

class CHttpUploader : public CHttpUploadBase {
public:
  static constexpr std::uint32_t kDefaultChunkSize = 131072;

  // Throws CHttpUploaderException "Failed to parse URL: %s" for an empty URL or one that does not
  // parse. A chunk size of 0 means the default.
  CHttpUploader(const std::string& url, std::uint32_t retryCount, std::uint32_t retryDelay,
                UploadProgressCallback progressCallback, std::uint32_t chunkSize);
  ~CHttpUploader() override;

  unsigned Upload(const std::string& localPath, std::uint32_t startOffset);
  unsigned QueryRemoteSize(const std::string& remoteName, std::uint32_t& size);
  unsigned DeleteRemote(const std::string& remoteName, std::uint32_t size);
  // As the base, and a progress report after every second.
  void Wait() override;

  // Parses a size reply "name;first-last;total"; false when it has not that form.
  static bool ParseSizeReply(const std::string& reply, std::uint32_t& total);

  std::uint32_t m_chunkSize;
  UploadProgressCallback m_progressCallback;
  float m_progress{0.0f};
  int m_attempt{0};

private:
  void Report() const;
  // The send step shared by all three exchanges. ECHO: the reply that completes it (empty: any
  // reply below 300). Returns 0 or the final code.
  unsigned SendRetried(platform::inet::HttpRequest& request, std::string_view body, const std::string* echo);
  // The connect step, retried; null when it failed (the last error is then recorded).
  std::unique_ptr<platform::inet::HttpConnection> ConnectRetried(platform::inet::InternetSession& session,
                                                                 const std::function<void(unsigned)>& before);
  // The open-request step, retried, and the Content-Type header: 0, 113 or 14 (error recorded).
  unsigned OpenPostRetried(platform::inet::HttpConnection& connection, const std::string& boundary,
                           const std::function<void(unsigned)>& before,
                           std::unique_ptr<platform::inet::HttpRequest>& request);
  // Connect, boundary, open request and header of a size query or delete, then the send step.
  unsigned Exchange(const std::string& descriptor);
};
