/*
 * Appends each request record as one JSON line to a file, and reads back only the lines written
 * since this object was constructed.
 */
#include "service/RequestRecorder.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace brindle {

RequestRecorder::RequestRecorder(std::filesystem::path file)
    : m_path(std::move(file)), m_out(m_path, std::ios::binary | std::ios::app) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(m_path, ec);
  // The size at opening marks where this run's records begin. A missing file gives 0, and all()
  // then skips records that earlier runs appended to the same file.
  m_start = ec ? 0 : size;
}

void RequestRecorder::record(nlohmann::json entry) {
  // Serialising happens before the lock, so only the write is held under it.
  const auto line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::lock_guard lock(m_mutex);
  m_out << line << '\n';
  // The flush after each line lets all(), which reads through its own stream, see every record
  // written so far.
  m_out.flush();
}

nlohmann::json RequestRecorder::all() const {
  std::lock_guard lock(m_mutex);
  auto entries = nlohmann::json::array();
  std::ifstream in(m_path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(m_start));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) entries.push_back(nlohmann::json::parse(line));
  return entries;
}

std::string RequestRecorder::now() {
  const auto t = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
  // The milliseconds left over the whole second, e.g. 45 for a time of 12:00:03.045.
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
