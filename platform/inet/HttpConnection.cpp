/*
 * HttpConnection holds a shared_ptr to Shared, which carries the base, agent and options, a
 * libcurl share for the connection cache, and a pool of idle easy handles. OpenRequest checks the
 * verb and version, takes a handle from the pool, and passes both the handle and the shared_ptr to
 * HttpRequest. This keeps Shared alive while any request made from it exists.
 */
#include "platform/inet/HttpConnection.h"

#include <algorithm>
#include <cctype>

#include "platform/inet/HttpConnectionShared.h"
#include "platform/inet/HttpRequest.h"
#include "platform/inet/InternetError.h"

namespace platform::inet {
namespace {

void LockShare(CURL*, curl_lock_data, curl_lock_access, void* shared) {
  // libcurl calls this for every kind of shared data. One mutex covers them all, and the access
  // mode is ignored.
  static_cast<HttpConnection::Shared*>(shared)->mutex.lock();
}

void UnlockShare(CURL*, curl_lock_data, void* shared) { static_cast<HttpConnection::Shared*>(shared)->mutex.unlock(); }

bool IsToken(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    // Example: "GET" passes, while "GET X" fails on the space and "" fails as empty.
    return std::isalnum(c) != 0 || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

}  // namespace

HttpConnection::Shared::Shared(std::string base, std::string agent, SessionOptions options)
    : base(std::move(base)), agent(std::move(agent)), options(options), share(curl_share_init()) {
  // If curl_share_init failed, share is null and none of the options are set.
  if (share) {
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    // The user data is this object's address. make_shared keeps it at a fixed heap address for its
    // whole life.
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    // Only the connection cache is shared between handles.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  }
}

HttpConnection::Shared::~Shared() {
  // The handles hold on to the share: they go first.
  for (CURL* handle : idle) curl_easy_cleanup(handle);
  if (share) curl_share_cleanup(share);
}

// Handles are reused last in, first out. The lock is released before curl_easy_init, so creating a
// handle does not hold the mutex.
CURL* HttpConnection::Shared::TakeHandle() {
  {
    std::lock_guard lock(idleMutex);
    if (!idle.empty()) {
      CURL* handle = idle.back();
      idle.pop_back();
      return handle;
    }
  }
  // May return null, which OpenRequest checks.
  return curl_easy_init();
}

void HttpConnection::Shared::GiveBack(CURL* handle) {
  // At most 4 handles are kept. A fifth one given back is cleaned up instead, outside the lock.
  constexpr std::size_t kKeptHandles = 4;
  {
    std::lock_guard lock(idleMutex);
    if (idle.size() < kKeptHandles) {
      idle.push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(handle);
}

HttpConnection::HttpConnection(std::string base, std::string agent, SessionOptions options)
    : m_shared(std::make_shared<Shared>(std::move(base), std::move(agent), options)) {}

HttpConnection::~HttpConnection() = default;

std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(const std::string& verb, const std::string& object,
                                                         const std::string& version) const {
  // Any verb that is not a token, or a version other than these two, sets kErrorInternal and gives
  // null without taking a handle.
  if (!IsToken(verb) || (version != "HTTP/1.0" && version != "HTTP/1.1")) {
    SetLastError(kErrorInternal);
    return nullptr;
  }
  CURL* handle = m_shared->TakeHandle();
  if (!handle) {
    SetLastError(kErrorInternal);
    return nullptr;
  }
  return std::unique_ptr<HttpRequest>(new HttpRequest(m_shared, handle, verb, object, version));
}

}  // namespace platform::inet
