#pragma once
// The progress check of an upload: what ProgressFunc does with each report of the transfer that
// is running. Every report moves the bar and the percentage; every FTPUploadCheckTime
// milliseconds (and at once when a new FTP trial is announced with -1) it decides whether the
// transfer moved since the last check and shows either the review request or the no-progress
// text.
//
//   UploadProgress progress;
//   progress.Reset(GetTickCount());
//   progress.Report(42.5f, 0, GetTickCount(), 10000, view);
//
// Threading: only one transfer reports at a time; the owner serialises Reset and Report.

#include <cstdint>
#include <functional>
#include <string>

class UploadProgress {
public:
  // Where the reports show. Every member may be left empty.
  struct View {
    std::function<void(int position)> setPosition;          // the progress bar
    std::function<void(const std::string& text)> setPercent;  // the percentage static
    std::function<void(bool noProgress)> showStatus;          // no-progress text, or the review request
  };

  // Starts a new transfer: last check at NOW, last and current value 0.
  void Reset(std::uint32_t now);
  // One report of PERCENT (-1: a new FTP trial starts) in TRIAL (from 0), at tick count NOW.
  void Report(float percent, int trial, std::uint32_t now, std::uint32_t checkTime, const View& view);

  float LastValue() const { return m_lastValue; }
  float CurrentValue() const { return m_currentValue; }

private:
  std::uint32_t m_lastCheckTime{0};
  float m_lastValue{0.0f};
  float m_currentValue{0.0f};
};
