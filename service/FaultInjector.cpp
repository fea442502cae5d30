/*
 * Parses fault documents into per-endpoint queues of FaultStep and hands them out one call at a
 * time. set() checks the whole document into a local map before taking the lock, so a malformed
 * document throws without changing any pending sequence. take() counts down the front step under
 * the same lock that pending() uses to report what is left. describe() and toJson() render a step
 * for the request records and for the listing.
 */
#include "service/FaultInjector.h"

#include <stdexcept>

namespace brindle {

namespace {

// Each key is checked as it comes, and an unknown key or wrong type throws, so a misspelt key
// never becomes a step that silently lets calls pass. Keys not given keep the FaultStep defaults,
// so {"delayMs": 200} yields a step with times 1.
FaultStep parseStep(const std::string& endpoint, const nlohmann::json& j) {
  const auto where = "fault for " + endpoint + ": ";
  if (!j.is_object()) throw std::invalid_argument(where + "each step must be an object");
  FaultStep step;
  for (const auto& [key, value] : j.items()) {
    if (key == "status") {
      if (!value.is_number_integer() || value.get<int>() < 100 || value.get<int>() > 599)
        throw std::invalid_argument(where + "status must be an HTTP status from 100 to 599");
      step.status = value.get<int>();
    } else if (key == "body") {
      if (!value.is_string()) throw std::invalid_argument(where + "body must be a string");
      step.body = value.get<std::string>();
    } else if (key == "wrongEcho") {
      if (!value.is_boolean()) throw std::invalid_argument(where + "wrongEcho must be true or false");
      step.wrongEcho = value.get<bool>();
    } else if (key == "delayMs" || key == "dropAfter" || key == "times") {
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0)
        throw std::invalid_argument(where + key + " must be a whole number of 0 or more");
      const auto n = value.get<std::uint64_t>();
      if (key == "delayMs") {
        if (n > 600000) throw std::invalid_argument(where + "delayMs must be at most 600000");
        step.delayMs = static_cast<std::uint32_t>(n);
      } else if (key == "dropAfter") {
        step.dropAfter = static_cast<std::size_t>(n);
      } else {
        // times 0 is refused because take() decrements before testing for zero, and a zero count
        // would never reach zero again.
        if (n == 0 || n > 1000000) throw std::invalid_argument(where + "times must be 1 to 1000000");
        step.times = static_cast<std::uint32_t>(n);
      }
    } else {
      throw std::invalid_argument(where + "unknown key \"" + key + "\"");
    }
  }
  return step;
}

}  // namespace

std::string FaultStep::describe() const {
  std::string text;
  // Joins the parts with ", " only after the first, giving e.g. "delay 200 ms, drop after 10".
  const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if (delayMs) add("delay " + std::to_string(delayMs) + " ms");
  if (status) add("status " + std::to_string(status));
  if (body) add("body replaced");
  if (wrongEcho) add("wrong echo");
  if (dropAfter) add("drop after " + std::to_string(*dropAfter));
  return text;
}

nlohmann::json FaultStep::toJson() const {
  nlohmann::json j = nlohmann::json::object();
  if (status) j["status"] = status;
  if (body) j["body"] = *body;
  if (wrongEcho) j["wrongEcho"] = true;
  if (delayMs) j["delayMs"] = delayMs;
  if (dropAfter) j["dropAfter"] = *dropAfter;
  // times is always written, so pending() shows how many calls the front step still covers.
  j["times"] = times;
  return j;
}

void FaultInjector::set(const nlohmann::json& document) {
  if (!document.is_object())
    throw std::invalid_argument("faults must be an object from endpoint path to a list of steps");
  std::map<std::string, std::deque<FaultStep>> parsed;
  for (const auto& [endpoint, steps] : document.items()) {
    if (endpoint.empty() || endpoint.front() != '/')
      throw std::invalid_argument("fault endpoint \"" + endpoint + "\" must be a path starting with /");
    if (!steps.is_array())
      throw std::invalid_argument("faults for " + endpoint + " must be a list of steps");
    // An empty list still creates an entry here, so the loop below can erase that endpoint's
    // sequence.
    auto& sequence = parsed[endpoint];
    for (const auto& step : steps) sequence.push_back(parseStep(endpoint, step));
  }
  // The lock is taken only after every step has parsed, so a throw above leaves m_sequences as it
  // was.
  std::lock_guard lock(m_mutex);
  for (auto& [endpoint, sequence] : parsed) {
    // Endpoints not named in the document keep their sequences.
    if (sequence.empty()) m_sequences.erase(endpoint);
    else m_sequences[endpoint] = std::move(sequence);
  }
}

void FaultInjector::clear() {
  std::lock_guard lock(m_mutex);
  m_sequences.clear();
}

FaultStep FaultInjector::take(const std::string& endpoint) {
  std::lock_guard lock(m_mutex);
  const auto it = m_sequences.find(endpoint);
  // A default step has any() false, which lets the call pass.
  if (it == m_sequences.end()) return {};
  auto& sequence = it->second;
  FaultStep step = sequence.front();
  // The returned copy covers this one call, so it reports times 1. The stored front counts down: a
  // step with times 2 answers two calls, is then popped, and the next step becomes the front.
  step.times = 1;
  if (--sequence.front().times == 0) sequence.pop_front();
  // Erasing the drained endpoint makes later calls get the empty step and drops it from pending().
  if (sequence.empty()) m_sequences.erase(it);
  return step;
}

nlohmann::json FaultInjector::pending() const {
  std::lock_guard lock(m_mutex);
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [endpoint, sequence] : m_sequences) {
    auto& list = j[endpoint] = nlohmann::json::array();
    for (const auto& step : sequence) list.push_back(step.toJson());
  }
  return j;
}

}  // namespace brindle
