#pragma once
// A connection of the Internet port to one server (see InternetSession.h). Requests opened on it
// share its connection cache, so their requests are served on one socket while the server keeps it
// open: HTTP/1.1 requests by default, HTTP/1.0 requests by asking for it ("Connection:
// Keep-Alive"). A socket the server closed in between is replaced by a new one before a request is
// sent on it. Requests also take over the transfer handles of requests that have ended, so a
// request costs no set-up of its own. The sockets close when the connection object and its last
// request are gone.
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
