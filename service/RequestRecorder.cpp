#include "service/RequestRecorder.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace brindle {

RequestRecorder::RequestRecorder(std::filesystem::path file)
    : m_out(file, std::ios::binary | std::ios::app) {}

void RequestRecorder::record(nlohmann::json entry) {
  const auto line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(m_mutex);
  m_out << line << '\n';
  m_out.flush();
  m_entries.push_back(nlohmann::json::parse(line));
}

nlohmann::json RequestRecorder::all() const {
  std::lock_guard lock(m_mutex);
  return nlohmann::json(m_entries);
}

std::string RequestRecorder::now() {
  const auto t = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
  const auto ms = (t - seconds).count();
  const std::time_t tt = std::chrono::system_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&tt, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return text;
}

}  // namespace brindle
