#pragma once
// The vocabulary of the audio port: result codes, handles, the records that describe mixers, lines,
// controls and wave-in devices, the capture buffer header, and the classic numbers for component,
// target and control types, so that the program's sound code reads as it always has.
//
// Plain values only: nothing here has state or a threading rule. Texts are std::string; the port
// cuts them to the lengths the classic records hold (product names 31 characters, line and control
// names 63, short names 15).

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

using MMRESULT = std::uint32_t;
// An open mixer or wave-in device; 0 is none. Handles are never reused within a process.
using HMIXER = std::uintptr_t;
using HWAVEIN = std::uintptr_t;
inline constexpr HMIXER kNoMixer = 0;
inline constexpr HWAVEIN kNoWaveIn = 0;

// Results.
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;
inline constexpr MMRESULT MIXERR_INVALLINE = 1024;
inline constexpr MMRESULT MIXERR_INVALCONTROL = 1025;
inline constexpr MMRESULT MIXERR_INVALVALUE = 1026;

// Wave-in callback messages.
inline constexpr std::uint32_t WIM_OPEN = 0x3BE;
inline constexpr std::uint32_t WIM_CLOSE = 0x3BF;
inline constexpr std::uint32_t WIM_DATA = 0x3C0;

// Capture buffer header flags.
inline constexpr std::uint32_t WHDR_DONE = 0x01;
inline constexpr std::uint32_t WHDR_PREPARED = 0x02;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

// Line component types: destinations from 0, sources from 0x1000.
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_FIRST = 0x0000;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_UNDEFINED = 0x0000;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_DIGITAL = 0x0001;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_LINE = 0x0002;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_MONITOR = 0x0003;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x0004;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_HEADPHONES = 0x0005;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_TELEPHONE = 0x0006;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 0x0007;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_VOICEIN = 0x0008;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_DST_LAST = 0x0008;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_FIRST = 0x1000;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_DIGITAL = 0x1001;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE = 0x1006;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER = 0x1007;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;
inline constexpr std::uint32_t MIXERLINE_COMPONENTTYPE_SRC_LAST = 0x100A;

// Line target types.
inline constexpr std::uint32_t MIXERLINE_TARGETTYPE_UNDEFINED = 0;
inline constexpr std::uint32_t MIXERLINE_TARGETTYPE_WAVEOUT = 1;
inline constexpr std::uint32_t MIXERLINE_TARGETTYPE_WAVEIN = 2;
inline constexpr std::uint32_t MIXERLINE_TARGETTYPE_MIDIOUT = 3;
inline constexpr std::uint32_t MIXERLINE_TARGETTYPE_MIDIIN = 4;
inline constexpr std::uint32_t MIXERLINE_TARGETTYPE_AUX = 5;

// Line flags.
inline constexpr std::uint32_t MIXERLINE_LINEF_ACTIVE = 0x00000001;
inline constexpr std::uint32_t MIXERLINE_LINEF_DISCONNECTED = 0x00008000;
inline constexpr std::uint32_t MIXERLINE_LINEF_SOURCE = 0x80000000;

// Control flags.
inline constexpr std::uint32_t MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLF_MULTIPLE = 0x00000002;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLF_DISABLED = 0x80000000;

// Control types.
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_CUSTOM = 0x00000000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_BOOLEANMETER = 0x10010000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_SIGNEDMETER = 0x10020000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_PEAKMETER = 0x10020001;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER = 0x10030000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_BOOLEAN = 0x20010000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_ONOFF = 0x20010001;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MONO = 0x20010003;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_LOUDNESS = 0x20010004;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_STEREOENH = 0x20010005;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_BUTTON = 0x21010000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_DECIBELS = 0x30040000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_SIGNED = 0x30020000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_UNSIGNED = 0x30030000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_PERCENT = 0x30050000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_SLIDER = 0x40020000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_PAN = 0x40020001;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_QSOUNDPAN = 0x40020002;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_FADER = 0x50030000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_BASS = 0x50030002;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_TREBLE = 0x50030003;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_EQUALIZER = 0x50030004;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MICROTIME = 0x60030000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MILLITIME = 0x61030000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_SINGLESELECT = 0x70010000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT = 0x71010000;
inline constexpr std::uint32_t MIXERCONTROL_CONTROLTYPE_MIXER = 0x71010001;

// Control type classes (the top four bits).
inline constexpr std::uint32_t MIXERCONTROL_CT_CLASS_MASK = 0xF0000000;
inline constexpr std::uint32_t MIXERCONTROL_CT_CLASS_SWITCH = 0x20000000;
inline constexpr std::uint32_t MIXERCONTROL_CT_CLASS_LIST = 0x70000000;

// The capture format.
struct WaveFormat {
  std::uint16_t wFormatTag{WAVE_FORMAT_PCM};
  std::uint16_t nChannels{1};
  std::uint32_t nSamplesPerSec{0};
  std::uint32_t nAvgBytesPerSec{0};
  std::uint16_t nBlockAlign{0};
  std::uint16_t wBitsPerSample{0};
  std::uint16_t cbSize{0};
};

struct WaveInCaps {
  std::uint16_t wMid{0};
  std::uint16_t wPid{0};
  std::uint32_t vDriverVersion{0};
  std::string szPname;
  std::uint32_t dwFormats{0};  // standard formats supported; 0: none
  std::uint16_t wChannels{0};
};

struct MixerCaps {
  std::uint16_t wMid{0};
  std::uint16_t wPid{0};
  std::uint32_t vDriverVersion{0};  // major version in the high byte, minor in the low byte
  std::string szPname;
  std::uint32_t fdwSupport{0};
  std::uint32_t cDestinations{0};
};

// How MixerGetLineInfo finds a line: by destination index, by source index of a destination,
// by line id, or the first destination of a component type. The fields it reads are named.
enum class LineQuery {
  Destination,    // dwDestination
  Source,         // dwDestination, dwSource
  LineId,         // dwLineID
  ComponentType,  // dwComponentType
};

struct MixerLine {
  std::uint32_t dwDestination{0};
  std::uint32_t dwSource{0};
  std::uint32_t dwLineID{0};
  std::uint32_t fdwLine{0};
  std::uint32_t dwUser{0};
  std::uint32_t dwComponentType{0};
  std::uint32_t cChannels{0};
  std::uint32_t cConnections{0};  // sources of a destination
  std::uint32_t cControls{0};
  std::string szShortName;
  std::string szName;
  struct {
    std::uint32_t dwType{MIXERLINE_TARGETTYPE_UNDEFINED};
    std::uint32_t dwDeviceID{0};
    std::string szPname;
  } Target;
};

struct MixerControl {
  std::uint32_t dwControlID{0};
  std::uint32_t dwControlType{0};
  std::uint32_t fdwControl{0};
  std::uint32_t cMultipleItems{0};
  std::string szShortName;
  std::string szName;
  std::uint32_t dwMinimum{0};
  std::uint32_t dwMaximum{0};
  std::uint32_t cSteps{0};
};

// One item of a multiple-item control: for the selection controls dwParam1 is the item's line id.
struct MixerListText {
  std::uint32_t dwParam1{0};
  std::uint32_t dwParam2{0};
  std::string szName;
};

// A capture buffer as the caller hands it to the device: the caller owns the data and the header
// and keeps both alive until the device has returned the buffer (WHDR_DONE) or was reset.
struct WaveHeader {
  std::byte* lpData{nullptr};
  std::uint32_t dwBufferLength{0};
  std::uint32_t dwBytesRecorded{0};
  std::uintptr_t dwUser{0};
  std::uint32_t dwFlags{0};
};

}  // namespace platform
