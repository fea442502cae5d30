#include "service/StreamedBody.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

namespace brindle {

StreamedBody::StreamedBody(std::filesystem::path file, Mode mode, std::size_t closingSize)
    : m_path(std::move(file)),
      m_mode(mode),
      m_closingSize(mode == Mode::Part ? closingSize : 0),
      m_openingDone(mode == Mode::Whole) {
  m_buffer.reserve(kBufferSize + m_closingSize);
  if (mode == Mode::Whole) {
    m_file.open(m_path, std::ios::binary | std::ios::trunc);
    m_failed = !m_file;
  }
}

StreamedBody::~StreamedBody() {
  if (m_file.is_open()) m_file.close();
  std::error_code ignored;
  std::filesystem::remove(m_path, ignored);  // gone already when it was adopted
}

bool StreamedBody::append(const char* data, std::size_t length) {
  m_size += length;
  if (!m_openingDone) {
    // The opening ends with the first empty line; look for it where this piece joins the last.
    const std::size_t before = m_opening.size();
    const std::size_t take = std::min(length, kOpeningLimit - before);
    m_opening.append(data, take);
    const auto from = before < 3 ? 0 : before - 3;
    const auto end = std::string_view(m_opening).find("\r\n\r\n", from);
    std::size_t used = take;
    if (end != std::string_view::npos) {
      used = end + 4 - before;
      m_opening.resize(end + 4);
      m_openingDone = true;
    } else if (m_opening.size() == kOpeningLimit) {
      m_openingDone = true;  // malformed: the rest is data as far as this object is concerned
    }
    data += used;
    length -= used;
  }
  while (length > 0) {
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
  if (m_failed || length == 0) return !m_failed;
  if (!m_file.is_open()) {
    m_file.open(m_path, std::ios::binary | std::ios::trunc);
    if (!m_file) {
      m_failed = true;
      return false;
    }
  }
  m_file.write(data, static_cast<std::streamsize>(length));
  m_fileSize += length;
  m_failed = !m_file;
  return !m_failed;
}

bool StreamedBody::finish() {
  const std::size_t kept = std::min(m_closingSize, m_buffer.size());
  write(m_buffer.data(), m_buffer.size() - kept);
  m_closing.assign(m_buffer.end() - static_cast<long>(kept), m_buffer.end());
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  if (m_file.is_open()) {
    m_file.close();
    m_failed = m_failed || !m_file;
  }
  return !m_failed;
}

}  // namespace brindle
