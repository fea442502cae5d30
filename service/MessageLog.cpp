/*
 * Stores each posted message in a numbered file of its own and keeps one JSON entry per message in
 * memory for all() to list.
 */
#include "service/MessageLog.h"

#include <cstdio>
#include <fstream>

namespace brindle {

MessageLog::MessageLog(std::filesystem::path folder) : m_folder(std::move(folder)) {
  std::filesystem::create_directories(m_folder);
}

unsigned MessageLog::add(const std::string& type, const std::string& method,
                         const std::string& text) {
  std::lock_guard lock(m_mutex);
  // The number is derived from the entry count under the lock, so numbers run 1, 2, 3… with no
  // gaps or repeats.
  const auto seq = static_cast<unsigned>(m_messages.size() + 1);
  std::string safeType;
  // Only digits are kept in the file name and at most 16 of them, so type "10a1" as message 1 is
  // written to "000001-10_1.txt".
  for (char c : type) safeType += (c >= '0' && c <= '9') ? c : '_';
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%06u-", seq);
  const auto file = std::string(prefix) + safeType.substr(0, 16) + ".txt";
  std::ofstream(m_folder / file, std::ios::binary) << text;
  nlohmann::json entry{{"seq", seq}, {"type", type}, {"method", method}, {"file", file},
                       {"size", text.size()}, {"text", text}};
  // Keep the entry printable as JSON even when the message is not UTF-8.
  m_messages.push_back(nlohmann::json::parse(
      entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  return seq;
}

nlohmann::json MessageLog::all() const {
  std::lock_guard lock(m_mutex);
  return nlohmann::json(m_messages);
}

}  // namespace brindle
