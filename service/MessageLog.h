#pragma once
// The messages posted to the real-time logging page, each kept as a file of its own under a folder
// ("000001-1001.txt": sequence number and type code) and listed for GET /_service/messages.
// Threading: add() and all() are serialised by one lock; safe from any thread.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindle {

class MessageLog {
public:
  explicit MessageLog(std::filesystem::path folder);

  // Keeps one message; returns its sequence number (from 1).
  unsigned add(const std::string& type, const std::string& method, const std::string& text);
  // An array of {"seq", "type", "method", "file", "size", "text"}, oldest first.
  nlohmann::json all() const;

private:
  std::filesystem::path m_folder;
  mutable std::mutex m_mutex;
  std::vector<nlohmann::json> m_messages;
};

}  // namespace brindle
