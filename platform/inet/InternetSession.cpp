/*
 * Opens sessions on libcurl and connects them to servers. Open initialises libcurl's global state,
 * which the session's destructor releases. Connect builds a connection's base URL and hands out a
 * connection only after a probe has reached the server.
 */
#include "platform/inet/InternetSession.h"

#include <curl/curl.h>

#include "platform/inet/CurlTransport.h"
#include "platform/inet/HttpConnection.h"
#include "platform/inet/InternetError.h"

namespace platform::inet {

std::unique_ptr<InternetSession> InternetSession::Open(const std::string& agent, SessionOptions options) {
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
    SetLastError(kErrorInternal);
    return nullptr;
  }
  return std::unique_ptr<InternetSession>(new InternetSession(agent, options));
}

InternetSession::InternetSession(std::string agent, SessionOptions options)
    : m_agent(std::move(agent)), m_options(options) {}

InternetSession::~InternetSession() { curl_global_cleanup(); }

std::unique_ptr<HttpConnection> InternetSession::Connect(const std::string& server, std::uint16_t port,
                                                         ServiceType service) const {
  const std::string scheme = service == ServiceType::Https ? "https" : "http";
  const std::string base = scheme + "://" + server + ":" + std::to_string(port) + "/";

  // A connection is established here, so that a server that cannot be reached is known before any
  // request is prepared. The probe's socket is closed again; requests connect on their own.
  CURL* probe = curl_easy_init();
  if (!probe) {
    SetLastError(kErrorInternal);
    return nullptr;
  }
  CurlTransport transport;
  transport.Apply(probe);
  curl_easy_setopt(probe, CURLOPT_URL, base.c_str());
  // With CONNECT_ONLY the probe stops once the connection is set up and sends no request. It has
  // no share handle, so requests cannot reuse its socket.
  curl_easy_setopt(probe, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(probe, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(probe, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.connectTimeout.count()));
  const CURLcode result = curl_easy_perform(probe);
  curl_easy_cleanup(probe);
  // The probe's libcurl error becomes the thread's last error, so a caller can read why the
  // connection is null.
  if (result != CURLE_OK) {
    SetLastError(ErrorFromCurl(result));
    return nullptr;
  }
  return std::unique_ptr<HttpConnection>(new HttpConnection(base, m_agent, m_options));
}

}  // namespace platform::inet
