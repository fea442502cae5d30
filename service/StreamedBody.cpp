/*
 * Takes body bytes through append and ends with finish. In Whole mode FILE is opened at
 * construction and every byte is buffered, then written. In Part mode append first gathers the
 * opening up to its empty line or kOpeningLimit and then calls openingComplete, where a redirect
 * may swap the target for its own descriptor and offset. Later bytes are buffered with the last
 * closingSize held back, and finish writes all but those and keeps them as the closing. write
 * opens FILE lazily and counts in dataSize what it writes.
 */
#include "service/StreamedBody.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

namespace brindle {

// Whole mode holds nothing back and skips the opening scan. The buffer is reserved for its full
// size, so inserts never reallocate it.
StreamedBody::StreamedBody(std::filesystem::path file, Mode mode, std::size_t closingSize, Redirect redirect)
    : m_path(std::move(file)),
      m_mode(mode),
      m_closingSize(mode == Mode::Part ? closingSize : 0),
      m_redirect(std::move(redirect)),
      m_openingDone(mode == Mode::Whole) {
  m_buffer.reserve(kBufferSize + m_closingSize);
  if (mode == Mode::Whole) {
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_failed = m_fd < 0;
  }
}

// Only an owned descriptor is closed; a redirect's descriptor stays with its owner. FILE is
// removed in every case, and the error is ignored because FILE may already have been renamed.
StreamedBody::~StreamedBody() {
  if (m_fd >= 0 && m_ownsFd) ::close(m_fd);
  std::error_code ignored;
  std::filesystem::remove(m_path, ignored);  // gone already when it was adopted
}

void StreamedBody::openingComplete() {
  m_openingDone = true;
  if (!m_redirect) return;
  std::uint64_t offset = 0;
  // A negative result keeps FILE as the target; otherwise data goes to the returned descriptor,
  // starting at the offset the redirect set.
  const int fd = m_redirect(m_opening, offset);
  if (fd < 0) return;
  m_fd = fd;
  m_ownsFd = false;
  m_redirected = true;
  m_offset = offset;
}

bool StreamedBody::append(const char* data, std::size_t length) {
  m_size += length;
  if (!m_openingDone) {
    // The opening ends with the first empty line; look for it where this piece joins the last.
    const std::size_t before = m_opening.size();
    // The opening never grows past kOpeningLimit; bytes beyond it fall through to the data loop.
    const std::size_t take = std::min(length, kOpeningLimit - before);
    m_opening.append(data, take);
    // The search starts three bytes back, so an empty line split across pieces is still found, for
    // example "\r\n\r" at the end of one piece and "\n" at the start of the next.
    const auto from = before < 3 ? 0 : before - 3;
    const auto end = std::string_view(m_opening).find("\r\n\r\n", from);
    std::size_t used = take;
    if (end != std::string_view::npos) {
      // Only the bytes of this piece up to the empty line belong to the opening. If the piece
      // starts at opening size 10 and the empty line begins at 8, just 2 bytes are used and the
      // rest is data.
      used = end + 4 - before;
      m_opening.resize(end + 4);
      openingComplete();
    } else if (m_opening.size() == kOpeningLimit) {
      m_openingDone = true;  // malformed: the rest is data as far as this object is concerned
    }
    data += used;
    length -= used;
  }
  while (length > 0) {
    // The buffer fills up to kBufferSize plus the closing size, then writes kBufferSize bytes and
    // keeps the tail, which may still turn out to be the closing.
    const std::size_t room = kBufferSize + m_closingSize - m_buffer.size();
    const std::size_t take = std::min(room, length);
    m_buffer.insert(m_buffer.end(), data, data + take);
    data += take;
    length -= take;
    if (m_buffer.size() == kBufferSize + m_closingSize) {
      // Full: write all but what may be the closing.
      write(m_buffer.data(), kBufferSize);
      std::memmove(m_buffer.data(), m_buffer.data() + kBufferSize, m_closingSize);
      m_buffer.resize(m_closingSize);
    }
  }
  return !m_failed;
}

bool StreamedBody::write(const char* data, std::size_t length) {
  // After a failure nothing more is written. A zero length never creates FILE, so a Part body with
  // no data leaves no file behind.
  if (m_failed || length == 0) return !m_failed;
  if (m_fd < 0) {
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
      m_failed = true;
      return false;
    }
  }
  while (length > 0) {
    // pwrite at m_offset honours the redirect's offset, and the loop retries short writes and
    // EINTR.
    const ssize_t written = ::pwrite(m_fd, data, length, static_cast<off_t>(m_offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      m_failed = true;
      return false;
    }
    const auto count = static_cast<std::size_t>(written);
    data += count;
    length -= count;
    m_offset += count;
    m_dataSize += count;
  }
  return true;
}

bool StreamedBody::finish() {
  // A body shorter than the closing keeps all of its buffered bytes: with closingSize 24 and 10
  // bytes buffered, nothing is written.
  const std::size_t kept = std::min(m_closingSize, m_buffer.size());
  write(m_buffer.data(), m_buffer.size() - kept);
  m_closing.assign(m_buffer.end() - static_cast<long>(kept), m_buffer.end());
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  // An error from close counts as a failure, since buffered data may be lost there.
  if (m_fd >= 0 && m_ownsFd) {
    m_failed = ::close(m_fd) != 0 || m_failed;
    m_fd = -1;
  }
  return !m_failed;
}

}  // namespace brindle
