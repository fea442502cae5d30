#include "platform/system/SecretMask.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

constexpr std::string_view kMask = "***";

bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// "scheme://user:password@host": the password goes.
std::string MaskUrlPasswords(std::string text) {
  for (std::size_t scheme = text.find("://"); scheme != std::string::npos; scheme = text.find("://", scheme + 3)) {
    const std::size_t start = scheme + 3;
    const std::size_t end = text.find_first_of("/?# \t\r\n\"'<>", start);
    const std::size_t limit = end == std::string::npos ? text.size() : end;
    const std::size_t at = text.rfind('@', limit == 0 ? 0 : limit - 1);
    if (at == std::string::npos || at < start) continue;
    const std::size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > at) continue;
    text.replace(colon + 1, at - colon - 1, kMask);
  }
  return text;
}

std::string MaskTagValues(std::string text, std::string_view tag) {
  const std::string open = "<" + std::string(tag) + ">";
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + open.size())) {
    const std::size_t start = at + open.size();
    std::size_t end = text.find('<', start);
    if (end == std::string::npos) end = text.size();
    text.replace(start, end - start, kMask);
  }
  return text;
}

// Lines (or trace lines after "> ") that begin with one of the headers or commands.
std::string MaskLineValues(std::string text) {
  static constexpr std::string_view kPrefixes[] = {"Authorization:", "Proxy-Authorization:", "PASS "};
  for (std::size_t line = 0; line < text.size();) {
    std::size_t start = line;
    if (text.compare(start, 2, "> ") == 0) start += 2;
    std::size_t next = text.find('\n', line);
    std::size_t end = next == std::string::npos ? text.size() : next;
    if (end > start && text[end - 1] == '\r') --end;
    for (std::string_view prefix : kPrefixes) {
      const bool command = prefix == "PASS ";
      if (command ? text.compare(start, prefix.size(), prefix) != 0 : !StartsWithIgnoringCase(text, start, prefix))
        continue;
      std::size_t value = start + prefix.size();
      while (!command && value < end && text[value] == ' ') ++value;
      if (value >= end) break;
      const std::string replacement = command ? std::string(kMask) : " " + std::string(kMask);
      const std::size_t from = command ? value : start + prefix.size();
      text.replace(from, end - from, replacement);
      next = text.find('\n', line);
      break;
    }
    if (next == std::string::npos) break;
    line = next + 1;
  }
  return text;
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
  std::string out(text);
  if (out.find("://") != std::string::npos) out = MaskUrlPasswords(std::move(out));
  if (out.find("<uploadPassword>") != std::string::npos) out = MaskTagValues(std::move(out), "uploadPassword");
  if (out.find("uthorization:") != std::string::npos || out.find("UTHORIZATION:") != std::string::npos ||
      out.find("PASS ") != std::string::npos)
    out = MaskLineValues(std::move(out));
  return out;
}

}  // namespace platform
