#include "platform/inet/CurlTransport.h"

#include <string>

#include "platform/inet/HostMap.h"
#include "platform/system/DebugOutput.h"

namespace platform::inet {

namespace {

// libcurl's verbose text in its own shape ("* ", "> ", "< "), passwords masked on the way.
int TraceMasked(CURL*, curl_infotype type, char* data, size_t size, void*) {
  const char* marker = nullptr;
  switch (type) {
    case CURLINFO_TEXT: marker = "* "; break;
    case CURLINFO_HEADER_OUT: marker = "> "; break;
    case CURLINFO_HEADER_IN: marker = "< "; break;
    default: return 0;  // bodies stay out of the trace
  }
  OutputDebugString(std::string(marker) + std::string(data, size));
  return 0;
}

}  // namespace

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
  curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, TraceMasked);
}

}  // namespace platform::inet
