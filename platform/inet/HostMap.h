#pragma once
// The host map: the machine profile's "hosts" section, which sends connections for a service host
// to a local address instead, so that the default service URLs reach the local service.
//
//   "hosts": { "www.brindle.example": "127.0.0.1:8080",        every port of that host
//              "videos.brindle.example:21": "127.0.0.1:2121" }  only port 21 of that host
//
// The request itself is unchanged (its Host header and request target still name the service
// host); only the address connected to differs. Entries that do not have these forms are left
// out. Pure value type: any thread.

#include <map>
#include <string>
#include <vector>

namespace platform::inet {

class HostMap {
public:
  // From the profile in force.
  static HostMap FromMachine();
  // From a map of "host" or "host:port" to "address:port" (or "address", keeping the port).
  explicit HostMap(const std::map<std::string, std::string>& entries);

  // libcurl's connect-to form: "host:port:address:port", with an empty port for "any" / "same".
  const std::vector<std::string>& ConnectToEntries() const { return m_connectTo; }

private:
  std::vector<std::string> m_connectTo;
};

}  // namespace platform::inet
