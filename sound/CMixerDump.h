#pragma once
// The mixer diagnostics dump: at start-up the log describes every mixer device, all its lines and
// all their controls, so the service can see the tester's sound hardware in the uploaded log. It
// only reads. The dump keeps the mixer it describes open (one process-wide handle, with copies of
// the line and the control being described); the application closes it after the dump.
//
// Threading: UI thread.

#include <cstdint>

#include "platform/audio/AudioTypes.h"

class CMixerDump {
public:
  CMixerDump() = default;
  CMixerDump(const CMixerDump&) = delete;
  CMixerDump& operator=(const CMixerDump&) = delete;

  // Describes mixer devices 0 ... n-1.
  void DumpMixers();
  void showMixerCaps(const platform::MixerCaps& caps, std::uint32_t id);
  void openMixer(std::uint32_t id);
  void redrawAudioLines();
  void redrawLineInfo();
  void redrawParameters();
  void parameterInfo(std::uint32_t controlId);
  // Closes the mixer the dump left open.
  void CloseMixer();
  platform::HMIXER OpenMixer() const { return m_hMixer; }

  static const char* DestinationTypeName(std::uint32_t componentType);
  static const char* SourceTypeName(std::uint32_t componentType);
  static const char* ControlTypeName(std::uint32_t controlType);

private:
  platform::HMIXER m_hMixer{platform::kNoMixer};
  std::uint32_t m_destinations{0};
  platform::MixerLine m_line;
  platform::MixerControl m_control;
};

// The process's dump.
CMixerDump& TheMixerDump();
void DumpMixers();
