/*
 * Checks one upload-sink request against the chunked protocol and sorts it into a chunk, a size
 * query or a delete. The one-argument parse finds the Content-Type header and splits the whole
 * body into opening, data and closing with SinkBodyParts::of. It then runs the parts-based parse
 * and, only on success, copies the data bytes out of the body. The parts-based parse checks the
 * request line, headers, boundary, the part's fixed headers and the closing line in that order,
 * then reads the descriptor and derives the kind and store name. The first broken rule fills
 * `reason`, with printable keeping each message to one short line.
 */
#include "service/SinkRequest.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace brindle {

namespace {

// The sizes are compared first so that std::equal, given only b's start, never reads past b. Each
// char goes through unsigned char because std::tolower on a negative char is undefined.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Reads a plain decimal number: digits only, no leading zeros, at most 2^32 - 1.
std::optional<std::uint32_t> parseNumber(std::string_view text) {
  // The largest 32-bit value has ten digits, so longer text is refused before the loop. Ten-digit
  // text that still overflows, such as "4294967296", is caught by the final check. "0" is
  // accepted, while "07" and "" are not.
  if (text.empty() || text.size() > 10) return std::nullopt;
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // With at most ten digits the 64-bit accumulator cannot overflow, so the range check can wait
    // until the end.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The boundary a client makes: sixteen hyphens and a tick count in upper-case hexadecimal
// without leading zeros (at most eight digits).
bool isValidBoundary(std::string_view boundary) {
  constexpr std::string_view hyphens{"----------------"};
  // substr clamps, so a boundary shorter than sixteen bytes compares unequal and is refused.
  if (boundary.substr(0, hyphens.size()) != hyphens) return false;
  const auto hex = boundary.substr(hyphens.size());
  // Only upper-case hexadecimal digits are accepted. "----------------1A2B" passes;
  // "----------------0A" and "----------------1a" fail; a lone "0" after the hyphens passes.
  if (hex.empty() || hex.size() > 8) return false;
  if (hex.size() > 1 && hex.front() == '0') return false;
  return std::all_of(hex.begin(), hex.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// Renders at most the first 80 bytes for a reason message. CR and LF become \r and \n, and other
// bytes below 0x20 or from 0x7f up become \x and two lower-case hex digits, so a byte 0x07 shows
// as "\x07". "..." marks a cut.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, 80)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (u < 0x20 || u >= 0x7f) {
      static constexpr char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    } else out += c;
  }
  if (text.size() > 80) out += "...";
  return out;
}

// Keeps what follows the last '/' or '\', so "C:\dir\a.bin" gives "a.bin". A name ending in a
// separator gives "", which isSafeStoreName then refuses.
std::string baseName(std::string_view name) {
  const auto slash = name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

}  // namespace

// The rules are checked in a fixed order so that `reason` names the first one broken. Bytes below
// 0x20 and 0x7f are refused, while bytes from 0x80 up pass.
bool isSafeStoreName(std::string_view name, std::string& reason) {
  if (name.empty()) {
    reason = "file name is empty";
    return false;
  }
  if (name == "." || name == "..") {
    reason = "file name \"" + std::string(name) + "\" is refused";
    return false;
  }
  if (name.find_first_of("/\\") != std::string_view::npos) {
    reason = "file name \"" + printable(name) + "\" carries a path separator";
    return false;
  }
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      reason = "file name \"" + printable(name) + "\" carries a control character";
      return false;
    }
  }
  return true;
}

// The name runs up to the first ';' that is not part of a ";;" pair; each pair adds one ';'. For
// "a;;b;0-9;20" the name is "a;b", first is 0, last is 9 and total is 20.
std::optional<SinkDescriptor> SinkDescriptor::parse(std::string_view text, std::string& reason) {
  SinkDescriptor d;
  std::size_t i = 0;
  for (;; ++i) {
    // Running out of text without a lone ';' means the descriptor has no range part.
    if (i == text.size()) {
      reason = "descriptor \"" + printable(text) + "\" has no range: expected name;first-last;total";
      return std::nullopt;
    }
    if (text[i] != ';') {
      d.name += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == ';') {
      d.name += ';';
      ++i;
    } else {
      break;
    }
  }
  if (d.name.empty()) {
    reason = "descriptor \"" + printable(text) + "\" has an empty file name";
    return std::nullopt;
  }
  // dash and semi are the first '-' and ';' after the name. Everything after semi is the total, so
  // a trailing ";x" or a second '-' inside "last" fails parseNumber.
  const auto rest = text.substr(i + 1);
  const auto dash = rest.find('-');
  const auto semi = rest.find(';');
  if (dash == std::string_view::npos || semi == std::string_view::npos || dash > semi) {
    reason = "descriptor \"" + printable(text) + "\": expected first-last;total after the name";
    return std::nullopt;
  }
  const auto first = parseNumber(rest.substr(0, dash));
  const auto last = parseNumber(rest.substr(dash + 1, semi - dash - 1));
  const auto total = parseNumber(rest.substr(semi + 1));
  if (!first || !last || !total) {
    reason = "descriptor \"" + printable(text) +
             "\": first, last and total must be plain decimal numbers of 32 bits";
    return std::nullopt;
  }
  d.first = *first;
  d.last = *last;
  d.total = *total;
  return d;
}

// The inverse of the name scan in parse: "a;b" gives "a;;b", so format() yields text that parse
// reads back to the same values.
std::string SinkDescriptor::escapeName(std::string_view name) {
  std::string out;
  for (char c : name) {
    out += c;
    if (c == ';') out += ';';
  }
  return out;
}

std::string SinkDescriptor::format() const {
  return escapeName(name) + ";" + std::to_string(first) + "-" + std::to_string(last) + ";" +
         std::to_string(total);
}

// The opening ends after the first CR LF CR LF, or covers the whole body when there is none. The
// closing is the last min(closingSize, rest) bytes, and the data lies between them. For a 100-byte
// body whose opening is 40 bytes, with closingSize 24, that gives opening 40, dataSize 36 and a
// 24-byte closing.
SinkBodyParts SinkBodyParts::of(std::string_view body, std::size_t closingSize) {
  const auto end = body.find("\r\n\r\n");
  const auto openingSize = end == std::string_view::npos ? body.size() : end + 4;
  const auto rest = body.substr(openingSize);
  const auto closingLength = std::min(closingSize, rest.size());
  return SinkBodyParts{body.substr(0, openingSize), rest.size() - closingLength,
                       rest.substr(rest.size() - closingLength)};
}

// Without the expected prefix this returns empty, so of() keeps no closing; the parts-based parse
// then refuses the Content-Type anyway.
std::string SinkBodyParts::closingFor(std::string_view contentType) {
  constexpr std::string_view typePrefix{"multipart/form-data; boundary="};
  if (contentType.substr(0, typePrefix.size()) != typePrefix) return {};
  return "\r\n--" + std::string(contentType.substr(typePrefix.size())) + "--\r\n";
}

// Only the first Content-Type is used here, to size the closing; a repeated header is refused
// inside the parts-based parse.
std::optional<SinkRequest> SinkRequest::parse(const SinkHttpRequest& request, std::string& reason) {
  std::string_view contentType;
  for (const auto& [name, value] : request.headers)
    if (equalsIgnoreCase(name, "Content-Type")) {
      contentType = value;
      break;
    }
  const auto parts = SinkBodyParts::of(request.body, SinkBodyParts::closingFor(contentType).size());
  auto result = parse(request, parts, reason);
  // The data is copied only after every check passed, as the dataSize bytes that follow the
  // opening.
  if (result) result->m_data = request.body.substr(parts.opening.size(), parts.dataSize);
  return result;
}

std::optional<SinkRequest> SinkRequest::parse(const SinkHttpRequest& request, const SinkBodyParts& body,
                                              std::string& reason) {
  // The method and the version are compared exactly and case-sensitively.
  if (request.method != "POST") {
    reason = "request line: method is " + printable(request.method) + ", expected POST";
    return std::nullopt;
  }
  if (request.version != "HTTP/1.0") {
    reason = "request line: protocol is " + printable(request.version) + ", expected HTTP/1.0";
    return std::nullopt;
  }

  // Every occurrence is collected so that repeats can be told apart from a single header.
  // Transfer-Encoding is refused as soon as it is seen, ahead of all header checks after it.
  std::vector<std::string_view> agents, contentTypes;
  for (const auto& [name, value] : request.headers) {
    if (equalsIgnoreCase(name, "User-Agent")) agents.push_back(value);
    if (equalsIgnoreCase(name, "Content-Type")) contentTypes.push_back(value);
    if (equalsIgnoreCase(name, "Transfer-Encoding")) {
      reason = "Transfer-Encoding is not allowed: the body is sent whole with its Content-Length";
      return std::nullopt;
    }
  }
  // There must be exactly one User-Agent, equal to kUserAgent. A repeated header overwrites the
  // value-based reason, so duplicates are reported as such even when the first copy is right.
  if (agents.size() != 1 || agents.front() != kUserAgent) {
    reason = agents.empty() ? "User-Agent is missing, expected \"" + std::string(kUserAgent) + "\""
                            : "User-Agent is \"" + printable(agents.front()) + "\", expected \"" +
                                  std::string(kUserAgent) + "\"";
    if (agents.size() > 1) reason = "User-Agent is sent more than once";
    return std::nullopt;
  }
  if (contentTypes.size() != 1) {
    reason = contentTypes.empty() ? "Content-Type is missing" : "Content-Type is sent more than once";
    return std::nullopt;
  }
  constexpr std::string_view typePrefix{"multipart/form-data; boundary="};
  const auto contentType = contentTypes.front();
  if (contentType.substr(0, typePrefix.size()) != typePrefix) {
    reason = "Content-Type is \"" + printable(contentType) +
             "\", expected \"multipart/form-data; boundary=...\"";
    return std::nullopt;
  }
  SinkRequest result;
  result.m_boundary = std::string(contentType.substr(typePrefix.size()));
  if (!isValidBoundary(result.m_boundary)) {
    reason = "boundary \"" + printable(result.m_boundary) +
             "\" is not sixteen hyphens and an upper-case hexadecimal tick count";
    return std::nullopt;
  }

  const std::string_view opening = body.opening;
  // The three sizes are summed in 64 bits because dataSize may exceed what a size_t holds on a
  // 32-bit build.
  const std::uint64_t bodySize = opening.size() + body.dataSize + body.closing.size();
  const std::string& b = result.m_boundary;
  const std::string openingStart = "--" + b + "\r\nContent-Disposition: file; filename=\"";
  if (opening.substr(0, openingStart.size()) != openingStart) {
    reason = "body does not open with \"--BOUNDARY\\r\\nContent-Disposition: file; filename=\\\"\": "
             "it begins \"" + printable(opening.substr(0, openingStart.size())) + "\"";
    return std::nullopt;
  }
  // The descriptor ends at the first double quote followed by CR LF, so a quote that is not
  // followed by CR LF stays part of the descriptor text.
  const auto descriptorEnd = opening.find("\"\r\n", openingStart.size());
  if (descriptorEnd == std::string_view::npos) {
    reason = "body: the file name is not closed by a double quote and CR LF";
    return std::nullopt;
  }
  const auto descriptorText = opening.substr(openingStart.size(), descriptorEnd - openingStart.size());
  constexpr std::string_view partHeaders{
      "\"\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n"};
  // The part headers end with the body's first empty line, which ends the opening.
  if (opening.substr(descriptorEnd) != partHeaders) {
    reason = "body: after the file name expected \"Content-Type: application/octet-stream\", "
             "\"Content-Transfer-Encoding: binary\" and an empty line, found \"" +
             printable(opening.substr(descriptorEnd + 3, partHeaders.size())) + "\"";
    return std::nullopt;
  }
  const std::string closing = "\r\n--" + b + "--\r\n";
  // The held-back bytes must be exactly the closing line for this request's boundary. A body too
  // short to hold both the opening and the closing fails here.
  if (bodySize < opening.size() + closing.size() || body.closing != closing) {
    reason = "body does not end with \"\\r\\n--BOUNDARY--\\r\\n\" for the boundary of the "
             "Content-Type";
    return std::nullopt;
  }
  const std::uint64_t dataSize = body.dataSize;

  auto descriptor = SinkDescriptor::parse(descriptorText, reason);
  if (!descriptor) return std::nullopt;
  const auto& d = *descriptor;

  // "0-0;0" is a size query. First 1 with last 0, whatever the total, is a delete. Every other
  // range, such as "a;5-9;20", is a chunk.
  if (d.first == 0 && d.last == 0 && d.total == 0) {
    result.m_kind = Kind::SizeQuery;
  } else if (d.first == 1 && d.last == 0) {
    result.m_kind = Kind::Delete;
  } else {
    result.m_kind = Kind::Chunk;
  }
  // Only a chunk may carry data.
  if (result.m_kind != Kind::Chunk && dataSize != 0) {
    reason = std::string(result.m_kind == Kind::SizeQuery ? "size query" : "delete") +
             " carries " + std::to_string(dataSize) + " bytes of data, expected none";
    return std::nullopt;
  }
  if (result.m_kind == Kind::Chunk) {
    if (d.first > d.last) {
      reason = "range " + std::to_string(d.first) + "-" + std::to_string(d.last) +
               " is empty: first byte after last byte";
      return std::nullopt;
    }
    // The length is computed in 64 bits, so the range 0-4294967295 gives 4294967296 rather than
    // wrapping. For 10-19 the part must carry exactly 10 bytes.
    const std::uint64_t length = std::uint64_t{d.last} - d.first + 1;
    if (length != dataSize) {
      reason = "range " + std::to_string(d.first) + "-" + std::to_string(d.last) + " announces " +
               std::to_string(length) + " bytes, the part carries " + std::to_string(dataSize);
      return std::nullopt;
    }
    // last must lie below total: "a;10-19;20" passes, while "a;10-20;20" is refused.
    if (d.last >= d.total) {
      reason = "range " + std::to_string(d.first) + "-" + std::to_string(d.last) +
               " reaches past the total of " + std::to_string(d.total) + " bytes";
      return std::nullopt;
    }
    // A chunk keeps its name as sent, so a path inside it fails isSafeStoreName below. Size
    // queries and deletes are first cut to their base name.
    result.m_storeName = d.name;
  } else {
    result.m_storeName = baseName(d.name);
  }
  if (!isSafeStoreName(result.m_storeName, reason)) return std::nullopt;

  // The result is filled only after all checks, so a returned request is always complete.
  result.m_descriptor = std::move(*descriptor);
  result.m_descriptorText = std::string(descriptorText);
  result.m_dataSize = dataSize;
  return result;
}

}  // namespace brindle
