#pragma once
// What every libcurl transfer of the program gets from the platform, whoever sets its other
// options: the host map of the machine profile (HostMap.h) as libcurl's connect-to list, and the
// debugger output (platform/system/DebugOutput.h) as the stream of libcurl's verbose text.
// libcurl's verbose text goes through a trace function that masks passwords
// (platform/system/SecretMask.h). None of this changes a byte on the wire.
//
//   CurlTransport transport;        // lives at least as long as the transfers it is applied to
//   transport.Apply(handle);
//
// Threading: one object per thread that uses it.

#include <curl/curl.h>

namespace platform::inet {

class CurlTransport {
public:
  CurlTransport();
  ~CurlTransport();
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void Apply(CURL* handle) const;

private:
  curl_slist* m_connectTo{nullptr};
};

}  // namespace platform::inet
