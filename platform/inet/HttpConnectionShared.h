#pragma once
// What a connection's requests share with it and keep alive: the server's base URL, the session's
// agent and limits, the host map and libcurl's connection cache. Internal to the Internet port.

#include <curl/curl.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/inet/CurlTransport.h"
#include "platform/inet/HttpConnection.h"

namespace platform::inet {

struct HttpConnection::Shared {
  Shared(std::string base, std::string agent, SessionOptions options);
  ~Shared();
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  std::string base;  // "http://server:port/"
  std::string agent;
  SessionOptions options;
  CurlTransport transport;
  std::mutex mutex;  // guards the connection cache
  CURLSH* share{nullptr};
  // Transfer handles of ended requests, for the next requests to take (they keep libcurl's own
  // set-up between transfers).
  std::mutex idleMutex;
  std::vector<CURL*> idle;

  CURL* TakeHandle();
  void GiveBack(CURL* handle);
};

}  // namespace platform::inet
