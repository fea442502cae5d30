/*
 * Reads the "hosts" object of the machine profile, keeps entries whose values are strings, and
 * turns each key/value pair that passes the host and port checks into libcurl's
 * "host:port:address:port" form. Any pair that fails is dropped without error.
 */
#include "platform/inet/HostMap.h"

#include <algorithm>
#include <cctype>

#include "platform/system/MachineProfile.h"

namespace platform::inet {
namespace {

// The length check comes before stoul, so a long string of digits cannot overflow. Example:
// "00080" passes as 80, and "0" or "65536" fails.
bool IsPort(const std::string& text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) &&
         std::stoul(text) >= 1 && std::stoul(text) <= 65535;
}

bool IsHost(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_';
  });
}

// Splits "host" or "host:port"; false when the form is wrong.
bool Split(const std::string& text, std::string& host, std::string& port) {
  // Splits at the last colon, so "a:b:80" gives host "a:b", which IsHost rejects. Bracketed IPv6
  // forms fail the same way.
  const auto colon = text.rfind(':');
  host = colon == std::string::npos ? text : text.substr(0, colon);
  port = colon == std::string::npos ? std::string{} : text.substr(colon + 1);
  // "host:" with nothing after the colon is rejected; a port is empty only when there is no colon.
  return IsHost(host) && (port.empty() ? colon == std::string::npos : IsPort(port));
}

}  // namespace

HostMap HostMap::FromMachine() {
  std::map<std::string, std::string> entries;
  const auto& doc = Machine().document();
  // Values that are not strings are skipped.
  if (doc.contains("hosts"))
    for (const auto& [host, address] : doc["hosts"].items())
      if (address.is_string()) entries.emplace(host, address.get<std::string>());
  return HostMap(entries);
}

HostMap::HostMap(const std::map<std::string, std::string>& entries) {
  // std::map iterates in key order, so the list comes out sorted by key.
  for (const auto& [from, to] : entries) {
    std::string host, port, address, addressPort;
    if (!Split(from, host, port) || !Split(to, address, addressPort)) continue;
    m_connectTo.push_back(host + ":" + port + ":" + address + ":" + addressPort);
  }
}

}  // namespace platform::inet
