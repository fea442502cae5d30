/*
 * Implements the playback component's dispatch calls, with all of its state under one mutex.
 * Setting the file name (1) drops any opened movie, so open (2) must come after naming and before
 * play (3); play returns false until an open succeeded. Play starts the movie's sound and stop
 * (18) ends it. Narration of both happens only after the lock is released.
 */
#include "platform/components/SimulatedPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/audio/AudioSystem.h"
#include "platform/components/SimulatedLog.h"
#include "platform/framework/Desktop.h"

namespace platform {

// m_playing is set by play and cleared only by stop; it does not follow the end of the sound.
bool SimulatedPlayer::IsPlaying() const {
  std::lock_guard lock(m_mutex);
  return m_playing;
}

HRESULT SimulatedPlayer::Invoke(DISPID id, DispatchKind kind, std::vector<Variant>& args, Variant& result) {
  // Cleared first, so a call that fails or yields nothing leaves no earlier value in the result.
  result = std::monostate{};
  std::unique_lock lock(m_mutex);
  if (kind == DispatchKind::PropertyPut) {
    if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
    if (id == 1) {
      m_file = VariantToString(args[0]);
      m_movie.reset();
      return S_OK;
    }
    if (id == 56) {
      m_logEnabled = VariantToBool(args[0]);
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  if (kind == DispatchKind::PropertyGet) {
    if (id == 1) {
      result = m_file;
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  // Every call that is neither a get nor a put is handled as a method here; of these, only 48
  // checks its argument count.
  switch (id) {
    case 48:
      if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
      m_videoWindow = VariantToInt64(args[0]);
      return S_OK;
    case 2: {
      std::string why;
      m_movie = FbrReader::Read(m_file, &why);
      result = m_movie.has_value();
      // A file that cannot be read still returns S_OK, with false as the result.
      if (!m_movie && m_logEnabled) SimulatedLog::Report(SimulatedLog::Kind::Error, "Player: " + why);
      return S_OK;
    }
    case 3: {
      if (!m_movie) {
        result = false;
        return S_OK;
      }
      m_playing = true;
      // The sound goes to the machine's output through the audio port.
      const MMRESULT played = Audio().WaveOutPlay(m_movie->sound, static_cast<std::uint32_t>(std::max(m_movie->SampleRate(), 1)));
      // A refused output is only reported: play still returns true and stays playing.
      if (played != MMSYSERR_NOERROR && m_logEnabled)
        SimulatedLog::Report(SimulatedLog::Kind::Warning, "Player: the sound output refuses to play (error " + std::to_string(played) + ")");
      char line[512];
      std::snprintf(line, sizeof line, "Playing %s: %.1f s of sound, %zu frames",
                    std::filesystem::path(m_file).filename().string().c_str(), m_movie->SoundSeconds(),
                    m_movie->frames.size());
      // Narrate runs desktop code; releasing first keeps IsPlaying callers on other threads from
      // waiting on it.
      lock.unlock();
      Desktop::Instance().Narrate(line);
      result = true;
      return S_OK;
    }
    case 18: {
      // A second stop finds wasPlaying false, so it neither stops the sound nor narrates.
      const bool wasPlaying = m_playing;
      m_playing = false;
      if (wasPlaying) Audio().WaveOutStop();
      lock.unlock();
      if (wasPlaying) Desktop::Instance().Narrate("Playback stopped");
      return S_OK;
    }
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace platform
