#pragma once
// A connection of the Internet port to one server (see InternetSession.h). Requests opened on it
// share its connection cache, so HTTP/1.1 requests are served on one socket while the server keeps
// it open. HTTP/1.0 requests ask for no persistent connection: each one connects anew and closes
// after its answer.
// Threading: use from one thread.

#include <memory>
#include <string>

#include "platform/inet/InternetSession.h"

namespace platform::inet {

class HttpRequest;

class HttpConnection {
public:
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // VERB is "GET", "POST" or another method; OBJECT the request target (path and query) as it goes
  // on the request line (bytes that cannot stand there, controls and blanks, are %-escaped);
  // VERSION "HTTP/1.0" or "HTTP/1.1". Null, with the last error set, when it cannot be opened.
  std::unique_ptr<HttpRequest> OpenRequest(const std::string& verb, const std::string& object,
                                           const std::string& version) const;

  struct Shared;

private:
  friend class InternetSession;
  HttpConnection(std::string base, std::string agent, SessionOptions options);
  std::shared_ptr<Shared> m_shared;
};

}  // namespace platform::inet
