#include "platform/components/simulated/SimulatedRecorder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/components/FbrWriter.h"
#include "platform/components/MovieEncoderThread.h"
#include "platform/components/RecorderSound.h"
#include "platform/components/simulated/DesktopScreenSource.h"
#include "platform/components/simulated/SimulatedLog.h"
#include "platform/framework/Desktop.h"
#include "platform/system/ScreenMetrics.h"

namespace platform {

namespace {

std::uint32_t Ms(Clock::Duration d) { return static_cast<std::uint32_t>(std::max<Clock::Duration::rep>(d.count(), 0)); }

}  // namespace

SimulatedRecorder::SimulatedRecorder(ScreenSourceFactory source) : m_sourceFactory(std::move(source)) {
  if (!m_sourceFactory) m_sourceFactory = [] { return std::make_unique<DesktopScreenSource>(); };
  m_settings.currentDevice = RecorderSound::DefaultDevice();
  m_settings.captureDevice = m_settings.currentDevice;
  // A manual clock wakes the recording loop when it moves.
  m_clockListener = AddClockListener([this] {
    { std::lock_guard lock(m_mutex); }
    m_changed.notify_all();
  });
}

SimulatedRecorder::~SimulatedRecorder() {
  RemoveClockListener(m_clockListener);
  bool running = false;
  {
    std::lock_guard lock(m_mutex);
    running = m_running;
  }
  if (running) Stop();
}

SimulatedRecorder::Stats SimulatedRecorder::LastStats() const {
  std::lock_guard lock(m_mutex);
  return m_stats;
}

void SimulatedRecorder::Report(int kind, const std::string& text) const {
  if (m_logEnabled) SimulatedLog::Report(static_cast<SimulatedLog::Kind>(kind), "Recorder: " + text);
}

HRESULT SimulatedRecorder::Invoke(DISPID id, DispatchKind kind, std::vector<Variant>& args, Variant& result) {
  result = std::monostate{};
  switch (kind) {
    case DispatchKind::PropertyGet:
      if (!args.empty()) return DISP_E_BADPARAMCOUNT;
      return Get(id, result);
    case DispatchKind::PropertyPut:
      if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
      return Put(id, args[0]);
    case DispatchKind::Method:
      return Method(id, args, result);
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT SimulatedRecorder::Get(DISPID id, Variant& result) {
  if (id == 84 || id == 96) {
    result = static_cast<std::int32_t>(RecorderSound::Enumerate().size());
    return S_OK;
  }
  if (id == 91 || id == 102) {
    std::int32_t device = 0;
    {
      std::lock_guard lock(m_mutex);
      device = id == 91 ? m_settings.currentDevice : m_settings.vistaSource;
    }
    const auto devices = RecorderSound::Enumerate();
    const bool known = device >= 0 && static_cast<std::size_t>(device) < devices.size();
    if (id == 91) {
      result = known ? static_cast<std::int32_t>(devices[static_cast<std::size_t>(device)].sources.size()) : 0;
    } else {
      std::string name;
      if (known) {
        const auto& d = devices[static_cast<std::size_t>(device)];
        const std::int32_t s = d.selectorIndex >= 0 ? d.selectorIndex : d.micIndex;
        if (s >= 0) name = d.sources[static_cast<std::size_t>(s)].name;
      }
      result = name;
    }
    return S_OK;
  }
  std::lock_guard lock(m_mutex);
  switch (id) {
    case 1: result = m_settings.outputFile; return S_OK;
    case 9: result = m_prepared || m_running; return S_OK;
    case 17: result = m_paused; return S_OK;
    case kWriteErrorId: result = m_writeError; return S_OK;
    case kBytesKeptId: result = m_bytesKept; return S_OK;
    case 101: result = m_settings.currentDevice; return S_OK;
    case 107: {
      if (m_settings.currentSource >= 0) {
        result = m_settings.currentSource;
        return S_OK;
      }
      break;
    }
    case 108: result = m_settings.vistaSource; return S_OK;
    case 110: result = m_settings.recordPCSounds; return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  // 107 before a source was chosen: the device's selected source.
  const std::int32_t device = m_settings.currentDevice;
  m_mutex.unlock();
  const auto devices = RecorderSound::Enumerate();
  m_mutex.lock();
  std::int32_t index = 0;
  if (device >= 0 && static_cast<std::size_t>(device) < devices.size())
    index = std::max(devices[static_cast<std::size_t>(device)].selectorIndex, 0);
  result = index;
  return S_OK;
}

HRESULT SimulatedRecorder::Put(DISPID id, const Variant& value) {
  std::unique_lock lock(m_mutex);
  Settings& s = m_settings;
  switch (id) {
    case 1: s.outputFile = VariantToString(value); return S_OK;
    case 2: s.recordMode = VariantToInt(value); return S_OK;
    case 19: s.compatibilityMode = VariantToInt(value); return S_OK;
    case 24: s.option24 = VariantToBool(value); return S_OK;
    case 32: s.recordSound = VariantToBool(value); return S_OK;
    case 33: s.compressSound = VariantToBool(value); return S_OK;
    case 34: s.soundFormat = VariantToInt(value); return S_OK;
    case 47: {
      const float fps = VariantToFloat(value);
      if (!(fps >= 1.0f && fps <= 99.0f)) return E_INVALIDARG;
      s.fps = fps;
      if (!m_running) {
        m_prepared = true;
        m_paused = false;
        m_stopRequested = false;
      }
      return S_OK;
    }
    case 17: {
      const bool paused = VariantToBool(value);
      if (paused != m_paused) {
        m_paused = paused;
        Report(1, paused ? "recording paused" : "recording resumed");
      }
      lock.unlock();
      m_changed.notify_all();
      return S_OK;
    }
    case 58: m_logEnabled = VariantToBool(value); return S_OK;
    case 83: s.option83 = VariantToBool(value); return S_OK;
    case 101: s.currentDevice = s.captureDevice = VariantToInt(value); s.currentSource = -1; return S_OK;
    case 107: s.currentSource = VariantToInt(value); return S_OK;
    case 108: s.vistaSource = s.captureDevice = VariantToInt(value); return S_OK;
    case 110: s.recordPCSounds = VariantToBool(value); return S_OK;
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT SimulatedRecorder::Method(DISPID id, std::vector<Variant>& args, Variant& result) {
  auto need = [&](std::size_t n) { return args.size() == n; };
  switch (id) {
    case 6: result = Record(); return S_OK;
    case 7: result = Stop(); return S_OK;
    case 85: {
      if (!need(3)) return DISP_E_BADPARAMCOUNT;
      const auto devices = RecorderSound::Enumerate();
      const std::int32_t d = VariantToInt(args[0]);
      if (d < 0 || static_cast<std::size_t>(d) >= devices.size()) return E_INVALIDARG;
      args[1] = devices[static_cast<std::size_t>(d)].name;
      args[2] = devices[static_cast<std::size_t>(d)].deviceId;
      return S_OK;
    }
    case 87:
      if (!need(1)) return DISP_E_BADPARAMCOUNT;
      args[0] = RecorderSound::DefaultDevice();
      return S_OK;
    case 88: {
      if (!need(1)) return DISP_E_BADPARAMCOUNT;
      std::lock_guard lock(m_mutex);
      m_settings.currentDevice = m_settings.captureDevice = VariantToInt(args[0]);
      m_settings.currentSource = -1;
      return S_OK;
    }
    case 89:
    case 90: {
      std::int32_t device = 0;
      {
        std::lock_guard lock(m_mutex);
        device = m_settings.currentDevice;
      }
      const auto devices = RecorderSound::Enumerate();
      if (device < 0 || static_cast<std::size_t>(device) >= devices.size()) return E_INVALIDARG;
      const auto& d = devices[static_cast<std::size_t>(device)];
      if (id == 89) {
        if (!need(3)) return DISP_E_BADPARAMCOUNT;
        args[0] = d.selectorIndex;
        args[1] = d.micIndex;
        args[2] = d.mixerIndex;
        return S_OK;
      }
      if (!need(6)) return DISP_E_BADPARAMCOUNT;
      const std::int32_t s = VariantToInt(args[0]);
      if (s < 0 || static_cast<std::size_t>(s) >= d.sources.size()) return E_INVALIDARG;
      const auto& source = d.sources[static_cast<std::size_t>(s)];
      args[1] = source.lineId;
      args[2] = source.muxId;
      args[3] = source.muteId;
      args[4] = source.volumeId;
      args[5] = source.componentType;
      return S_OK;
    }
    case 97: {
      if (!need(6)) return DISP_E_BADPARAMCOUNT;
      const auto devices = RecorderSound::Enumerate();
      const std::int32_t i = VariantToInt(args[0]);
      if (i < 0 || static_cast<std::size_t>(i) >= devices.size()) return E_INVALIDARG;
      const auto& d = devices[static_cast<std::size_t>(i)];
      const std::int32_t s = d.selectorIndex >= 0 ? d.selectorIndex : d.micIndex;
      const std::string source = s >= 0 ? d.sources[static_cast<std::size_t>(s)].name : std::string();
      args[1] = d.name;
      args[2] = source;
      args[3] = source.empty() ? d.name : source + " (" + d.name + ")";
      args[4] = d.deviceId;
      args[5] = s >= 0 ? d.sources[static_cast<std::size_t>(s)].componentType : 0;
      return S_OK;
    }
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

std::string SimulatedRecorder::SettingsText(const Settings& s) const {
  const ScreenMetrics screen = QueryScreenMetrics();
  char fps[32];
  std::snprintf(fps, sizeof fps, "%g", static_cast<double>(s.fps));
  std::ostringstream out;
  out << "recordMode=" << s.recordMode << "\ncompatibilityMode=" << s.compatibilityMode << "\nfps=" << fps
      << "\nrecordSound=" << s.recordSound << "\ncompressSound=" << s.compressSound << "\nsoundFormat=" << s.soundFormat
      << "\nsoundDevice=" << s.captureDevice << "\nsoundSource=" << s.currentSource << "\nendpoint=" << s.vistaSource
      << "\nrecordPCSounds=" << s.recordPCSounds << "\nsampleRate=" << RecorderSound::kSampleRate
      << "\nchannels=1\nbitsPerSample=16\nscreenWidth=" << screen.width << "\nscreenHeight=" << screen.height << '\n';
  return out.str();
}

bool SimulatedRecorder::Record() {
  std::unique_lock lock(m_mutex);
  if (m_stoppedEarly > 0) {
    --m_stoppedEarly;
    return true;
  }
  if (!m_prepared || m_running) return false;
  m_running = true;
  m_writeError.clear();
  m_bytesKept = 0;
  const Settings settings = m_settings;
  lock.unlock();

  FbrWriter writer;
  std::string why;
  if (!writer.Open(settings.outputFile, SettingsText(settings), &why)) {
    lock.lock();
    Report(2, why);
    m_writeError = why;
    m_running = false;
    m_prepared = false;
    lock.unlock();
    m_changed.notify_all();
    return false;
  }
  Report(1, "recording started: " + settings.outputFile);

  std::unique_ptr<ScreenSource> screen = m_sourceFactory();
  if (!screen->Open(&why)) {
    Report(3, why + "; recording without pictures");
    screen.reset();
  }
  Picture picture;
  bool unsent = false;  // PICTURE changed, but the encoder's queue was full
  bool sentAny = false;
  Stats stats;
  // A key frame every thirty seconds, so that a reader can start there.
  const auto keyInterval = static_cast<std::uint32_t>(std::max(1.0f, settings.fps * 30.0f));

  RecorderSound sound;
  bool withSound = false;
  if (settings.recordSound) {
    const std::int32_t device = settings.captureDevice >= 0 ? settings.captureDevice : 0;
    withSound = sound.Start(static_cast<std::uint32_t>(device), &why);
    if (!withSound) Report(3, why + "; recording without sound");
  }

  const auto interval = Clock::Duration(static_cast<Clock::Duration::rep>(std::lround(1000.0 / settings.fps)));
  Clock::Duration recorded{0};  // recording time, pauses left out
  Clock::Duration nextFrame{0};
  Clock::Duration lastTick = ClockNow();
  const Clock::Duration started = lastTick;
  bool lined = false;  // the sound is lined up with the pictures
  bool wasPaused = false;
  std::size_t soundSamples = 0;
  std::vector<std::int16_t> early;  // sound that came before its time, for the next pass

  // This thread grabs; the encoder thread compresses and writes.
  MovieEncoderThread encoder(writer, [this] {
    { std::lock_guard wake(m_mutex); }
    m_changed.notify_all();  // a write error ends the recording at once
  });
  lock.lock();
  for (;;) {
    const Clock::Duration now = ClockNow();
    const bool paused = m_paused;
    lock.unlock();

    // The time since the last pass counts, and its frames are written, as the state it had then.
    const bool wasPausedBefore = wasPaused;
    if (!wasPaused) {
      recorded += now - lastTick;
      // One picture per pass: frames due beyond the first repeat it (the recorder was late).
      for (bool first = true; nextFrame <= recorded; first = false) {
        if (!first) ++stats.dropped;
        ScreenSource::Grab grab = ScreenSource::Grab::Same;
        if (first && screen) grab = screen->Take(picture);
        if (grab == ScreenSource::Grab::Failed) ++stats.grabFailures;
        const bool key = stats.frames % keyInterval == 0;
        bool queued = false;
        if (!picture.Empty() && (grab == ScreenSource::Grab::Changed || unsent || !sentAny)) {
          queued = encoder.PutPicture(Ms(nextFrame), picture, key || !sentAny);
          unsent = !queued;
          sentAny = sentAny || queued;
          if (!queued) {  // the encoder is that far behind
            ++stats.dropped;
            ++stats.queueFull;
          }
        }
        if (!queued) encoder.PutRepeat(Ms(nextFrame), key);
        ++stats.frames;
        nextFrame += interval;
      }
    }
    lastTick = now;
    if (paused != wasPaused) encoder.PutMarker(paused ? "PAUS" : "RESU", Ms(recorded));
    wasPaused = paused;
    if (withSound) {
      // Sound of a pause is dropped, including what the device still hands over on resuming; and
      // never more sound than recording time.
      const bool resumed = wasPausedBefore && !paused;
      sound.SetMuted(paused);
      std::int64_t arrivedAtMs = -1;
      auto samples = sound.Take(&arrivedAtMs);
      const auto allowed = static_cast<std::size_t>(recorded.count()) * RecorderSound::kSampleRate / 1000;
      if (paused || resumed) early.clear();  // dropped with the pause's sound
      samples.insert(samples.begin(), early.begin(), early.end());
      early.clear();
      if (resumed && soundSamples < allowed) {
        // What the device held back at the pause was dropped with the pause's sound: silence in
        // its place keeps the sound in step with the pictures.
        encoder.PutSound(Ms(recorded), std::vector<std::int16_t>(allowed - soundSamples, 0));
        soundSamples = allowed;
      }
      if (!lined && !samples.empty() && !paused && !resumed && recorded == now - started && arrivedAtMs >= 0) {
        // Sound arrives in blocks, each once its last sample was captured: the time before the
        // first sample was silence, which lines the sound up with the pictures.
        lined = true;
        const std::int64_t ended = (arrivedAtMs - started.count()) * RecorderSound::kSampleRate / 1000;
        const std::int64_t gap = std::min<std::int64_t>(ended - static_cast<std::int64_t>(samples.size()),
                                                        static_cast<std::int64_t>(allowed - std::min(allowed, soundSamples)));
        if (gap > 0) {
          encoder.PutSound(Ms(recorded), std::vector<std::int16_t>(static_cast<std::size_t>(gap), 0));
          soundSamples += static_cast<std::size_t>(gap);
        }
      }
      if (!paused && !resumed) {
        // Sound beyond the recording time so far came sooner than the first block let expect (a
        // sound server hands blocks over with a latency that varies): it waits for the next
        // pass instead of being cut, since every sample cut would put the sound after it that
        // much ahead of the pictures. More than a second ahead is a device whose clock runs
        // fast: the excess is dropped.
        const std::size_t room = allowed - std::min(allowed, soundSamples);
        if (samples.size() > room) {
          early.assign(samples.begin() + static_cast<std::ptrdiff_t>(room), samples.end());
          samples.resize(room);
          if (early.size() > RecorderSound::kSampleRate) early.resize(RecorderSound::kSampleRate);
        }
        soundSamples += samples.size();
        encoder.PutSound(Ms(recorded), std::move(samples));
      }
    }

    lock.lock();
    if (m_stopRequested || encoder.Failed()) break;
    if (m_paused != paused) continue;
    if (paused) {
      m_changed.wait(lock);  // until resumed or stopped
      continue;
    }
    // The next frame is due at this pass's clock time plus what is missing; measured from the
    // pass's own reading, so that a clock that moved meanwhile is seen at once.
    if (const auto wait = CurrentClock().RealTimeUntil(now + (nextFrame - recorded)))
      m_changed.wait_for(lock, *wait);
    else
      m_changed.wait(lock);
  }
  lock.unlock();

  if (withSound) {
    // Stopping the device hands over the block it was filling, so the sound lasts as long as the
    // pictures.
    sound.Stop();
    auto samples = sound.Take();
    samples.insert(samples.begin(), early.begin(), early.end());
    const auto allowed = static_cast<std::size_t>(recorded.count()) * RecorderSound::kSampleRate / 1000;
    samples.resize(std::min(samples.size(), allowed - std::min(allowed, soundSamples)));
    if (!wasPaused) {
      soundSamples += samples.size();
      encoder.PutSound(Ms(recorded), std::move(samples));
    }
    if (soundSamples < allowed) {
      // Sound the device never handed over (it stopped, or was paused at the end): silence, so
      // that the sound lasts as long as the pictures.
      encoder.PutSound(Ms(recorded), std::vector<std::int16_t>(allowed - soundSamples, 0));
    }
  }
  encoder.Finish();
  stats.fastFrames = encoder.FastFrames();
  const bool finished = writer.Finish(Ms(recorded));
  Report(finished ? 1 : 2, (finished ? "recording stopped: " : "recording could not be completed: ") +
                               std::to_string(writer.Frames()) + " frames, " + std::to_string(Ms(recorded)) + " ms");

  lock.lock();
  m_stats = stats;
  if (!writer.WriteError().empty()) {
    m_writeError = writer.WriteError();
    m_bytesKept = static_cast<std::int64_t>(writer.BytesKept());
    Report(2, "write error: " + m_writeError + "; " + std::to_string(m_bytesKept) + " bytes kept");
  }
  m_running = false;
  m_prepared = false;
  m_paused = false;
  m_stopRequested = false;
  lock.unlock();
  m_changed.notify_all();
  return finished;
}

bool SimulatedRecorder::Stop() {
  std::unique_lock lock(m_mutex);
  if (m_running) {
    m_stopRequested = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_running; });
    return true;
  }
  if (!m_prepared) return false;
  // Stopped before the record call came: the movie is complete, and empty.
  const Settings settings = m_settings;
  m_prepared = false;
  m_paused = false;
  ++m_stoppedEarly;
  lock.unlock();
  FbrWriter writer;
  std::string why;
  const bool ok = writer.Open(settings.outputFile, SettingsText(settings), &why) && writer.Finish(0);
  if (!ok) Report(2, why);
  return ok;
}

}  // namespace platform
