#include "sound/CMixerDump.h"

#include <utility>

#include "platform/audio/AudioSystem.h"
#include "sound/SoundText.h"

using namespace platform;

CMixerDump& TheMixerDump() {
  static CMixerDump dump;
  return dump;
}

void DumpMixers() { TheMixerDump().DumpMixers(); }

const char* CMixerDump::DestinationTypeName(std::uint32_t componentType) {
  static const char* const names[] = {"Undefined", "Digital",   "Line Level", "Monitor",          "Speakers",
                                      "Headphones", "Telephone", "Wave Input", "Voice Recognition"};
  return componentType <= MIXERLINE_COMPONENTTYPE_DST_LAST ? names[componentType] : "UNKNOWN TYPE!!!";
}

const char* CMixerDump::SourceTypeName(std::uint32_t componentType) {
  static const char* const names[] = {"Undefined", "Digital",    "Line Level", "Microphone", "Synthesizer", "CD Audio",
                                      "Telephone", "PC Speaker", "Wave Out",   "Auxiliary",  "Analog"};
  if (componentType < MIXERLINE_COMPONENTTYPE_SRC_FIRST || componentType > MIXERLINE_COMPONENTTYPE_SRC_LAST)
    return "UNKNOWN TYPE!!!";
  return names[componentType - MIXERLINE_COMPONENTTYPE_SRC_FIRST];
}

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
  for (std::uint32_t id = 0; id < mixers; ++id) {
    MixerCaps caps;
    const MMRESULT result = audio.MixerGetDevCaps(id, caps);
    if (result != MMSYSERR_NOERROR) {
      // Nothing can be said about a mixer that does not describe itself; go on with the next one.
      LogSound("mixerDev", SoundText("mixerGetDevCaps failed[%d] for mixer %u", static_cast<int>(result), id));
      continue;
    }
    LogSound("mixerDev", caps.szPname);
    showMixerCaps(caps, id);
    openMixer(id);
    redrawAudioLines();
  }
}

void CMixerDump::showMixerCaps(const MixerCaps& caps, std::uint32_t id) {
  static const char* const kName = "showMixerCaps";
  LogSound(kName, SoundText("\tDevice Id: %u", id));
  LogSound(kName, SoundText("\tManufacturer Id: %u", static_cast<unsigned>(caps.wMid)));
  LogSound(kName, SoundText("\tProduct Id: %u", static_cast<unsigned>(caps.wPid)));
  LogSound(kName, SoundText("\tDriver Version: %u.%u", (caps.vDriverVersion >> 8) & 0xFF, caps.vDriverVersion & 0xFF));
  LogSound(kName, SoundText("\tSupport Flags: %x", caps.fdwSupport));
  LogSound(kName, SoundText("\tDestination lines: %u", caps.cDestinations));
}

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
  LogSound("openMixer", caps.szPname);
}

void CMixerDump::redrawAudioLines() {
  static const char* const kName = "redrawAudioLines";
  if (m_hMixer == kNoMixer) return;
  AudioSystem& audio = Audio();
  for (std::uint32_t d = 0; d < m_destinations; ++d) {
    MixerLine destination;
    destination.dwDestination = d;
    if (audio.MixerGetLineInfo(m_hMixer, destination, LineQuery::Destination) != MMSYSERR_NOERROR) continue;
    m_line = destination;
    LogSound(kName, DestinationTypeName(destination.dwComponentType));
    for (std::uint32_t s = 0; s < destination.cConnections; ++s) {
      MixerLine source;
      source.dwDestination = d;
      source.dwSource = s;
      if (audio.MixerGetLineInfo(m_hMixer, source, LineQuery::Source) != MMSYSERR_NOERROR) continue;
      m_line = source;
      LogSound(kName, std::string("\t") + SourceTypeName(source.dwComponentType));
      redrawLineInfo();
      redrawParameters();
    }
  }
}

void CMixerDump::redrawLineInfo() {
  static const char* const kName = "redrawLineInfo";
  LogSound(kName, SoundText("\t\tLine ID: %x", m_line.dwLineID));
  LogSound(kName, SoundText("\t\tFlags: %x", m_line.fdwLine));
  if (m_line.fdwLine & MIXERLINE_LINEF_DISCONNECTED) LogSound(kName, "\t\t- disconnected");
  if (m_line.fdwLine & MIXERLINE_LINEF_ACTIVE) LogSound(kName, "\t\t- active");
  if (m_line.fdwLine & 0x7FFF7FFEu) LogSound(kName, "\t\t- *INVALID FLAGS*");
  LogSound(kName, SoundText("\t\tUser: %x", m_line.dwUser));
  LogSound(kName, SoundText("\t\tChannels: %u", m_line.cChannels));
  LogSound(kName, SoundText("\t\tShort Name: '%s'", m_line.szShortName.c_str()));
  static const char* const targets[] = {"WAVEOUT", "WAVEIN", "MIDIOUT", "MIDIIN", "AUX"};
  const std::uint32_t target = m_line.Target.dwType;
  if (target >= MIXERLINE_TARGETTYPE_WAVEOUT && target <= MIXERLINE_TARGETTYPE_AUX)
    LogSound(kName, std::string("\t\tTarget Type: ") + targets[target - 1]);
  else
    LogSound(kName, "\t\tTarget Type: undefined");
}

void CMixerDump::redrawParameters() {
  if (m_line.cControls == 0) return;
  std::vector<MixerControl> controls;
  if (Audio().MixerGetLineControls(m_hMixer, m_line.dwLineID, controls) != MMSYSERR_NOERROR) return;
  for (const MixerControl& control : controls) {
    m_control = control;
    LogSound("redrawParameters", "\t\t\t" + control.szName);
    parameterInfo(control.dwControlID);
  }
}

void CMixerDump::parameterInfo(std::uint32_t controlId) {
  static const char* const kName = "parameterInfo";
  MixerControl control;
  std::uint32_t lineId = 0;
  if (Audio().MixerGetLineControlById(m_hMixer, controlId, control, lineId) != MMSYSERR_NOERROR) return;
  m_control = control;
  LogSound(kName, SoundText("\t\t\t\tLine ID: %x", lineId));
  LogSound(kName, SoundText("\t\t\t\tControl ID: %x", control.dwControlID));
  LogSound(kName, std::string("\t\t\t\tControl Type: MIXERCONTROL_CONTROLTYPE_") + ControlTypeName(control.dwControlType));
  LogSound(kName, SoundText("\t\t\t\tControl Flags: %x", control.fdwControl));
  if (control.fdwControl & MIXERCONTROL_CONTROLF_DISABLED) LogSound(kName, "\t\t\t\t- disabled");
  if (control.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) LogSound(kName, "\t\t\t\t- multiple");
  if (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) LogSound(kName, "\t\t\t\t- uniform");
  if (control.fdwControl & 0x7FFFFFFCu) LogSound(kName, "\t\t\t\t- *INVALID FLAGS*");
  LogSound(kName, SoundText("\t\t\t\tMultiple Items: %u", control.cMultipleItems));
  LogSound(kName, SoundText("\t\t\t\tShort Name: '%s'", control.szShortName.c_str()));
  LogSound(kName, SoundText("\t\t\t\tdwMinimum: %x", control.dwMinimum));
  LogSound(kName, SoundText("\t\t\t\tdwMaximum: %x", control.dwMaximum));
  LogSound(kName, SoundText("\t\t\t\tcSteps: %x", control.cSteps));
}

void CMixerDump::CloseMixer() {
  if (m_hMixer == kNoMixer) return;
  Audio().MixerClose(m_hMixer);
  m_hMixer = kNoMixer;
}
