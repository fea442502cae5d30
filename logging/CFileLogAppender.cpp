#include "logging/CFileLogAppender.h"

#include <filesystem>

CFileLogAppender::CFileLogAppender(std::string layout, const std::string& path)
    : CLogAppender(std::move(layout)), m_stream(path, std::ios::out | std::ios::trunc) {
  // The log names the tester, the job and the service's accounts: readable by its owner only.
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
}

bool CFileLogAppender::Append(LogLevel level, const std::string& message) {
  if (level < m_threshold) return true;
  const auto line = FormatMessage(level, message);
  if (!line) return false;
  m_stream << *line << '\n';
  m_stream.flush();
  return true;
}
