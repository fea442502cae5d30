#pragma once
// One request to the upload sink, checked byte for byte against the chunked upload protocol.
//
// A client cuts a file into chunks and posts each one as a one-part multipart body whose file name
// is a descriptor "name;first-last;total". The same request form, with no data, asks how much of a
// file the sink holds ("name;0-0;0") or tells it to delete a file ("name;1-0;size"). Every ";" of
// the name is doubled in the descriptor.
//
// SinkRequest::parse() takes what arrived (request line, headers, raw body) and either classifies
// it or names the first rule it breaks; it never touches storage, so a rejected request can never
// change what the sink holds. A body that was not kept in memory is given as its parts
// (SinkBodyParts): its opening and closing bytes and the size of the data between them, which the
// caller keeps elsewhere (a file). Pure functions of their input: safe on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brindle {

// What a client sent, as the HTTP server delivers it. Header names compare case-insensitively.
struct SinkHttpRequest {
  std::string method;
  std::string version;  // "HTTP/1.0"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// A body as three pieces: the opening, everything up to and including its first empty line
// (CR LF CR LF), or the whole body when it has none; the last bytes, as many as the closing line
// of the request's boundary has (fewer when the body is shorter); and the size of the data between.
struct SinkBodyParts {
  std::string_view opening;
  std::uint64_t dataSize{0};
  std::string_view closing;

  // The pieces of a whole body, for a closing line of CLOSINGSIZE bytes.
  static SinkBodyParts of(std::string_view body, std::size_t closingSize);
  // The closing line "CR LF --BOUNDARY-- CR LF" for the boundary announced by a Content-Type
  // header value; empty when it announces none.
  static std::string closingFor(std::string_view contentType);
};

// A descriptor "name;first-last;total" with the name unescaped.
struct SinkDescriptor {
  std::string name;
  std::uint32_t first{0};
  std::uint32_t last{0};
  std::uint32_t total{0};

  // Parses the descriptor syntax strictly: ";;" escapes in the name, a single ";" before the range,
  // plain decimal numbers without sign or leading zeros that fit 32 bits, nothing after the total.
  // On failure returns nothing and sets `reason`.
  static std::optional<SinkDescriptor> parse(std::string_view text, std::string& reason);

  // Doubles every ";" of a name, as the descriptor carries it.
  static std::string escapeName(std::string_view name);

  // The descriptor text for these values.
  std::string format() const;
};

class SinkRequest {
public:
  enum class Kind { Chunk, SizeQuery, Delete };

  static constexpr std::string_view kUserAgent{"Brindle CHttpUploadBase"};

  // Classifies a request or returns nothing with the reason of the first violation in `reason`.
  static std::optional<SinkRequest> parse(const SinkHttpRequest& request, std::string& reason);
  // The same for a body kept elsewhere, given by its parts; `request.body` is not looked at.
  // data() stays empty; dataSize() tells how many bytes the data has.
  static std::optional<SinkRequest> parse(const SinkHttpRequest& request, const SinkBodyParts& body,
                                          std::string& reason);

  Kind kind() const { return m_kind; }
  const SinkDescriptor& descriptor() const { return m_descriptor; }
  // The descriptor exactly as it arrived (escaped), which a chunk's reply echoes.
  const std::string& descriptorText() const { return m_descriptorText; }
  // The name the sink stores under: for a chunk the name as sent, for a size query or a delete
  // only its file-name part (clients may name a file there by its local path).
  const std::string& storeName() const { return m_storeName; }
  // The chunk's bytes (empty for a size query or a delete).
  std::string_view data() const { return m_data; }
  std::uint64_t dataSize() const { return m_dataSize; }
  const std::string& boundary() const { return m_boundary; }

private:
  Kind m_kind{Kind::Chunk};
  SinkDescriptor m_descriptor;
  std::string m_descriptorText;
  std::string m_storeName;
  std::string m_boundary;
  std::string m_data;
  std::uint64_t m_dataSize{0};
};

// A name that may be stored: not empty, not "." or "..", no "/" or "\", no control characters.
bool isSafeStoreName(std::string_view name, std::string& reason);

}  // namespace brindle
