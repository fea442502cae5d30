/*
 * Builds the map from address to job, either the single built-in "*" job or one parsed from a JSON
 * document, and renders the flat job document for a query. documentFor() decodes and unwraps the
 * query, find() looks the address up case-insensitively with "*" as fallback, and the job's fields
 * are joined as elements with the task escaped. acceptsAccount() scans every job for a matching
 * upload account.
 */
#include "service/JobStore.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace brindle {

namespace {

std::string lower(std::string text) {
  // Each char goes through unsigned char because std::tolower on a negative char value is
  // undefined.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

Job parseJob(const std::string& address, const nlohmann::json& j) {
  const auto where = "job for \"" + address + "\": ";
  if (!j.is_object()) throw std::invalid_argument(where + "must be an object");
  Job job;
  bool hasJob = false, hasTask = false, hasUrl = false;
  for (const auto& [key, value] : j.items()) {
    // Every value must be a string. The presence flags are kept because task and url may be given
    // as empty strings.
    if (!value.is_string()) throw std::invalid_argument(where + key + " must be a string");
    auto text = value.get<std::string>();
    if (key == "job") job.job = std::move(text), hasJob = true;
    else if (key == "task") job.task = std::move(text), hasTask = true;
    else if (key == "url") job.url = std::move(text), hasUrl = true;
    else if (key == "ftpUrl") job.ftpUrl = std::move(text);
    else if (key == "uploadUser") job.uploadUser = std::move(text);
    else if (key == "uploadPassword") job.uploadPassword = std::move(text);
    else if (key == "httpUrl") job.httpUrl = std::move(text);
    else throw std::invalid_argument(where + "unknown key \"" + key + "\"");
  }
  // Only job must also be non-empty; an empty task or url passes.
  if (!hasJob || job.job.empty()) throw std::invalid_argument(where + "job must be given, not empty");
  if (!hasTask) throw std::invalid_argument(where + "task must be given");
  if (!hasUrl) throw std::invalid_argument(where + "url must be given");
  return job;
}

std::string percentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string element(const char* tag, const std::string& value) {
  return std::string("<") + tag + ">" + value + "</" + tag + ">";
}

}  // namespace

JobStore::JobStore() {
  m_jobs["*"] = Job{
      "20417",
      "You are looking for a pair of walking boots for a weekend in the hills. Find boots in "
      "size 42 that cost less than 120 euros, put them in the shopping basket and go as far as "
      "the checkout page. Say aloud what you are looking for and what you think as you go.",
      "http://www.brindle.example/testsite/",
      std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

JobStore::JobStore(const nlohmann::json& document) {
  if (!document.is_object())
    throw std::invalid_argument("jobs must be an object from e-mail address to job");
  // Keys are lower-cased, so two addresses that differ only in case share one entry, and the one
  // iterated later replaces the earlier.
  for (const auto& [address, job] : document.items()) m_jobs[lower(address)] = parseJob(address, job);
}

JobStore JobStore::fromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::invalid_argument("cannot read jobs file " + file.string());
  try {
    return JobStore(nlohmann::json::parse(in));
  } catch (const nlohmann::json::exception& e) {
    throw std::invalid_argument("jobs file " + file.string() + ": " + e.what());
  }
}

const Job* JobStore::find(const std::string& address) const {
  // The empty address gets no job even when "*" exists.
  if (address.empty()) return nullptr;
  auto it = m_jobs.find(lower(address));
  // Any other address falls back to "*"; with no "*" entry the result is null.
  if (it == m_jobs.end()) it = m_jobs.find("*");
  return it == m_jobs.end() ? nullptr : &it->second;
}

std::string JobStore::escapeTask(const std::string& task) {
  std::string out;
  for (char c : task) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The apostrophe is doubled rather than turned into an entity.
      case '\'': out += "''"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JobStore::documentFor(const std::string& query) const {
  auto address = percentDecode(query);
  // Apostrophes are stripped only when they wrap both ends, so a lone "'" stays as it is.
  if (address.size() >= 2 && address.front() == '\'' && address.back() == '\'')
    address = address.substr(1, address.size() - 2);
  const Job* job = find(address);
  // An unknown address still gets all three elements, each empty.
  if (!job) return element("job", "") + element("tsk", "") + element("url", "");
  std::string doc = element("job", job->job) + element("tsk", escapeTask(job->task)) +
                    element("url", job->url);
  // Optional elements follow in a fixed order and only when set.
  if (job->ftpUrl) doc += element("ftpUrl", *job->ftpUrl);
  if (job->uploadUser) doc += element("uploadUser", *job->uploadUser);
  if (job->uploadPassword) doc += element("uploadPassword", *job->uploadPassword);
  if (job->httpUrl) doc += element("httpUrl", *job->httpUrl);
  return doc;
}

bool JobStore::acceptsAccount(const std::string& user, const std::string& password) const {
  // Every job is searched, "*" included, and the first match is enough.
  return std::any_of(m_jobs.begin(), m_jobs.end(), [&](const auto& entry) {
    const Job& job = entry.second;
    return job.uploadUser && job.uploadPassword && *job.uploadUser == user &&
           *job.uploadPassword == password;
  });
}

}  // namespace brindle
