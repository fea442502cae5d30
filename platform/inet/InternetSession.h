#pragma once
// The Internet port's session: the agent text that every request carries and the time limits of
// its connections. A session opens connections to one server each (HttpConnection), and they
// open requests (HttpRequest). Carried by libcurl; the host map of the machine profile applies
// to every connection (HostMap.h).
//
//   auto session = InternetSession::Open("Brindle CHttpUploadBase");
//   auto connection = session->Connect("videos.brindle.example", 80);   // null: no connection
//   auto request = connection->OpenRequest("POST", "/uploadsink/UploadSink.aspx", "HTTP/1.0");
//   request->AddHeaders("Content-Type: text/plain\r\n");
//   request->Send(body);                 // throws InternetException when sending fails
//   request->StatusCode(); request->Read(buffer, 4096);
//
// Failures other than sending return null or false and set the thread's last error
// (InternetError.h). Threading: a session may be shared by threads; a connection and its
// requests belong to the thread that uses them. Connections and requests keep what they need
// alive, so they may outlive the session.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/inet/UrlParts.h"

namespace platform::inet {

class HttpConnection;

struct SessionOptions {
  // How long establishing a connection may take.
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(60)};
  // A transfer that moves no byte for this long is broken off as timed out.
  std::chrono::seconds stallTimeout{std::chrono::seconds(60)};
};

class InternetSession {
public:
  // Null when the session cannot be made.
  static std::unique_ptr<InternetSession> Open(const std::string& agent, SessionOptions options = {});
  ~InternetSession();
  InternetSession(const InternetSession&) = delete;
  InternetSession& operator=(const InternetSession&) = delete;

  // Establishes a connection to SERVER:PORT (through the host map); null when it cannot.
  std::unique_ptr<HttpConnection> Connect(const std::string& server, std::uint16_t port,
                                          ServiceType service = ServiceType::Http) const;

  const std::string& Agent() const { return m_agent; }
  const SessionOptions& Options() const { return m_options; }

private:
  InternetSession(std::string agent, SessionOptions options);
  std::string m_agent;
  SessionOptions m_options;
};

}  // namespace platform::inet
