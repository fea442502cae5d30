#pragma once
// Progress of one transfer on standard error: a bar redrawn in place with percentage, rate and
// attempt when standard error is a terminal, else a plain line whenever the whole percentage or
// the attempt changes. Silent when made with TOTAL_BYTES 0 and nothing reported.

#include <chrono>
#include <cstdint>
#include <string>

class TransferProgress {
public:
  // TOTAL_BYTES: the size of what is sent, for the rate. ATTEMPT_LABEL: "attempt" or "trial".
  TransferProgress(std::uint64_t totalBytes, std::string attemptLabel);
  ~TransferProgress();
  TransferProgress(const TransferProgress&) = delete;
  TransferProgress& operator=(const TransferProgress&) = delete;

  // FRACTION from 0 to 1; a negative value announces that the transfer starts over.
  void Update(double fraction, int attempt);
  // Ends the bar's line.
  void Finish();

private:
  std::uint64_t m_total;
  std::string m_label;
  bool m_terminal;
  bool m_drawn{false};
  int m_lastPercent{-1};
  int m_lastAttempt{-1};
  std::chrono::steady_clock::time_point m_start;
};
