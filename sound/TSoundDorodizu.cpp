/*
 * Finds the microphones on the wave-in devices and works with their mixer controls. GetDeviceMics
 * walks the wave-in devices, and for each device with at least one format, GetSoundSources opens
 * its mixer and appends a DeviceMic to deviceMicsList for each microphone source line of the
 * wave-in destination. GetWaveInDeviceID and GetLineVolumeValue each answer one question about a
 * single device. amdSetMicSelectValue first calls amdGetMicSelectControl, which stores the
 * selector control's id, type, item count and microphone item index in members for it to read.
 * Mixers opened inside an operation are held in MixerHandle, so every return closes them.
 */
#include "sound/TSoundDorodizu.h"

#include <exception>

#include "app/CAppConfig.h"
#include "platform/audio/AudioSystem.h"
#include "sound/SoundText.h"

using namespace platform;

namespace {

// Closes a mixer opened by an operation on every way out of it.
class MixerHandle {
public:
  MixerHandle() = default;
  ~MixerHandle() {
    if (handle != kNoMixer) Audio().MixerClose(handle);
  }
  // Not copyable, so a handle is never closed twice by two holders.
  MixerHandle(const MixerHandle&) = delete;
  MixerHandle& operator=(const MixerHandle&) = delete;

  HMIXER handle{kNoMixer};
};

}  // namespace

TSoundDorodizu::TSoundDorodizu(const CAppConfig& config) : m_config(config) {}

// amdGetMicSelectControl sets the index only on a match and then tests it against the item count,
// so 0xFFFFFFFF reads as no microphone item found.
void TSoundDorodizu::ResetMicSelectState() {
  m_dwMicSelectControlID = 0;
  m_dwMicSelectControlType = 0;
  m_dwMicSelectMultipleItems = 0;
  m_dwMicSelectControlIndex = 0xFFFFFFFF;
}

// Indexed by the offset from MIXERLINE_COMPONENTTYPE_SRC_FIRST; types outside the source range
// give "unknown".
const char* TSoundDorodizu::ComponentTypeName(std::uint32_t componentType) {
  static const char* const names[] = {
      "MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED",   "MIXERLINE_COMPONENTTYPE_SRC_DIGITAL",
      "MIXERLINE_COMPONENTTYPE_SRC_LINE",        "MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE",
      "MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER", "MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC",
      "MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE",   "MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER",
      "MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT",     "MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY",
      "MIXERLINE_COMPONENTTYPE_SRC_ANALOG"};
  if (componentType < MIXERLINE_COMPONENTTYPE_SRC_FIRST || componentType > MIXERLINE_COMPONENTTYPE_SRC_LAST)
    return "unknown";
  return names[componentType - MIXERLINE_COMPONENTTYPE_SRC_FIRST];
}

// Indexed directly by the target type; any type above MIXERLINE_TARGETTYPE_AUX gives "unknown".
const char* TSoundDorodizu::TargetTypeName(std::uint32_t targetType) {
  static const char* const names[] = {"MIXERLINE_TARGETTYPE_UNDEFINED", "MIXERLINE_TARGETTYPE_WAVEOUT",
                                      "MIXERLINE_TARGETTYPE_WAVEIN",    "MIXERLINE_TARGETTYPE_MIDIOUT",
                                      "MIXERLINE_TARGETTYPE_MIDIIN",    "MIXERLINE_TARGETTYPE_AUX"};
  return targetType <= MIXERLINE_TARGETTYPE_AUX ? names[targetType] : "unknown";
}

// The fixed probe format is 22050 Hz, one channel and 16 bits, so one frame is 2 bytes and 22050 ×
// 2 = 44100 bytes per second; GetWaveInDeviceID opens devices with it.
void TSoundDorodizu::SetFormatToWFX(WaveFormat& format) {
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = 22050;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = 44100;
  format.cbSize = 0;
}

// Rebuilds deviceMicsList from scratch on each call. With SystemMic set, only device 0 is
// examined. Devices whose capabilities cannot be read, or that report no formats, are logged and
// skipped. An exception from the audio system ends the walk and keeps the microphones already
// found.
void TSoundDorodizu::GetDeviceMics() {
  static const char* const kName = "TSoundDorodizu::GetDeviceMics";
  LogSoundEntry(kName);
  deviceMicsList.clear();
  AudioSystem& audio = Audio();
  try {
    LogSound(kName, SoundText("auxGetNumDevs returned %d", static_cast<int>(audio.AuxGetNumDevs())));
    const int devices = static_cast<int>(audio.WaveInGetNumDevs());
    LogSound(kName, SoundText("waveInGetNumDevs returned %d", devices));
    if (devices > 0) {
      const int examined = m_config.SystemMic ? 1 : devices;
      for (int d = 0; d < examined; ++d) {
        LogSound(kName, SoundText("nWaveInDevice = %d", d));
        WaveInCaps caps;
        const MMRESULT result = audio.WaveInGetDevCaps(static_cast<std::uint32_t>(d), caps);
        if (result != MMSYSERR_NOERROR) {
          LogSound(kName,
                   SoundText("\twaveInGetDevCaps returned error %d for wave in device %d", static_cast<int>(result), d));
        } else if (caps.dwFormats == 0) {
          LogSound(kName, SoundText("\twave in device %d returned by waveInGetDevCaps doesn't have any format", d));
        } else {
          LogSound(kName, SoundText("\twaveIn device found: %d, \"%s\"", d, caps.szPname.c_str()));
          if (GetSoundSources(d))
            LogSound(kName, SoundText("\tAdded sound card with one or more microphones \"%s\"", caps.szPname.c_str()));
        }
      }
    }
    LogSound(kName, SoundText("deviceMicsList size: %d", static_cast<int>(deviceMicsList.size())));
  } catch (const std::exception& e) {
    LogSound(kName, "failed waveInGetNumDevs, Exit");
    if (*e.what()) LogSound(kName, e.what());
  }
}

// Returns false when the mixer or the wave-in destination cannot be read. It also returns false
// when any source line fails, which stops the walk but keeps the microphones already appended.
// Each microphone record carries its line id, its index among the sources and the mixer id.
bool TSoundDorodizu::GetSoundSources(int nWaveInDevice) {
  static const char* const kName = "TSoundDorodizu::GetSoundSources";
  AudioSystem& audio = Audio();
  LogSound(kName, SoundText("\tnWaveInDevice = %d", nWaveInDevice));
  MixerHandle mixer;
  if (audio.MixerOpen(mixer.handle, static_cast<std::uint32_t>(nWaveInDevice), MixerOpenBy::WaveInDevice) !=
      MMSYSERR_NOERROR) {
    LogSound(kName, "\tFailed mixerOpen");
    return false;
  }
  // The device's mixer id is what the microphone line prints as its wave-in device id.
  std::uint32_t mixerId = 0;
  audio.MixerGetId(mixer.handle, mixerId);

  MixerLine destination;
  destination.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  if (audio.MixerGetLineInfo(mixer.handle, destination, LineQuery::ComponentType) != MMSYSERR_NOERROR) {
    LogSound(kName, SoundText("\tUnable to get MIXERLINE_COMPONENTTYPE_DST_WAVEIN line %d", nWaveInDevice));
    return false;
  }
  LogSound(kName, SoundText("\tMIXERLINE_COMPONENTTYPE_DST_WAVEIN line has %d source connections, enumerating",
                            static_cast<int>(destination.cConnections)));

  for (std::uint32_t i = 0; i < destination.cConnections; ++i) {
    DeviceMic mic;
    mic.nWaveInDevice = nWaveInDevice;
    mic.micIndex = -1;
    mic.lineId = 0xFFFFFFFF;
    mic.name.clear();
    mic.hasVolume = true;
    mic.waveInDeviceId = static_cast<int>(mixerId);

    MixerLine source;
    source.dwDestination = destination.dwDestination;
    source.dwSource = i;
    if (audio.MixerGetLineInfo(mixer.handle, source, LineQuery::Source) != MMSYSERR_NOERROR) {
      LogSound(kName, SoundText("\tFailed getting source line of index %d", static_cast<int>(i)));
      return false;
    }
    const char* typeName = ComponentTypeName(source.dwComponentType);
    const char* targetName = TargetTypeName(source.Target.dwType);
    const bool isMicrophone = source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    if (isMicrophone) {
      mic.lineId = source.dwLineID;
      mic.micIndex = static_cast<int>(i);
      LogSound(kName, SoundText("\tMIXERLINE_COMPONENTTYPE_SRC_MICROPHONE wave in device index: %i wave in device ID: "
                                "%u mic line ID: %.8x mic index: %u",
                                mic.nWaveInDevice, static_cast<unsigned>(mic.waveInDeviceId), mic.lineId,
                                static_cast<unsigned>(mic.micIndex)));
    }
    LogSound(kName, SoundText("\tnWaveInDevice: %i sourceLine: %d name: \"%s\" type: \"%s\" channels: %d target: \"%s\"",
                              nWaveInDevice, static_cast<int>(i), source.szName.c_str(), typeName,
                              static_cast<int>(source.cChannels), targetName));
    mic.name = source.szName;
    if (isMicrophone) {
      LogSound(kName, SoundText("\tEnumerated source line \"%s\" is a microphone!", source.szName.c_str()));
      MixerControl volume;
      // Only MIXERR_INVALCONTROL marks the line as having no volume; any other failure leaves
      // hasVolume true.
      if (audio.MixerGetLineControlByType(mixer.handle, mic.lineId, MIXERCONTROL_CONTROLTYPE_VOLUME, volume) ==
          MIXERR_INVALCONTROL)
        mic.hasVolume = false;
    }
    // Wave-out and analog sources are only logged as possible sound mixes; they are never added to
    // the list.
    if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT ||
        source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_ANALOG) {
      LogSound(kName, SoundText("\tEnumerated source line \"%s\" is probably a sound mix", source.szName.c_str()));
      if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT)
        LogSound(kName, SoundText("\tEnumerated source line  \"%s\" is selected as a sound mix", source.szName.c_str()));
    }
    if (isMicrophone) deviceMicsList.push_back(mic);
  }
  LogSound(kName, "\tMIXERLINE_COMPONENTTYPE_DST_WAVEIN source connections enumerating finished");
  return true;
}

// Opens the device with the fixed probe format, asks for its mixer id and closes it again. Returns
// -1 when the device will not open. mixerId starts as 0xFFFFFFFF, which converts to -1, so a
// lookup that leaves it untouched also reads as a failure to callers that test for a negative
// result.
int TSoundDorodizu::GetWaveInDeviceID(int nWaveInDevice) {
  static const char* const kName = "TSoundDorodizu::GetWaveInDeviceID";
  AudioSystem& audio = Audio();
  LogSound(kName, SoundText("nWaveInDevice: %i", nWaveInDevice));
  WaveFormat format;
  SetFormatToWFX(format);
  HWAVEIN waveIn = kNoWaveIn;
  const MMRESULT result = audio.WaveInOpen(waveIn, static_cast<std::uint32_t>(nWaveInDevice), format, {});
  if (result != MMSYSERR_NOERROR) {
    LogSound(kName, SoundText("waveInOpen failed: %i", static_cast<int>(result)));
    if (const std::string cause = audio.LastFailure(); !cause.empty()) LogSound(kName, cause);
    return -1;
  }
  std::uint32_t mixerId = 0xFFFFFFFF;
  audio.MixerGetIdOfWaveIn(waveIn, mixerId);
  audio.WaveInClose(waveIn);
  LogSound(kName, SoundText("Device ID for wave in device index %u: %u", static_cast<unsigned>(nWaveInDevice), mixerId));
  return static_cast<int>(mixerId);
}

// Looks for the line's VOLUME control, or its MUTE control when the mixer reports no VOLUME
// control, and reads one value from it. The outputs are written only when every step succeeds, so
// the caller's variables are unchanged on false. With a MUTE control, the range returned is that
// control's range.
bool TSoundDorodizu::GetLineVolumeValue(std::uint32_t& dwMinimum, std::uint32_t& dwMaximum, int nWaveInDevice,
                                        std::uint32_t dwLineID, std::uint32_t& dwValue, std::uint32_t& dwControlID) {
  static const char* const kName = "TSoundDorodizu::GetLineVolumeValue";
  AudioSystem& audio = Audio();
  LogSound(kName, SoundText("nWaveInDevice: %i dwLineID: %.8x ", nWaveInDevice, dwLineID));
  MixerHandle mixer;
  if (audio.MixerOpen(mixer.handle, static_cast<std::uint32_t>(nWaveInDevice), MixerOpenBy::WaveInDevice) !=
      MMSYSERR_NOERROR) {
    LogSound(kName, "mixerOpen failed");
    return false;
  }
  MixerControl control;
  MMRESULT result = audio.MixerGetLineControlByType(mixer.handle, dwLineID, MIXERCONTROL_CONTROLTYPE_VOLUME, control);
  if (result == MIXERR_INVALCONTROL) {
    LogSound(kName, SoundText("\tnWaveInDevice %d, microphone dwLineID %.8x has no VOLUME controls!", nWaveInDevice,
                              dwLineID));
    result = audio.MixerGetLineControlByType(mixer.handle, dwLineID, MIXERCONTROL_CONTROLTYPE_MUTE, control);
    if (result == MIXERR_INVALCONTROL) {
      LogSound(kName, SoundText("\tnWaveInDevice %d, microphone dwLineID %.8x has no MUTE controls!", nWaveInDevice,
                                dwLineID));
      return false;
    }
  }
  // An error other than a missing control, from either query, also ends the call here.
  if (result != MMSYSERR_NOERROR) {
    LogSound(kName, SoundText("mixerGetLineControls failed[%d] for nWaveInDevice %d, dwLineId %.8x",
                              static_cast<int>(result), nWaveInDevice, dwLineID));
    return false;
  }
  std::vector<std::uint32_t> values;
  if (audio.MixerGetControlDetails(mixer.handle, control.dwControlID, 1, 0, values) != MMSYSERR_NOERROR) {
    LogSound(kName, SoundText("mixerGetControlDetails failed for nWaveInDevice %d, LineId %d", nWaveInDevice,
                              static_cast<int>(dwLineID)));
    return false;
  }
  dwControlID = control.dwControlID;
  dwMinimum = control.dwMinimum;
  dwMaximum = control.dwMaximum;
  dwValue = values.front();
  LogSound(kName, SoundText("dwValue: %i dwMin: %i dwMax: %i", static_cast<int>(dwValue), static_cast<int>(dwMinimum),
                            static_cast<int>(dwMaximum)));
  return true;
}

// Finds the control on the wave-in destination that selects among sources, trying a MIXER control
// first and then a MUX. Its list texts give one item per source. The microphone item is found by
// the component type of the line each item names, and failing that by the item names Microphone or
// Capture.
bool TSoundDorodizu::amdGetMicSelectControl(HMIXER hMixer) {
  static const char* const kName = "TSoundDorodizu::amdGetMicSelectControl";
  LogSoundEntry(kName);
  if (hMixer == kNoMixer) {
    LogSound(kName, "hMixer=0");
    return false;
  }
  AudioSystem& audio = Audio();
  MixerLine destination;
  destination.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  MMRESULT result = audio.MixerGetLineInfo(hMixer, destination, LineQuery::ComponentType);
  if (result != MMSYSERR_NOERROR) {
    LogSound(kName, SoundText("mixerGetLineInfo failed: %d", static_cast<int>(result)));
    return false;
  }
  MixerControl control;
  result = audio.MixerGetLineControlByType(hMixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_MIXER, control);
  if (result != MMSYSERR_NOERROR) {
    LogSound(kName, "no mixer, trying MUX");
    result = audio.MixerGetLineControlByType(hMixer, destination.dwLineID, MIXERCONTROL_CONTROLTYPE_MUX, control);
    if (result != MMSYSERR_NOERROR) {
      LogSound(kName, SoundText("mixerGetLineControls failed: %d", static_cast<int>(result)));
      return false;
    }
  }
  m_dwMicSelectControlID = control.dwControlID;
  m_dwMicSelectControlType = control.dwControlType;
  m_dwMicSelectMultipleItems = control.cMultipleItems;
  if (m_dwMicSelectMultipleItems == 0) {
    LogSound(kName, "m_dwMicSelectMultipleItems = 0");
    return false;
  }

  std::vector<MixerListText> items;
  result = audio.MixerGetControlListText(hMixer, m_dwMicSelectControlID, items);
  if (result != MMSYSERR_NOERROR) {
    LogSound(kName, SoundText("mixerGetControlDetails failed: %d", static_cast<int>(result)));
    return false;
  }
  for (std::uint32_t i = 0; i < items.size(); ++i) {
    MixerLine line;
    // Each item's dwParam1 is looked up as a line id, and the first item whose line is a
    // microphone wins.
    line.dwLineID = items[i].dwParam1;
    if (audio.MixerGetLineInfo(hMixer, line, LineQuery::LineId) == MMSYSERR_NOERROR &&
        line.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) {
      m_dwMicSelectControlIndex = i;
      break;
    }
  }
  // The name match runs only when no item matched by line type.
  if (!(m_dwMicSelectControlIndex < m_dwMicSelectMultipleItems)) {
    for (std::uint32_t i = 0; i < items.size(); ++i) {
      if (items[i].szName == "Microphone" || items[i].szName == "Capture") {
        m_dwMicSelectControlIndex = i;
        break;
      }
    }
  }
  return m_dwMicSelectControlIndex < m_dwMicSelectMultipleItems;
}

// Turns the microphone item on in the selector. Returns true only when this call changed it: an
// item that is already on returns false, as does any failed query or write.
bool TSoundDorodizu::amdSetMicSelectValue(HMIXER hMixer, std::uint32_t dwLineId) {
  static const char* const kName = "TSoundDorodizu::amdSetMicSelectValue";
  LogSound(kName, SoundText("dwLineId=%.8x", dwLineId));
  if (!amdGetMicSelectControl(hMixer)) {
    LogSound(kName, "amdGetMicSelectControl failed.");
    return false;
  }
  LogSound(kName, SoundText("m_dwMicSelectControlIndex=%i m_dwMicSelectMultipleItems=%i",
                            static_cast<int>(m_dwMicSelectControlIndex), static_cast<int>(m_dwMicSelectMultipleItems)));
  AudioSystem& audio = Audio();
  std::vector<std::uint32_t> values;
  if (audio.MixerGetControlDetails(hMixer, m_dwMicSelectControlID, 1, m_dwMicSelectMultipleItems, values) !=
      MMSYSERR_NOERROR) {
    // Without the current selection a write could only guess the other items: leave it alone.
    LogSound(kName, "mixerGetControlDetails failed.");
    return false;
  }
  if (values[m_dwMicSelectControlIndex] != 0) {
    LogSound(kName, "microphone selected.");
    return false;
  }
  LogSound(kName, "microphone not selected.");
  // A MUX selects one source, so every other item is cleared before the microphone is set; a MIXER
  // control keeps the other items as they were.
  if (m_dwMicSelectControlType == MIXERCONTROL_CONTROLTYPE_MUX) std::fill(values.begin(), values.end(), 0);
  values[m_dwMicSelectControlIndex] = 1;
  if (audio.MixerSetControlDetails(hMixer, m_dwMicSelectControlID, 1, m_dwMicSelectMultipleItems, values) !=
      MMSYSERR_NOERROR) {
    LogSound(kName, "mixerSetControlDetails failed.");
    return false;
  }
  LogSound(kName, "mixerSetControlDetails succeeded.");
  return true;
}
