#pragma once
// One HTTP request of the Internet port (see InternetSession.h): headers added by the caller, a
// body given when it is sent, and the answer's status and text afterwards. A request may be sent
// again (each send replaces the previous answer).
//
// The request carries exactly: the request line, Host, User-Agent (the session's agent), the
// headers added with AddHeaders, Content-Length for a body, and for HTTP/1.0 "Connection:
// Keep-Alive" (HTTP/1.1 keeps the connection without asking). A POST without an added
// Content-Type carries none.
//
// The answer's text is kept up to its first 64 KiB; the rest is received and dropped.
// Threading: use from one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "platform/inet/HttpConnection.h"

namespace platform::inet {

class HttpRequest {
public:
  static constexpr std::size_t kKeptReplyBytes = 64 * 1024;

  enum class HeaderMode { Add, AddIfNew };

  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // HEADERS: one or more "Name: value" lines, each ended by CR LF (the last one may lack it).
  // With AddIfNew a header whose name is already present is left out. False, with the last
  // error set, for a malformed line (nothing is added then).
  bool AddHeaders(std::string_view headers, HeaderMode mode = HeaderMode::AddIfNew);
  // Sends the request with BODY; throws InternetException when no answer could be had.
  void Send(std::string_view body = {});
  // The status of the last answer; 0 before one arrived.
  std::uint32_t StatusCode() const { return m_status; }
  // Copies up to SIZE further bytes of the answer's text into BUFFER; returns how many (0 at
  // the end).
  std::size_t Read(char* buffer, std::size_t size);

private:
  friend class HttpConnection;
  HttpRequest(std::shared_ptr<HttpConnection::Shared> connection, CURL* handle, std::string verb,
              const std::string& object, std::string version);
  static std::size_t KeepReply(char* data, std::size_t size, std::size_t count, void* request);

  std::shared_ptr<HttpConnection::Shared> m_connection;
  CURL* m_handle;
  std::string m_verb;
  std::string m_target;
  std::string m_version;
  std::vector<std::string> m_headers;
  std::uint32_t m_status{0};
  std::string m_reply;
  std::size_t m_readPosition{0};
};

}  // namespace platform::inet
