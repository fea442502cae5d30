/*
 * Opens a mono 16-bit 44.1 kHz capture on one wave-in device, queues both buffers and starts it.
 * Each filled buffer comes back through waveInSndLevelProc on the audio thread, which measures it
 * with MeasureLevel and requeues it while inWork is set. The callback counts itself in m_handOvers
 * under m_handOverMutex around the sent WM_UPDATE_PEAK. The destructor uses that count and
 * m_stopping to know when no callback still needs the buffers.
 */
#include "sound/TSoundInputLevel.h"

#include <algorithm>
#include <cstdlib>

#include "platform/audio/AudioSystem.h"
#include "platform/framework/Desktop.h"
#include "sound/CSoundOptionsDlg.h"
#include "sound/SoundText.h"
#include "ui/WindowMessages.h"

using namespace platform;

namespace {

// 44100 samples per second times 2 bytes per mono 16-bit sample; the buffer sizes are derived from
// it.
constexpr std::uint32_t kBytesPerSecond = 88200;

}  // namespace

void TSoundInputLevel::SetFormatToWFX(WaveFormat& format) {
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kBytesPerSecond;
  format.cbSize = 0;
}

int TSoundInputLevel::MeasureLevel(std::span<const std::int16_t> samples, std::vector<std::uint16_t>& levels) {
  levels.clear();
  // The clamp keeps the level within 0 ... 32767, since the magnitude of -32768 is 32768.
  const auto magnitude = [](std::int16_t s) { return std::min(std::abs(static_cast<int>(s)), 32767); };
  int direction = 0;  // +1 up, -1 down, 0 none yet
  int level = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if (samples[i] == samples[i - 1]) continue;
    const int now = samples[i] > samples[i - 1] ? 1 : -1;
    // The first change of direction is always recorded because direction starts at 0; equal
    // neighbours were skipped, so a flat run is not a turn. For 0, 5, 3, 3, 8 this records 5, 5, 8
    // and returns 8.
    if (now != direction) {
      const int value = std::max(magnitude(samples[i - 1]), magnitude(samples[i]));
      levels.push_back(static_cast<std::uint16_t>(value));
      level = std::max(level, value);
      direction = now;
    }
  }
  return level;
}

TSoundInputLevel::TSoundInputLevel(int interval, int nWaveInDevice) {
  LogSoundEntry("TSoundInputLevel::TSoundInputLevel");
  // A negative interval counts as 0; for 50 ms this gives 50 * 88200 / 1000 = 4410 bytes.
  m_bufferBytes = static_cast<std::uint32_t>(std::max(interval, 0)) * kBytesPerSecond / 1000;
  for (std::size_t b = 0; b < m_buffers.size(); ++b) {
    // Rounded up so the samples cover an odd byte count; 4410 bytes give 2205 samples.
    m_buffers[b].assign((m_bufferBytes + 1) / 2, 0);
    m_headers[b] = WaveHeader{};
    m_headers[b].lpData = reinterpret_cast<std::byte*>(m_buffers[b].data());
    m_headers[b].dwBufferLength = m_bufferBytes;
  }
  // There are fewer turning points than samples, so the reserve spares the audio thread any
  // reallocation.
  m_levels.reserve(m_bufferBytes);

  AudioSystem& audio = Audio();
  WaveFormat format;
  SetFormatToWFX(format);
  if (audio.WaveInOpen(m_hWaveIn, static_cast<std::uint32_t>(nWaveInDevice), format,
                       [this](HWAVEIN handle, std::uint32_t message, WaveHeader* header) {
                         waveInSndLevelProc(handle, message, header);
                       }) != MMSYSERR_NOERROR) {
    // With no handle and m_opened still false, the destructor does nothing with the device.
    m_hWaveIn = kNoWaveIn;
    if (const std::string cause = audio.LastFailure(); !cause.empty())
      LogSound("TSoundInputLevel::TSoundInputLevel", cause);
    return;
  }
  bool queued = true;
  for (auto& header : m_headers) {
    // Because of the short-circuit, no header after the first failure is prepared or queued.
    queued = queued && audio.WaveInPrepareHeader(m_hWaveIn, header) == MMSYSERR_NOERROR &&
             audio.WaveInAddBuffer(m_hWaveIn, header) == MMSYSERR_NOERROR;
  }
  if (queued) {
    m_opened = true;
    // Set before the start so that even the first returned buffer is requeued.
    inWork = true;
    audio.WaveInStart(m_hWaveIn);
    return;
  }
  // A buffer that did get queued must come back before its header is unprepared and the device
  // closed, or the device would keep writing into memory that is about to go.
  audio.WaveInReset(m_hWaveIn);
  for (auto& header : m_headers) {
    if (header.dwFlags & WHDR_PREPARED) audio.WaveInUnprepareHeader(m_hWaveIn, header);
  }
  audio.WaveInClose(m_hWaveIn);
  m_hWaveIn = kNoWaveIn;
}

TSoundInputLevel::~TSoundInputLevel() {
  LogSoundEntry("TSoundInputLevel::~TSoundInputLevel");
  AudioSystem& audio = Audio();
  if (m_opened) {
    // Cleared first so that buffers returned from here on are not queued again.
    inWork = false;
    {
      std::lock_guard lock(m_handOverMutex);
      // Setting this under the mutex pairs with the callback's check and increment, so no
      // hand-over can begin after it.
      m_stopping = true;
    }
    const auto idle = [this] {
      std::lock_guard lock(m_handOverMutex);
      return m_handOvers == 0;
    };
    Desktop& desktop = Desktop::Instance();
    if (desktop.IsUiThread()) {
      desktop.WaitDispatchingSent(idle);
    } else {
      std::unique_lock lock(m_handOverMutex);
      // Woken by the notify_all at the end of each hand-over.
      m_handOverDone.wait(lock, [this] { return m_handOvers == 0; });
    }
    // Any buffers this returns reach a callback that sees m_stopping and leaves them unmeasured.
    audio.WaveInReset(m_hWaveIn);
    for (auto& header : m_headers) {
      if (header.dwFlags & WHDR_PREPARED) audio.WaveInUnprepareHeader(m_hWaveIn, header);
    }
  }
  if (m_hWaveIn != kNoWaveIn) audio.WaveInClose(m_hWaveIn);
}

void TSoundInputLevel::waveInSndLevelProc(HWAVEIN handle, std::uint32_t message, WaveHeader* header) {
  static const char* const kName = "waveInSndLevelProc";
  LogSoundEntry(kName);
  if (message != WIM_DATA || header == nullptr) return;
  LogSound(kName, SoundText("SoundLevelSet=%i inWork=%i", SoundLevelSet ? 1 : 0, inWork ? 1 : 0));
  if (SoundLevelSet || !(header->dwFlags & WHDR_DONE)) return;
  {
    std::lock_guard lock(m_handOverMutex);
    if (m_stopping) return;
    ++m_handOvers;
  }

  const auto samples = std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(header->lpData),
                                                     header->dwBytesRecorded / 2);
  curLevel = MeasureLevel(samples, m_levels);
  // Requeued before the send, so capture goes on while the dialog handles the message.
  if (inWork) Audio().WaveInAddBuffer(handle, *header);
  LogSound(kName, SoundText("dwBytesRecorded: %i nCurLevelsCount: %i dwCurLevel: %i", static_cast<int>(samples.size()),
                            static_cast<int>(m_levels.size()), curLevel.load()));
  Desktop::Instance().Send(CSoundOptionsDlg::PeakWindow(), WM_UPDATE_PEAK, 0, 0);

  {
    std::lock_guard lock(m_handOverMutex);
    --m_handOvers;
  }
  m_handOverDone.notify_all();
  // Wakes a UI-thread wait in the destructor, which checks the count again.
  Desktop::Instance().Wake();
}
