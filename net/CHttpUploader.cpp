/*
 * Uploads a local file in chunks, each sent as its own multipart POST. The descriptor
 * "name;first-last;size" must be echoed back in the reply for the chunk to count. Upload opens the
 * file, connects once, then loops over the chunks. ConnectRetried, OpenPostRetried and SendRetried
 * wrap the network steps in RunRetried and return a numeric code, 0 on success. Exchange sends a
 * descriptor with no data, which QueryRemoteSize and DeleteRemote use for the remote copy. The
 * progress callback hears before each attempt, after each chunk and each second of a wait.
 */
#include "net/CHttpUploader.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "net/CHttpUploaderException.h"
#include "platform/base/Text.h"
#include "platform/inet/InternetException.h"
#include "platform/system/Sleep.h"

using platform::Printf;

namespace {

bool IsRetryableStatus(std::uint32_t status) {
  return status == 404 || status == 408 || status == 500 || status == 502 || status == 503;
}

// A decimal number as the sink writes it; reading stops at the first other character. False
// when it does not fit 32 bits.
bool ReadNumber(const std::string& text, std::uint32_t& value) {
  // Accumulates in 64 bits and checks after each digit, so "4294967296" fails while "4294967295"
  // passes. A text with no leading digit reads as 0.
  std::uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<unsigned>(c - '0');
    if (number > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  value = static_cast<std::uint32_t>(number);
  return true;
}

}  // namespace

// A chunk size of 0 falls back to kDefaultChunkSize. Each construction resets the process-wide
// last error to 0.
CHttpUploader::CHttpUploader(const std::string& url, std::uint32_t retryCount, std::uint32_t retryDelay,
                             UploadProgressCallback progressCallback, std::uint32_t chunkSize)
    : CHttpUploadBase(url, retryCount, retryDelay),
      m_chunkSize(chunkSize ? chunkSize : kDefaultChunkSize),
      m_progressCallback(std::move(progressCallback)) {
  if (!ParseUrl()) throw CHttpUploaderException(Printf("Failed to parse URL: %s", url.c_str()));
  SetLastInternetError(0);
}

CHttpUploader::~CHttpUploader() = default;

// Passes the fraction done (from 0 to 1) and the attempt index to the callback; does nothing
// without a callback.
void CHttpUploader::Report() const {
  if (m_progressCallback) m_progressCallback(m_progress, m_attempt);
}

// Overrides the base wait to report once per second, so the caller keeps hearing progress during a
// pause.
void CHttpUploader::Wait() {
  const auto start = platform::ClockNow();
  for (std::uint32_t second = 1; second <= m_retryDelay; ++second) {
    platform::SleepUntil(start + std::chrono::seconds(second));
    Report();
  }
}

unsigned CHttpUploader::SendRetried(platform::inet::HttpRequest& request, std::string_view body,
                                    const std::string* echo) {
  // CODE keeps the reason for the latest failed attempt: 115 for an exception or a retryable
  // status, 120 when the reply does not equal ECHO, and 22 for any other status. It is returned
  // only when the step did not end Done.
  unsigned code = 0;
  const auto outcome = RunRetried(
      [this](unsigned a) {
        m_attempt = static_cast<int>(a);
        Report();
      },
      [&](unsigned) {
        try {
          request.Send(body);
        } catch (const platform::inet::InternetException&) {
          code = 115;
          return Attempt::Failed;
        }
        ReadReply(request);
        if (m_statusCode < 300) {
          // When ECHO is given, a success status is not enough: the reply must equal it exactly. A
          // mismatching reply is retried like a transport failure.
          if (!echo || m_response == *echo) return Attempt::Done;
          code = 120;
          return Attempt::Failed;
        }
        if (IsRetryableStatus(m_statusCode)) {
          code = 115;
          return Attempt::Failed;
        }
        code = 22;
        return Attempt::Final;
      });
  return outcome == Attempt::Done ? 0 : code;
}

unsigned CHttpUploader::Upload(const std::string& localPath, std::uint32_t startOffset) {
  // Returns 1 for an empty path, and 4 when the size cannot be read or exceeds 32 bits.
  if (localPath.empty()) return 1;
  std::error_code error;
  const auto fileSize = std::filesystem::file_size(localPath, error);
  // Sizes travel as 32-bit numbers: a larger file cannot be described to the sink.
  if (error || fileSize > std::numeric_limits<std::uint32_t>::max()) return 4;
  const auto size = static_cast<std::uint32_t>(fileSize);

  auto* session = OpenSession();
  if (!session) {
    RecordLastError();
    return 11;
  }
  // Progress is reset and reported before the offset check, so the caller sees 0 even when nothing
  // is sent.
  m_progress = 0.0f;
  m_attempt = 0;
  Report();

  // An offset at or past the end returns 21. This also covers an empty file, and it keeps chunk
  // non-zero for the division below.
  if (startOffset >= size) return 21;
  const std::uint32_t remaining = size - startOffset;
  // Example: size 10000, offset 1000 and chunk size 4096 give remaining 9000, chunk 4096 and
  // chunks 2 + 1 = 3. The last chunk carries 9000 - 8192 = 808 bytes.
  const std::uint32_t chunk = remaining < m_chunkSize ? remaining : m_chunkSize;
  const std::uint32_t chunks = remaining / chunk + (remaining % chunk ? 1 : 0);

  const auto before = [this](unsigned a) {
    m_attempt = static_cast<int>(a);
    Report();
  };

  // Open the file.
  std::ifstream file;
  bool seekFailed = false;
  // Opening the file is retried like a network step. A failed seek ends the step at once as Final
  // and returns 21. Open failures that outlast all attempts return 103.
  const auto opened = RunRetried(before, [&](unsigned) {
    file.open(localPath, std::ios::binary);
    if (!file) {
      file.clear();
      return Attempt::Failed;
    }
    if (startOffset != 0 && !file.seekg(startOffset)) {
      file.close();
      seekFailed = true;
      return Attempt::Final;
    }
    return Attempt::Done;
  });
  if (seekFailed) return 21;
  if (opened != Attempt::Done) {
    RecordLastError();
    return 103;
  }

  // Connect.
  const auto connection = ConnectRetried(*session, before);
  // Returns 112 when no attempt made a connection.
  if (!connection) return 112;

  const std::string boundary = MakeBoundary();
  // Only the file name, with ";" doubled, goes into the descriptor; the local directory does not.
  const std::string name = EscapeName(std::filesystem::path(localPath).filename().string());
  // One buffer serves every chunk: part header, the chunk's bytes, closing line.
  std::unique_ptr<char[]> body;
  std::size_t capacity = 0;
  for (std::uint32_t k = 0; k < chunks; ++k) {
    // Stays within 32 bits: first + length never exceeds size, which was checked to fit.
    const std::uint32_t first = startOffset + k * chunk;
    const std::uint32_t length = k + 1 < chunks ? chunk : remaining - chunk * (chunks - 1);
    const std::uint32_t last = first + length - 1;
    // In the example above, the first chunk of take1.wav is described as
    // "take1.wav;1000-5095;10000".
    const std::string descriptor = Printf("%s;%u-%u;%u", name.c_str(), first, last, size);

    std::unique_ptr<platform::inet::HttpRequest> request;
    // Each chunk gets a fresh request on the one connection. Any failure returns OpenPostRetried's
    // code.
    if (const unsigned code = OpenPostRetried(*connection, boundary, before, request)) return code;

    const std::string header = PartHeader(boundary, descriptor);
    const std::string trailer = PartTrailer(boundary);
    const std::size_t bodySize = header.size() + length + trailer.size();
    // The buffer only grows. Uninitialised storage is enough, because the header, the data and the
    // trailer overwrite all bodySize bytes.
    if (bodySize > capacity) {
      body = std::make_unique_for_overwrite<char[]>(bodySize);
      capacity = bodySize;
    }
    std::memcpy(body.get(), header.data(), header.size());
    // Reads the chunk straight into its place after the header. A short read returns 16.
    file.read(body.get() + header.size(), length);
    if (static_cast<std::uint32_t>(file.gcount()) != length) {
      RecordLastError();
      return 16;
    }
    std::memcpy(body.get() + header.size() + length, trailer.data(), trailer.size());

    // The descriptor is also the expected reply, so the range must be confirmed before progress
    // advances.
    if (const unsigned code = SendRetried(*request, std::string_view(body.get(), bodySize), &descriptor)) {
      RecordLastError();
      return code;
    }
    // Progress is the chunk's end over the file size: 5096 / 10000 = 0.5096 after the first chunk
    // of the example.
    m_progress = static_cast<float>(static_cast<double>(first + length) / size);
    Report();
  }
  return 0;
}

std::unique_ptr<platform::inet::HttpConnection> CHttpUploader::ConnectRetried(
    platform::inet::InternetSession& session, const std::function<void(unsigned)>& before) {
  std::unique_ptr<platform::inet::HttpConnection> connection;
  // The outcome is not used: a connection that is still null after all attempts signals the
  // failure.
  RunRetried(before, [&](unsigned) {
    connection = session.Connect(m_server, m_port, static_cast<platform::inet::ServiceType>(m_serviceType));
    return connection ? Attempt::Done : Attempt::Failed;
  });
  if (!connection) RecordLastError();
  return connection;
}

unsigned CHttpUploader::OpenPostRetried(platform::inet::HttpConnection& connection, const std::string& boundary,
                                        const std::function<void(unsigned)>& before,
                                        std::unique_ptr<platform::inet::HttpRequest>& request) {
  RunRetried(before, [&](unsigned) {
    // Each attempt replaces REQUEST, so it is null only when the last attempt failed.
    request = connection.OpenRequest("POST", m_object, "HTTP/1.0");
    return request ? Attempt::Done : Attempt::Failed;
  });
  if (!request) {
    RecordLastError();
    return 113;
  }
  // The multipart Content-Type header is added once per request. Failure returns 14.
  if (!request->AddHeaders(ContentTypeHeader(boundary))) {
    RecordLastError();
    return 14;
  }
  return 0;
}

// Runs one exchange without data: connect, open a POST and send, with no echo check. The reply is
// left in m_response for the caller.
unsigned CHttpUploader::Exchange(const std::string& descriptor) {
  auto* session = OpenSession();
  if (!session) {
    RecordLastError();
    return 11;
  }
  m_attempt = 0;
  const auto before = [this](unsigned a) {
    m_attempt = static_cast<int>(a);
    Report();
  };
  const auto connection = ConnectRetried(*session, before);
  if (!connection) return 112;
  const std::string boundary = MakeBoundary();
  std::unique_ptr<platform::inet::HttpRequest> request;
  if (const unsigned code = OpenPostRetried(*connection, boundary, before, request)) return code;
  // MakeBody with empty data still sends the part header and trailer, so the descriptor reaches
  // the other end.
  if (const unsigned code = SendRetried(*request, MakeBody(boundary, descriptor, {}), nullptr)) {
    RecordLastError();
    return code;
  }
  return 0;
}

unsigned CHttpUploader::QueryRemoteSize(const std::string& remoteName, std::uint32_t& size) {
  if (remoteName.empty()) return 1;
  // Sends the range 0-0 with size 0 and reads the size from m_response. A reply that cannot be
  // parsed returns 20.
  if (const unsigned code = Exchange(Printf("%s;0-0;0", EscapeName(remoteName).c_str()))) return code;
  std::uint32_t total = 0;
  if (!ParseSizeReply(m_response, total)) return 20;
  size = total;
  return 0;
}

unsigned CHttpUploader::DeleteRemote(const std::string& remoteName, std::uint32_t size) {
  if (remoteName.empty()) return 1;
  // The request sent is the range 1-0 together with SIZE.
  return Exchange(Printf("%s;1-0;%u", EscapeName(remoteName).c_str(), size));
}

bool CHttpUploader::ParseSizeReply(const std::string& reply, std::uint32_t& total) {
  if (reply.empty() || reply.find(';') == std::string::npos) return false;
  // The name may carry doubled ";;": it ends at the first single ";".
  std::size_t nameEnd = 0;
  while (true) {
    // Skips doubled ";;" pairs: in "a;;b;0-99;100" the name ends at index 4.
    nameEnd = reply.find(';', nameEnd);
    if (nameEnd == std::string::npos) return false;
    if (nameEnd + 1 < reply.size() && reply[nameEnd + 1] == ';') {
      nameEnd += 2;
      continue;
    }
    break;
  }
  if (nameEnd == 0) return false;  // no name at all
  // The rest splits at ";" with empty pieces skipped.
  std::vector<std::string> tokens;
  std::string token;
  // Running to reply.size() inclusive flushes the last token, and empty pieces are dropped:
  // ";0-99;;100" yields "0-99" and "100".
  for (std::size_t i = nameEnd + 1; i <= reply.size(); ++i) {
    if (i == reply.size() || reply[i] == ';') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += reply[i];
    }
  }
  if (tokens.size() < 2) return false;
  const std::string& range = tokens[0];
  const auto dash = range.find('-');
  if (dash == std::string::npos) return false;
  const std::string firstText = range.substr(0, dash);
  std::string lastText = range.substr(dash + 1);
  // A second dash cuts off the rest of the last field: "0-99-7" reads as 0 and 99.
  if (const auto more = lastText.find('-'); more != std::string::npos) lastText.erase(more);
  if (firstText.empty() || lastText.empty()) return false;
  std::uint32_t first = 0, last = 0, value = 0;
  if (!ReadNumber(firstText, first) || !ReadNumber(lastText, last) || !ReadNumber(tokens[1], value)) return false;
  // The result is the token after the range: "a;0-99;100" gives 100.
  total = value;
  return true;
}
