#pragma once
// A URL taken apart as the Internet classes need it: scheme, server, port and the object (path and
// query) that goes on the request line.
//
//   http://host/path?x=1   -> server "host", port 80, object "/path?x=1"
//   http://host:8080       -> server "host", port 8080, object "/"
//
// Only http and https are understood. A URL with an empty host, a user part, or a port that is not
// a number from 1 to 65535 does not parse. Pure functions: any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace platform::inet {

enum class ServiceType : std::uint32_t { Http = 3, Https = 4 };

struct UrlParts {
  ServiceType serviceType{ServiceType::Http};
  std::string server;
  std::string object;
  std::uint16_t port{80};
};

std::optional<UrlParts> ParseUrl(const std::string& url);

}  // namespace platform::inet
