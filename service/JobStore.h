#pragma once
// The jobs the service hands out: from a tester's e-mail address to a job, and the flat job
// document a tester's program fetches ("<job>..</job><tsk>..</tsk><url>..</url>" and the optional
// upload settings).
//
// A jobs file is a JSON object from address to job:
//   { "tester@example.com": { "job": "20417", "task": "...", "url": "http://...",
//                             "ftpUrl": "...", "uploadUser": "...", "uploadPassword": "...",
//                             "httpUrl": "..." },
//     "*": { ... } }
// "job", "task" and "url" are required; the other four are optional and only written to the
// document when given. Addresses compare case-insensitively; "*" serves any other non-empty
// address. Without a file, "*" holds a built-in default job. An address with no job (and the
// empty address) gets a document whose job element is empty.
// Threading: immutable after construction; safe from any thread.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brindle {

struct Job {
  std::string job;
  std::string task;
  std::string url;
  std::optional<std::string> ftpUrl;
  std::optional<std::string> uploadUser;
  std::optional<std::string> uploadPassword;
  std::optional<std::string> httpUrl;
};

class JobStore {
public:
  // The built-in default job for every address.
  JobStore();
  // Throws std::invalid_argument naming the address and key when the document is malformed.
  explicit JobStore(const nlohmann::json& document);
  static JobStore fromFile(const std::filesystem::path& file);

  const Job* find(const std::string& address) const;
  // The job document for an address as the tester's program sends it: the text after "?" of
  // the request target, the address wrapped in apostrophes (percent-escapes are decoded).
  std::string documentFor(const std::string& address) const;
  // The task text escaped for the document: & < > " and ' (doubled).
  static std::string escapeTask(const std::string& task);
  // Whether a job names this upload account (user and password).
  bool acceptsAccount(const std::string& user, const std::string& password) const;

private:
  std::map<std::string, Job> m_jobs;  // key: lower-case address
};

}  // namespace brindle
