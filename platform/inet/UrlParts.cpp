/*
 * Splits an http or https URL into service type, server, port and request object, returning
 * nullopt for anything it cannot take.
 */
#include "platform/inet/UrlParts.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Text.h"

namespace platform::inet {

std::optional<UrlParts> ParseUrl(const std::string& url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  // The scheme compares as Lower makes it. Its default port, 80 or 443, stands unless the
  // authority names one.
  const std::string scheme = Lower(url.substr(0, schemeEnd));
  UrlParts parts;
  if (scheme == "http") {
    parts.serviceType = ServiceType::Http;
    parts.port = 80;
  } else if (scheme == "https") {
    parts.serviceType = ServiceType::Https;
    parts.port = 443;
  } else {
    return std::nullopt;
  }

  const auto authorityStart = schemeEnd + 3;
  // The authority runs from just after "://" to the first '/', '?' or '#', or to the end.
  const auto objectStart = url.find_first_of("/?#", authorityStart);
  const std::string authority =
      url.substr(authorityStart, objectStart == std::string::npos ? std::string::npos : objectStart - authorityStart);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  for (unsigned char c : authority)
    if (c <= ' ' || c == 0x7f) return std::nullopt;

  // The last colon starts the port, so a server name keeps any earlier colon.
  const auto colon = authority.rfind(':');
  if (colon == std::string::npos) {
    parts.server = authority;
  } else {
    parts.server = authority.substr(0, colon);
    const std::string port = authority.substr(colon + 1);
    // At most five digits keep stoul from overflowing; the range check below still rejects "99999"
    // and "0".
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) {
          return std::isdigit(c) != 0;
        }))
      return std::nullopt;
    const unsigned long number = std::stoul(port);
    if (number == 0 || number > 65535) return std::nullopt;
    parts.port = static_cast<std::uint16_t>(number);
  }
  if (parts.server.empty()) return std::nullopt;

  parts.object = objectStart == std::string::npos ? "/" : url.substr(objectStart);
  if (parts.object.front() != '/') parts.object.insert(0, "/");
  // The fragment is the browser's business, never sent.
  if (const auto hash = parts.object.find('#'); hash != std::string::npos) parts.object.erase(hash);
  return parts;
}

}  // namespace platform::inet
