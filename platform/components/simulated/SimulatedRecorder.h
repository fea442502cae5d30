#pragma once
// The screen recorder: records pictures of the screen at the set frame rate and the sound of the
// chosen wave-in device into a .fbr movie (recording/FBR-FORMAT.md), written as it records, so the
// file grows with time and stops growing while paused. The pictures come from a ScreenSource: by
// default the headless desktop drawn as pixels; the real machine's recorder passes a grabber of the
// real display. The record call's thread only grabs pictures and takes the sound; a
// MovieEncoderThread compresses and writes them. When the recording thread falls behind, or the
// encoder is so far behind that its queue is full, a frame repeats the last picture (counted as
// dropped in Stats).
//
// Setting the frame rate (47) prepares a recording with the settings made so far: from then on a
// recording is in progress (9), can be paused (17) and stopped (7). The record call (6) runs it and
// returns when it is stopped; a stop that comes before the record call completes the (empty)
// movie itself, and the late record call then returns at once. After stop returns the movie file is
// complete. The sound-source members answer from the audio port's devices and mixers, in both the
// older per-device form (84…91, 101, 107) and the per-endpoint form (96, 97, 102, 108), where
// endpoint i is wave-in device i. Time is the process clock's, so tests drive recordings in mock
// time. With its reporting property (58) set it reports to the recorder log component.
// A write error (a full disk) ends the recording at once: the record call returns false, and the
// read-only members 120 (the error's text; empty when the movie was written whole) and 121 (the
// bytes kept, up to the last whole chunk) tell what happened, until the next record call.
//
// Threading: any thread; the record call blocks its thread while others pause and stop.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/components/DispatchObject.h"
#include "platform/components/ScreenSource.h"

namespace platform {

class SimulatedRecorder : public DispatchObject {
public:
  static constexpr const char* kClassId = "{A3CD4BF9-EC17-47A4-833C-50A324D6FF35}";
  static constexpr DISPID kWriteErrorId = 120;
  static constexpr DISPID kBytesKeptId = 121;

  struct Stats {
    std::uint32_t frames{0};
    std::uint32_t dropped{0};  // frames written as a repeat because the recorder was late
    std::uint32_t queueFull{0};  // of those: the grab was in time, but the encoder that far behind
    std::uint32_t grabFailures{0};
    std::uint32_t fastFrames{0};  // frames compressed fast because the encoder was behind
  };

  // SOURCE makes the screen source of each recording; empty: the headless desktop.
  explicit SimulatedRecorder(ScreenSourceFactory source = {});
  ~SimulatedRecorder() override;

  HRESULT Invoke(DISPID id, DispatchKind kind, std::vector<Variant>& args, Variant& result) override;
  // Figures of the last finished recording.
  Stats LastStats() const;

private:
  struct Settings {
    std::string outputFile;
    std::int32_t recordMode{1};
    std::int32_t compatibilityMode{1};
    bool option24{false};
    bool option83{false};
    bool recordSound{true};
    bool compressSound{true};
    std::int32_t soundFormat{64};
    float fps{10.0f};
    std::int32_t currentDevice{0};
    std::int32_t currentSource{-1};
    std::int32_t vistaSource{0};
    bool recordPCSounds{false};
    std::int32_t captureDevice{0};  // the device last chosen through 88, 101 or 108
  };

  HRESULT Get(DISPID id, Variant& result);
  HRESULT Put(DISPID id, const Variant& value);
  HRESULT Method(DISPID id, std::vector<Variant>& args, Variant& result);
  bool Record();
  bool Stop();
  void Report(int kind, const std::string& text) const;
  std::string SettingsText(const Settings& settings) const;

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  Settings m_settings;
  std::string m_writeError;     // of the last recording; empty when it was written whole
  std::int64_t m_bytesKept{0};  // of the last recording, when it met a write error
  bool m_logEnabled{false};
  bool m_prepared{false};       // a recording is prepared and not yet stopped
  bool m_running{false};        // the record call is running it
  bool m_paused{false};
  bool m_stopRequested{false};
  int m_stoppedEarly{0};        // record calls still to come for recordings stopped before them
  std::uint64_t m_clockListener{0};
  ScreenSourceFactory m_sourceFactory;
  Stats m_stats;
};

}  // namespace platform
