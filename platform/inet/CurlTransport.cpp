#include "platform/inet/CurlTransport.h"

#include "platform/inet/HostMap.h"
#include "platform/system/DebugOutput.h"

namespace platform::inet {

CurlTransport::CurlTransport() {
  // The map is kept for the loop: the entries belong to it.
  const HostMap hosts = HostMap::FromMachine();
  for (const auto& entry : hosts.ConnectToEntries()) {
    if (curl_slist* grown = curl_slist_append(m_connectTo, entry.c_str())) m_connectTo = grown;
  }
}

CurlTransport::~CurlTransport() { curl_slist_free_all(m_connectTo); }

void CurlTransport::Apply(CURL* handle) const {
  if (!handle) return;
  curl_easy_setopt(handle, CURLOPT_CONNECT_TO, m_connectTo);
  curl_easy_setopt(handle, CURLOPT_STDERR, DebugOutputStream());
}

}  // namespace platform::inet
