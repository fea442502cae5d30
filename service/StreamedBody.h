#pragma once
// A request body received piece by piece and kept mostly on disk, so that a body costs the same
// small memory whatever its size.
//
// Whole: every byte goes to FILE (created even for an empty body).
// Part: the body is one multipart part. Its opening, everything up to and including the first
//   empty line (CR LF CR LF), stays in memory (at most kOpeningLimit bytes; a longer opening is
//   cut there and the request is malformed anyway); the last `closingSize` bytes stay in memory
//   too; only the bytes between them, the part's data, go to FILE (created on the first such byte).
//   When the opening is complete, a redirect set beforehand may send the data to a descriptor of
//   its choosing instead, at an offset of its choosing (the stored file itself, in place).
//
// Bytes go out through one buffer of kBufferSize bytes. FILE is removed when the object goes away
// unless it was moved elsewhere (renamed) before. Use from one thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace brindle {

class StreamedBody {
public:
  enum class Mode { Whole, Part };
  static constexpr std::size_t kOpeningLimit = 64 * 1024;
  static constexpr std::size_t kBufferSize = 256 * 1024;
  // Given the opening: a descriptor (not taken over) to write the data to, from `offset` on; or
  // -1 for FILE.
  using Redirect = std::function<int(const std::string& opening, std::uint64_t& offset)>;

  StreamedBody(std::filesystem::path file, Mode mode, std::size_t closingSize = 0, Redirect redirect = {});
  ~StreamedBody();
  StreamedBody(const StreamedBody&) = delete;
  StreamedBody& operator=(const StreamedBody&) = delete;

  // Takes the next bytes. False once a write has failed (later bytes are counted only).
  bool append(const char* data, std::size_t length);
  // Writes what is buffered and closes FILE; false when any write failed.
  bool finish();

  std::uint64_t size() const { return m_size; }
  const std::string& opening() const { return m_opening; }
  // Bytes written out (for Part, the data between opening and closing).
  std::uint64_t dataSize() const { return m_dataSize; }
  // The last bytes (Part); valid after finish().
  const std::string& closing() const { return m_closing; }
  const std::filesystem::path& file() const { return m_path; }
  // True when the data went where the redirect said, not to FILE.
  bool redirected() const { return m_redirected; }

private:
  void openingComplete();
  bool write(const char* data, std::size_t length);

  std::filesystem::path m_path;
  Mode m_mode;
  std::size_t m_closingSize;
  Redirect m_redirect;
  int m_fd{-1};
  bool m_ownsFd{true};
  bool m_redirected{false};
  std::uint64_t m_offset{0};
  bool m_openingDone;
  bool m_failed{false};
  std::string m_opening;
  std::string m_closing;
  std::vector<char> m_buffer;  // not yet written; its last m_closingSize bytes may be the closing
  std::uint64_t m_size{0};
  std::uint64_t m_dataSize{0};
};

}  // namespace brindle
