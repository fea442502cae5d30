/*
 * Draws a transfer's progress on standard error. Update clamps the fraction and turns it into a
 * percentage and a MiB/s rate over the time since construction. On a terminal it redraws the bar
 * in place with a carriage return; otherwise it prints a line only when the percentage or attempt
 * changes. A negative fraction closes any bar and prints a restart line. Finish, also run by the
 * destructor, ends a drawn bar's line once.
 */
#include "tools/transfer/TransferProgress.h"

#include <algorithm>
#include <cstdio>

#include "platform/system/Terminal.h"

TransferProgress::TransferProgress(std::uint64_t totalBytes, std::string attemptLabel)
    : m_total(totalBytes),
      m_label(std::move(attemptLabel)),
      m_terminal(platform::IsTerminal(platform::StandardStream::Error)),
      m_start(std::chrono::steady_clock::now()) {}

TransferProgress::~TransferProgress() { Finish(); }

void TransferProgress::Update(double fraction, int attempt) {
  if (fraction < 0) {
    if (m_drawn && m_terminal) std::fputc('\n', stderr);
    std::fprintf(stderr, "starting %s %d again\n", m_label.c_str(), attempt);
    m_drawn = false;
    // Resetting the last percentage makes the next plain report print even at a percentage already
    // shown.
    m_lastPercent = -1;
    return;
  }
  fraction = std::clamp(fraction, 0.0, 1.0);
  const int percent = static_cast<int>(fraction * 100.0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  // The rate assumes FRACTION of the total was sent since construction: 0.5 of 20 MiB after 5 s
  // gives 2.00 MiB/s.
  const double rate = seconds > 0 ? fraction * static_cast<double>(m_total) / seconds / (1024.0 * 1024.0) : 0.0;
  if (m_terminal) {
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(fraction * kWidth);
    std::fprintf(stderr, "\r[%s%s] %3d%% %8.2f MiB/s %s %d", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), percent, rate, m_label.c_str(), attempt);
    std::fflush(stderr);
    m_drawn = true;
  } else if (percent != m_lastPercent || attempt != m_lastAttempt) {
    std::fprintf(stderr, "progress %3d%% %.2f MiB/s %s %d\n", percent, rate, m_label.c_str(), attempt);
  }
  m_lastPercent = percent;
  m_lastAttempt = attempt;
}

void TransferProgress::Finish() {
  if (m_drawn && m_terminal) std::fputc('\n', stderr);
  m_drawn = false;
}
