#pragma once
// Finds the microphones the program can record from (the wave-in devices whose mixer has a
// microphone among the sources of its wave-in destination) and answers mixer questions about them:
// a wave-in device's mixer id, a line's volume range and value, and the input selection.
//
// The input-selection state (the selection control, its type, its item count and the microphone
// item) is one process-wide record shared by every call; the microphone item starts at -1 and is
// only ever replaced by a newly found one.
//
// Threading: UI thread.

#include <cstdint>
#include <vector>

#include "platform/audio/AudioTypes.h"
#include "sound/DeviceMic.h"

struct CAppConfig;

class TSoundDorodizu {
public:
  // CONFIG supplies SystemMic; it must outlive the object.
  explicit TSoundDorodizu(const CAppConfig& config);
  explicit TSoundDorodizu(CAppConfig&&) = delete;  // a temporary would not outlive it

  void GetDeviceMics();
  bool GetSoundSources(int nWaveInDevice);

  static int GetWaveInDeviceID(int nWaveInDevice);
  static bool GetLineVolumeValue(std::uint32_t& dwMinimum, std::uint32_t& dwMaximum, int nWaveInDevice,
                                 std::uint32_t dwLineID, std::uint32_t& dwValue, std::uint32_t& dwControlID);
  static bool amdGetMicSelectControl(platform::HMIXER hMixer);
  static bool amdSetMicSelectValue(platform::HMIXER hMixer, std::uint32_t dwLineId);
  static void SetFormatToWFX(platform::WaveFormat& format);

  // The names the enumeration log gives component and target types.
  static const char* ComponentTypeName(std::uint32_t componentType);
  static const char* TargetTypeName(std::uint32_t targetType);

  // The process-wide input-selection state.
  static std::uint32_t MicSelectControlIndex() { return m_dwMicSelectControlIndex; }
  static std::uint32_t MicSelectControlID() { return m_dwMicSelectControlID; }
  // Forgets it, as at program start (tests).
  static void ResetMicSelectState();

  std::vector<DeviceMic> deviceMicsList;

private:
  const CAppConfig& m_config;

  static inline std::uint32_t m_dwMicSelectControlID{0};
  static inline std::uint32_t m_dwMicSelectControlType{0};
  static inline std::uint32_t m_dwMicSelectMultipleItems{0};
  static inline std::uint32_t m_dwMicSelectControlIndex{0xFFFFFFFF};
};
