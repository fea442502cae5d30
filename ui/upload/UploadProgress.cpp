/*
 * Turns each transfer report into updates of the bar, the percentage and the status, keeping the
 * time and value of the last progress check between calls.
 */
#include "ui/upload/UploadProgress.h"

#include <algorithm>
#include <cstdio>

#include "logging/Log.h"

namespace {

const char kPrefix[] = "COrvellDlg::ProgressFunc: ";

template <class... Args>
std::string Format(const char* format, Args... args) {
  char buffer[128];
  // snprintf truncates anything longer than 127 characters.
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace

void UploadProgress::Reset(std::uint32_t now) {
  m_lastCheckTime = now;
  m_lastValue = 0.0f;
  m_currentValue = 0.0f;
}

void UploadProgress::Report(float percent, int trial, std::uint32_t now, std::uint32_t checkTime, const View& view) {
  Log(LOG_INFO, kPrefix + Format("ProgressFunc val=%f trialNumber=%i", static_cast<double>(percent), trial));

  // Unsigned difference: right across the tick count's wrap.
  if (static_cast<std::uint32_t>(now - m_lastCheckTime) > checkTime || percent < 0) {
    m_lastCheckTime = now;
    // With checkTime 10000 and the last check at 5000, a report at 15001 checks. An unchanged
    // value or a -1 trial announcement counts as no progress, and -1 never becomes the last value.
    const bool noProgress = percent == m_lastValue || percent < 0;
    Log(LOG_INFO, kPrefix + Format("ProgressFunc %f %f", static_cast<double>(m_lastValue), static_cast<double>(percent)));
    if (percent >= 0) m_lastValue = percent;
    if (view.showStatus) view.showStatus(noProgress);
  }

  if (percent >= 0) {
    if (view.setPosition) view.setPosition(static_cast<int>(percent));
    m_currentValue = percent;
  }
  // The shown percentage is capped at 100 and the trial is counted from 1, so 42.5 in trial 0
  // gives "42% (1)". After a -1 the bar stays where it was and the previous value is shown.
  if (m_currentValue >= 0 && view.setPercent)
    view.setPercent(Format("%d%c (%i)", std::min(100, static_cast<int>(m_currentValue)), '%', trial + 1));
}
