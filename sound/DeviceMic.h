#pragma once
// One usable microphone: a plain copyable record. The microphone list, the wizard's choice and the
// application's selection are all copies.

#include <cstdint>
#include <string>

struct DeviceMic {
  int nWaveInDevice{-1};           // wave-in device number; -1 means no microphone selected
  int micIndex{-1};                // index among the wave-in destination's source lines
  std::uint32_t lineId{0xFFFFFFFF};  // mixer line id of the microphone source line
  std::string name;                // the source line's name as the mixer reports it
  int waveInDeviceId{0};           // shown in the enumeration log
  bool hasVolume{true};            // the line has a volume control
};
