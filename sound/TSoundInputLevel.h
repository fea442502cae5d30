#pragma once
// The level sampler: captures one microphone in two alternating buffers and measures the level of
// each filled buffer (the largest turning-point value of its samples) on the audio thread, then
// hands it to the level dialog with the sent message WM_UPDATE_PEAK and waits until the dialog has
// taken its step. The dialog's counters and SoundLevelSet are written only while that hand-over
// waits.
//
// Stopping (destruction) happens on the UI thread while a hand-over may be waiting for that very
// thread. It therefore first shuts the door on new hand-overs, then waits for the one in flight
// while still serving sent messages (Desktop::WaitDispatchingSent), and only then resets the
// device; the buffers it returns are not measured.
//
// Threading: construct and destroy on the UI thread; the capture callback runs on the audio thread.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/audio/AudioTypes.h"

class TSoundInputLevel {
public:
  // Captures wave-in device N_WAVE_IN_DEVICE in buffers of INTERVAL milliseconds.
  TSoundInputLevel(int interval, int nWaveInDevice);
  ~TSoundInputLevel();
  TSoundInputLevel(const TSoundInputLevel&) = delete;
  TSoundInputLevel& operator=(const TSoundInputLevel&) = delete;

  static void SetFormatToWFX(platform::WaveFormat& format);
  // The level of SAMPLES (0 ... 32767): the largest of the turning-point values, which are left
  // in LEVELS; 0 when there is none (fewer than two samples, or all of them equal).
  static int MeasureLevel(std::span<const std::int16_t> samples, std::vector<std::uint16_t>& levels);

  bool IsOpened() const { return m_opened; }

  std::atomic<int> curLevel{0};
  std::atomic<bool> inWork{false};
  int thresholdCount{0};
  int levelCount{0};
  std::int64_t levelSum{0};
  std::atomic<bool> SoundLevelSet{false};

private:
  void waveInSndLevelProc(platform::HWAVEIN handle, std::uint32_t message, platform::WaveHeader* header);

  bool m_opened{false};
  platform::HWAVEIN m_hWaveIn{platform::kNoWaveIn};
  std::uint32_t m_bufferBytes{0};
  std::array<std::vector<std::int16_t>, 2> m_buffers;
  std::array<platform::WaveHeader, 2> m_headers;
  std::vector<std::uint16_t> m_levels;  // audio thread

  // The door for hand-overs: closed when stopping; the count of hand-overs under way.
  std::mutex m_handOverMutex;
  std::condition_variable m_handOverDone;
  bool m_stopping{false};
  int m_handOvers{0};
};
