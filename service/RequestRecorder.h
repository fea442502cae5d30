#pragma once
// Every request the service answers becomes one record: a JSON object on a line of its own in
// ROOT/requests.jsonl, read back from there for GET /_service/requests, so tests can assert what
// arrived. Only the file holds them: the service's memory does not grow with the requests it
// answers (an upload of 256 MiB in chunks of 128 KiB is 2048 requests).
//
// A record holds "time" (UTC, ISO 8601 with milliseconds), "method", "target", "headers" (name to
// value, repeated headers joined with ", "), "bodySize", "remote", "status" (the outcome), and
// "violation" (the reason a request was refused, or null) and "fault" (the injected fault, or
// null). Texts that are not UTF-8 are kept with replacement characters.
// Threading: record() and all() are serialised by one lock; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brindle {

class RequestRecorder {
public:
  explicit RequestRecorder(std::filesystem::path file);

  void record(nlohmann::json entry);
  nlohmann::json all() const;  // an array, oldest first

  // Time stamp in the records' form.
  static std::string now();

private:
  mutable std::mutex m_mutex;
  std::filesystem::path m_path;
  std::ofstream m_out;
  std::uintmax_t m_start{0};  // where this run's records begin in the file
};

}  // namespace brindle
