#pragma once
// Answers to inject, per endpoint, so that tests can make the service fail in chosen ways.
//
// Each endpoint (a request path such as "/uploadsink/UploadSink.aspx") has a sequence of steps;
// every call to that endpoint uses up one call of the first step, and when the sequence is used
// up the endpoint answers normally again. A step can
//   - wait `delayMs` milliseconds before answering,
//   - answer with `status` (and `body`) instead of doing its work (nothing is stored),
//   - replace the text of a normal answer with `body`,
//   - answer with a wrong echo (`wrongEcho`: the normal text followed by "x"),
//   - close the connection after `dropAfter` bytes of the answer's body,
// each for the next `times` calls (1 when not given). A step with none of these lets calls pass.
//
// JSON form, the same for --faults FILE and POST /_service/faults:
//   { "/uploadsink/UploadSink.aspx": [ {"status": 503, "times": 2}, {"wrongEcho": true} ],
//     "/GetTask.aspx": [ {"delayMs": 200} ] }
// set() replaces the sequences of the endpoints it names (an empty list clears one).
// Threading: all operations are serialised by one lock; safe from any thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brindle {

struct FaultStep {
  int status{0};                        // 0: do the normal work
  std::optional<std::string> body;      // text of the status answer, or of the normal answer
  bool wrongEcho{false};
  std::uint32_t delayMs{0};
  std::optional<std::size_t> dropAfter;  // close after this many body bytes
  std::uint32_t times{1};

  bool any() const { return status || body || wrongEcho || delayMs || dropAfter; }
  // Short text for the request records, e.g. "status 503" or "delay 200 ms, drop after 10".
  std::string describe() const;
  nlohmann::json toJson() const;
};

class FaultInjector {
public:
  // Throws std::invalid_argument with a readable reason when the document is malformed.
  void set(const nlohmann::json& document);
  void clear();
  // The step for one call to `endpoint`; an empty step when none is pending.
  FaultStep take(const std::string& endpoint);
  // Pending steps with their remaining call counts.
  nlohmann::json pending() const;

private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::deque<FaultStep>> m_sequences;
};

}  // namespace brindle
