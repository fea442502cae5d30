/*
 * Writes a read-only description of every mixer device to the log through one process-wide
 * CMixerDump. For each device, DumpMixers logs its capabilities, openMixer switches the held
 * handle to that device, and redrawAudioLines walks each destination line and each of its source
 * lines. Each line is copied into m_line before redrawLineInfo and redrawParameters run, because
 * both read it from there instead of taking it as an argument. redrawParameters lists the line's
 * controls, and parameterInfo queries each control again by its id. The last mixer opened stays
 * open until CloseMixer.
 */
#include "sound/CMixerDump.h"

#include <utility>

#include "logging/Log.h"
#include "platform/audio/AudioSystem.h"
#include "platform/base/Text.h"

using namespace platform;

// A function-local static, created on the first call, so the process has one dump and the handle
// it holds persists from DumpMixers until CloseMixer.
CMixerDump& TheMixerDump() {
  static CMixerDump dump;
  return dump;
}

void DumpMixers() { TheMixerDump().DumpMixers(); }

// Indexed directly by the component type, so each name's position must match its constant. The
// type is unsigned, so only the upper bound needs a check, and anything above
// MIXERLINE_COMPONENTTYPE_DST_LAST gets the unknown text.
const char* CMixerDump::DestinationTypeName(std::uint32_t componentType) {
  static const char* const names[] = {"Undefined", "Digital",   "Line Level", "Monitor",          "Speakers",
                                      "Headphones", "Telephone", "Wave Input", "Voice Recognition"};
  return componentType <= MIXERLINE_COMPONENTTYPE_DST_LAST ? names[componentType] : "UNKNOWN TYPE!!!";
}

// Source types form a range starting at MIXERLINE_COMPONENTTYPE_SRC_FIRST, so the table is indexed
// by the offset from it; values outside the range never reach the table.
const char* CMixerDump::SourceTypeName(std::uint32_t componentType) {
  static const char* const names[] = {"Undefined", "Digital",    "Line Level", "Microphone", "Synthesizer", "CD Audio",
                                      "Telephone", "PC Speaker", "Wave Out",   "Auxiliary",  "Analog"};
  if (componentType < MIXERLINE_COMPONENTTYPE_SRC_FIRST || componentType > MIXERLINE_COMPONENTTYPE_SRC_LAST)
    return "UNKNOWN TYPE!!!";
  return names[componentType - MIXERLINE_COMPONENTTYPE_SRC_FIRST];
}

// A linear search over the pairs, because control-type values do not form a dense range; a type
// with no entry yields "UNKNOWN".
const char* CMixerDump::ControlTypeName(std::uint32_t controlType) {
  static const std::pair<std::uint32_t, const char*> names[] = {
      {MIXERCONTROL_CONTROLTYPE_CUSTOM, "CUSTOM"},
      {MIXERCONTROL_CONTROLTYPE_BOOLEANMETER, "BOOLEANMETER"},
      {MIXERCONTROL_CONTROLTYPE_SIGNEDMETER, "SIGNEDMETER"},
      {MIXERCONTROL_CONTROLTYPE_PEAKMETER, "PEAKMETER"},
      {MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER, "UNSIGNEDMETER"},
      {MIXERCONTROL_CONTROLTYPE_BOOLEAN, "BOOLEAN"},
      {MIXERCONTROL_CONTROLTYPE_ONOFF, "ONOFF"},
      {MIXERCONTROL_CONTROLTYPE_MUTE, "MUTE"},
      {MIXERCONTROL_CONTROLTYPE_MONO, "MONO"},
      {MIXERCONTROL_CONTROLTYPE_LOUDNESS, "LOUDNESS"},
      {MIXERCONTROL_CONTROLTYPE_STEREOENH, "STEREOENH"},
      {MIXERCONTROL_CONTROLTYPE_BUTTON, "BUTTON"},
      {MIXERCONTROL_CONTROLTYPE_DECIBELS, "DECIBELS"},
      {MIXERCONTROL_CONTROLTYPE_SIGNED, "SIGNED"},
      {MIXERCONTROL_CONTROLTYPE_UNSIGNED, "UNSIGNED"},
      {MIXERCONTROL_CONTROLTYPE_PERCENT, "PERCENT"},
      {MIXERCONTROL_CONTROLTYPE_SLIDER, "SLIDER"},
      {MIXERCONTROL_CONTROLTYPE_PAN, "PAN"},
      {MIXERCONTROL_CONTROLTYPE_QSOUNDPAN, "QSOUNDPAN"},
      {MIXERCONTROL_CONTROLTYPE_FADER, "FADER"},
      {MIXERCONTROL_CONTROLTYPE_VOLUME, "VOLUME"},
      {MIXERCONTROL_CONTROLTYPE_BASS, "BASS"},
      {MIXERCONTROL_CONTROLTYPE_TREBLE, "TREBLE"},
      {MIXERCONTROL_CONTROLTYPE_EQUALIZER, "EQUALIZER"},
      {MIXERCONTROL_CONTROLTYPE_MICROTIME, "MICROTIME"},
      {MIXERCONTROL_CONTROLTYPE_MILLITIME, "MILLITIME"},
      {MIXERCONTROL_CONTROLTYPE_SINGLESELECT, "SINGLESELECT"},
      {MIXERCONTROL_CONTROLTYPE_MUX, "MUX"},
      {MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT, "MULTIPLESELECT"},
      {MIXERCONTROL_CONTROLTYPE_MIXER, "MIXER"}};
  for (const auto& [type, name] : names) {
    if (type == controlType) return name;
  }
  return "UNKNOWN";
}

void CMixerDump::DumpMixers() {
  AudioSystem& audio = Audio();
  const std::uint32_t mixers = audio.MixerGetNumDevs();
  // Devices are numbered 0 to MixerGetNumDevs() - 1; with no devices nothing is logged and no
  // mixer is opened.
  for (std::uint32_t id = 0; id < mixers; ++id) {
    MixerCaps caps;
    const MMRESULT result = audio.MixerGetDevCaps(id, caps);
    if (result != MMSYSERR_NOERROR) {
      // Nothing can be said about a mixer that does not describe itself; go on with the next one.
      LogAs("mixerDev", Printf("mixerGetDevCaps failed[%d] for mixer %u", static_cast<int>(result), id));
      continue;
    }
    LogAs("mixerDev", caps.szPname);
    showMixerCaps(caps, id);
    // redrawAudioLines works only on m_hMixer, so the device must be opened first for its own
    // lines to be described.
    openMixer(id);
    redrawAudioLines();
  }
}

void CMixerDump::showMixerCaps(const MixerCaps& caps, std::uint32_t id) {
  static const char* const kName = "showMixerCaps";
  LogAs(kName, Printf("\tDevice Id: %u", id));
  LogAs(kName, Printf("\tManufacturer Id: %u", static_cast<unsigned>(caps.wMid)));
  LogAs(kName, Printf("\tProduct Id: %u", static_cast<unsigned>(caps.wPid)));
  // The major number is bits 8 to 15 and the minor number bits 0 to 7: a version of 0x0502 is
  // logged as 5.2, and any higher bits are dropped.
  LogAs(kName, Printf("\tDriver Version: %u.%u", (caps.vDriverVersion >> 8) & 0xFF, caps.vDriverVersion & 0xFF));
  LogAs(kName, Printf("\tSupport Flags: %x", caps.fdwSupport));
  LogAs(kName, Printf("\tDestination lines: %u", caps.cDestinations));
}

// Reads the capabilities again to get the destination count, then opens the new device before
// closing the old one. If either query fails, the current handle is kept. If the old handle will
// not close, the new one is closed instead, so m_hMixer and m_destinations are only ever updated
// together.
void CMixerDump::openMixer(std::uint32_t id) {
  AudioSystem& audio = Audio();
  MixerCaps caps;
  HMIXER opened = kNoMixer;
  if (audio.MixerGetDevCaps(id, caps) != MMSYSERR_NOERROR ||
      audio.MixerOpen(opened, id, MixerOpenBy::MixerId) != MMSYSERR_NOERROR)
    return;
  if (m_hMixer != kNoMixer && audio.MixerClose(m_hMixer) != MMSYSERR_NOERROR) {
    audio.MixerClose(opened);
    return;
  }
  m_hMixer = opened;
  m_destinations = caps.cDestinations;
  LogAs("openMixer", caps.szPname);
}

// Logs nothing without an open mixer. A destination or source whose line info cannot be read is
// skipped without a log line. m_line holds the destination and then each source in turn, so
// redrawLineInfo and redrawParameters see the source line.
void CMixerDump::redrawAudioLines() {
  static const char* const kName = "redrawAudioLines";
  if (m_hMixer == kNoMixer) return;
  AudioSystem& audio = Audio();
  for (std::uint32_t d = 0; d < m_destinations; ++d) {
    MixerLine destination;
    destination.dwDestination = d;
    if (audio.MixerGetLineInfo(m_hMixer, destination, LineQuery::Destination) != MMSYSERR_NOERROR) continue;
    m_line = destination;
    LogAs(kName, DestinationTypeName(destination.dwComponentType));
    for (std::uint32_t s = 0; s < destination.cConnections; ++s) {
      MixerLine source;
      source.dwDestination = d;
      // A source is addressed by its destination's index together with its own index within that
      // destination.
      source.dwSource = s;
      if (audio.MixerGetLineInfo(m_hMixer, source, LineQuery::Source) != MMSYSERR_NOERROR) continue;
      m_line = source;
      LogAs(kName, std::string("\t") + SourceTypeName(source.dwComponentType));
      redrawLineInfo();
      redrawParameters();
    }
  }
}

void CMixerDump::redrawLineInfo() {
  static const char* const kName = "redrawLineInfo";
  LogAs(kName, Printf("\t\tLine ID: %x", m_line.dwLineID));
  LogAs(kName, Printf("\t\tFlags: %x", m_line.fdwLine));
  if (m_line.fdwLine & MIXERLINE_LINEF_DISCONNECTED) LogAs(kName, "\t\t- disconnected");
  if (m_line.fdwLine & MIXERLINE_LINEF_ACTIVE) LogAs(kName, "\t\t- active");
  if (m_line.fdwLine & 0x7FFF7FFEu) LogAs(kName, "\t\t- *INVALID FLAGS*");
  LogAs(kName, Printf("\t\tUser: %x", m_line.dwUser));
  LogAs(kName, Printf("\t\tChannels: %u", m_line.cChannels));
  LogAs(kName, Printf("\t\tShort Name: '%s'", m_line.szShortName.c_str()));
  static const char* const targets[] = {"WAVEOUT", "WAVEIN", "MIDIOUT", "MIDIIN", "AUX"};
  const std::uint32_t target = m_line.Target.dwType;
  // The five names cover WAVEOUT through AUX in order; every other target type, undefined
  // included, is logged as undefined.
  if (target >= MIXERLINE_TARGETTYPE_WAVEOUT && target <= MIXERLINE_TARGETTYPE_AUX)
    LogAs(kName, std::string("\t\tTarget Type: ") + targets[target - 1]);
  else
    LogAs(kName, "\t\tTarget Type: undefined");
}

// A line that reports no controls is skipped without a query. If the control list cannot be read,
// nothing is logged for the line.
void CMixerDump::redrawParameters() {
  if (m_line.cControls == 0) return;
  std::vector<MixerControl> controls;
  if (Audio().MixerGetLineControls(m_hMixer, m_line.dwLineID, controls) != MMSYSERR_NOERROR) return;
  for (const MixerControl& control : controls) {
    m_control = control;
    LogAs("redrawParameters", "\t\t\t" + control.szName);
    parameterInfo(control.dwControlID);
  }
}

void CMixerDump::parameterInfo(std::uint32_t controlId) {
  static const char* const kName = "parameterInfo";
  MixerControl control;
  std::uint32_t lineId = 0;
  // The second query by id also yields the id of the line that owns the control. On failure
  // nothing is logged, and m_control keeps the copy taken from the list.
  if (Audio().MixerGetLineControlById(m_hMixer, controlId, control, lineId) != MMSYSERR_NOERROR) return;
  m_control = control;
  LogAs(kName, Printf("\t\t\t\tLine ID: %x", lineId));
  LogAs(kName, Printf("\t\t\t\tControl ID: %x", control.dwControlID));
  LogAs(kName, std::string("\t\t\t\tControl Type: MIXERCONTROL_CONTROLTYPE_") + ControlTypeName(control.dwControlType));
  LogAs(kName, Printf("\t\t\t\tControl Flags: %x", control.fdwControl));
  if (control.fdwControl & MIXERCONTROL_CONTROLF_DISABLED) LogAs(kName, "\t\t\t\t- disabled");
  if (control.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) LogAs(kName, "\t\t\t\t- multiple");
  if (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) LogAs(kName, "\t\t\t\t- uniform");
  if (control.fdwControl & 0x7FFFFFFCu) LogAs(kName, "\t\t\t\t- *INVALID FLAGS*");
  LogAs(kName, Printf("\t\t\t\tMultiple Items: %u", control.cMultipleItems));
  LogAs(kName, Printf("\t\t\t\tShort Name: '%s'", control.szShortName.c_str()));
  LogAs(kName, Printf("\t\t\t\tdwMinimum: %x", control.dwMinimum));
  LogAs(kName, Printf("\t\t\t\tdwMaximum: %x", control.dwMaximum));
  LogAs(kName, Printf("\t\t\t\tcSteps: %x", control.cSteps));
}

// Does nothing when no mixer is held. The handle is cleared whether or not the close succeeds, so
// a second call does nothing.
void CMixerDump::CloseMixer() {
  if (m_hMixer == kNoMixer) return;
  Audio().MixerClose(m_hMixer);
  m_hMixer = kNoMixer;
}
