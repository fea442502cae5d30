/*
 * Builds and runs one HTTP exchange on a libcurl transfer handle borrowed from the connection's
 * shared state. AddHeaders keeps header lines whole. Send resets the handle, sets the connection's
 * transport, share handle and limits, turns the lines into a header list and performs the
 * transfer. KeepReply collects the answer's text, which Read hands out afterwards. The destructor
 * resets the handle before giving it back.
 */
#include "platform/inet/HttpRequest.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/base/Text.h"
#include "platform/inet/HttpConnectionShared.h"
#include "platform/inet/InternetError.h"
#include "platform/inet/InternetException.h"
#include "platform/system/DebugOutput.h"

namespace platform::inet {
namespace {

// Percent-escapes control bytes, blanks and DEL; every other byte passes unchanged, '%' and bytes
// above 0x7f included. Example: "/a b" gives "/a%20b", since 0x20 yields hex digits 2 and 0. An
// empty object yields "/".
std::string EscapeTarget(const std::string& object) {
  static const char hex[] = "0123456789ABCDEF";
  std::string target;
  for (unsigned char c : object) {
    if (c <= ' ' || c == 0x7f) {
      target += '%';
      target += hex[c >> 4];
      target += hex[c & 0xf];
    } else {
      target += static_cast<char>(c);
    }
  }
  return target.empty() ? "/" : target;
}

// The name is the text before the first colon, or the whole line if there is none, put through
// Lower; Send compares it with "content-type".
std::string NameOf(const std::string& header) { return Lower(header.substr(0, header.find(':'))); }

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpRequest::HttpRequest(std::shared_ptr<HttpConnection::Shared> connection, CURL* handle, std::string verb,
                         const std::string& object, std::string version)
    : m_connection(std::move(connection)),
      m_handle(handle),
      m_verb(std::move(verb)),
      m_target(EscapeTarget(object)),
      m_version(std::move(version)) {}

// Resetting first drops this request's options, among them the write data pointing at this object,
// before another request can take the handle.
HttpRequest::~HttpRequest() {
  curl_easy_reset(m_handle);
  m_connection->GiveBack(m_handle);
}

// Every line is checked before any is kept, so a malformed line anywhere leaves m_headers as it
// was.
bool HttpRequest::AddHeaders(std::string_view headers, HeaderMode mode) {
  std::vector<std::string> lines;
  while (!headers.empty()) {
    const auto end = headers.find("\r\n");
    std::string line(headers.substr(0, end));
    headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 2);
    if (line.empty()) continue;
    const auto colon = line.find(':');
    // A lone CR or LF can still be here, since only CR LF pairs were split off.
    const bool malformed = colon == std::string::npos || colon == 0 ||
                           std::any_of(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }) ||
                           std::any_of(line.begin(), line.begin() + static_cast<long>(colon),
                                       [](unsigned char c) { return c <= ' ' || c == 0x7f; });
    if (malformed) {
      SetLastError(kErrorInternal);
      return false;
    }
    lines.push_back(std::move(line));
  }
  // Presence is checked against m_headers as it grows. With AddIfNew, "A: 1\r\nA: 2" adds only "A:
  // 1"; Add keeps both.
  for (auto& line : lines) {
    const bool present = std::any_of(m_headers.begin(), m_headers.end(),
                                     [&](const std::string& h) { return NameOf(h) == NameOf(line); });
    if (mode == HeaderMode::AddIfNew && present) continue;
    m_headers.push_back(std::move(line));
  }
  return true;
}

// Every byte is reported as taken, since a smaller count makes libcurl abort. Example: with 60 KiB
// kept, an 8 KiB chunk finds 4 KiB of room; 4 KiB are appended and 8192 is returned.
std::size_t HttpRequest::KeepReply(char* data, std::size_t size, std::size_t count, void* request) {
  auto& self = *static_cast<HttpRequest*>(request);
  const std::size_t bytes = size * count;
  const std::size_t room = kKeptReplyBytes - std::min(kKeptReplyBytes, self.m_reply.size());
  self.m_reply.append(data, std::min(room, bytes));
  return bytes;
}

// The previous answer is cleared first, so a send that throws leaves status 0 and nothing to read.
void HttpRequest::Send(std::string_view body) {
  m_status = 0;
  m_reply.clear();
  m_readPosition = 0;

  CURL* h = m_handle;
  // The handle may carry options from an earlier send or another request.
  curl_easy_reset(h);
  const auto& shared = *m_connection;
  shared.transport.Apply(h);
  if (shared.share) curl_easy_setopt(h, CURLOPT_SHARE, shared.share);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // libcurl's own account of the exchange goes to the debugger output when that is on.
  if (platform::DebugOutputEnabled()) curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_URL, shared.base.c_str());
  curl_easy_setopt(h, CURLOPT_REQUEST_TARGET, m_target.c_str());
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                   m_version == "HTTP/1.0" ? static_cast<long>(CURL_HTTP_VERSION_1_0)
                                           : static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_USERAGENT, shared.agent.c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(shared.options.connectTimeout.count()));
  // At a limit of 1 byte per second, stallTimeout seconds without a byte end the transfer as timed
  // out, which ErrorFromCurl maps to kErrorTimeout.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(shared.options.stallTimeout.count()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpRequest::KeepReply);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);

  // Only the headers asked for: libcurl's own Accept and Expect are taken out, and so is the
  // form Content-Type it would give a POST that has none.
  std::unique_ptr<curl_slist, SlistDeleter> list;
  // A non-empty list keeps its head, so the pointer is released before reset; otherwise reset
  // would free it. A line that cannot be appended is left out.
  auto append = [&list](const std::string& line) {
    if (curl_slist* grown = curl_slist_append(list.get(), line.c_str())) {
      (void)list.release();
      list.reset(grown);
    }
  };
  bool hasContentType = false;
  for (const auto& header : m_headers) {
    append(header);
    hasContentType = hasContentType || NameOf(header) == "content-type";
  }
  // An HTTP/1.0 request asks to keep the connection for the next requests. libcurl checks a kept
  // socket before it sends on it, and sends once more on a new one when the server had closed it
  // before answering.
  if (m_version == "HTTP/1.0") append("Connection: Keep-Alive");
  // A header with nothing after its colon makes libcurl leave out its own header of that name.
  append("Accept:");
  append("Expect:");
  if (!hasContentType) append("Content-Type:");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());

  static const char kEmpty[] = "";
  const char* data = body.empty() ? kEmpty : body.data();
  // Every verb except a bodiless GET goes out as a POST with the body and its length, renamed
  // unless it is POST: "PUT" with body "x" sends PUT with Content-Length 1.
  if (m_verb == "GET" && body.empty()) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, data);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    if (m_verb != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m_verb.c_str());
  }

  const CURLcode result = curl_easy_perform(h);
  // The list and the body belong to this call only.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, nullptr);
  // The partial answer is dropped, and the error is both set as the last error and carried by the
  // exception.
  if (result != CURLE_OK) {
    const std::uint32_t code = ErrorFromCurl(result);
    SetLastError(code);
    m_reply.clear();
    throw InternetException(code, curl_easy_strerror(result));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  m_status = static_cast<std::uint32_t>(status);
}

// Send resets m_readPosition with m_reply, so it never passes the reply's size; at the end count
// is 0.
std::size_t HttpRequest::Read(char* buffer, std::size_t size) {
  const std::size_t count = std::min(size, m_reply.size() - m_readPosition);
  if (count) std::memcpy(buffer, m_reply.data() + m_readPosition, count);
  m_readPosition += count;
  return count;
}

}  // namespace platform::inet
