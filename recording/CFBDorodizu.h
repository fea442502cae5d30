#pragma once
// The dispatch driver of the screen recorder component: one typed call per member the program uses.
// Every call throws platform::DispatchException when the component fails it; the record call blocks
// until the recording ends and is made on a worker thread while the UI thread keeps calling.

#include <cstdint>
#include <string>

#include "platform/components/DispatchDriver.h"

inline constexpr const char* CLSID_FBDorodizu = "{A3CD4BF9-EC17-47A4-833C-50A324D6FF35}";

class CFBDorodizu : public platform::DispatchDriver {
public:
  struct SoundSource {  // method 90
    std::int32_t lineId{0}, muxId{0}, muteId{0}, volumeId{0}, componentType{0};
  };
  struct VistaSoundSource {  // method 97
    std::string deviceName, sourceName, fullName;
    std::int32_t waveId{0}, componentType{0};
  };
  struct SourceInfo {  // method 89
    std::int32_t selectorIndex{0}, micIndex{0}, mixerIndex{0};
  };

  std::string GetOutputFile() const;                 // 1
  void SetOutputFile(const std::string& path) const;  // 1
  void SetRecordMode(int mode) const;                 // 2
  bool Record() const;                                // 6
  bool Stop() const;                                  // 7
  bool GetRecordingInProgress() const;                // 9
  bool GetPaused() const;                             // 17
  // Why the last recording ended early (a write error), empty when it did not; and the bytes of
  // the movie that were kept.
  std::string GetWriteError() const;                  // 120
  std::int64_t GetBytesKept() const;                  // 121
  void SetPaused(bool paused) const;                  // 17
  void SetCompatibilityMode(int mode) const;          // 19
  void SetOption24(bool value) const;                 // 24
  void SetRecordSound(bool value) const;              // 32
  void SetCompressSound(bool value) const;            // 33
  void SetSoundFormat(int format) const;              // 34
  void SetFrameRate(float fps) const;                 // 47
  void SetLogEnabled(bool value) const;               // 58
  void SetOption83(bool value) const;                 // 83
  int GetSoundDeviceCount() const;                    // 84
  void GetSoundDevice(int index, std::string& name, int& deviceId) const;  // 85
  int GetDefaultSoundDevice() const;                  // 87
  void SelectSoundDevice(int index) const;            // 88
  SourceInfo GetSoundSourceInfo() const;              // 89
  SoundSource GetSoundSource(int index) const;        // 90
  int GetSoundSourceCount() const;                    // 91
  int GetVistaSoundSourceCount() const;               // 96
  VistaSoundSource GetVistaSoundSource(int index) const;  // 97
  int GetCurrentSoundDevice() const;                  // 101
  void SetCurrentSoundDevice(int device) const;       // 101
  std::string GetVistaCurrentSourceName() const;      // 102
  int GetCurrentSoundSource() const;                  // 107
  void SetCurrentSoundSource(int index) const;        // 107
  int GetVistaCurrentSoundSource() const;             // 108
  void SetVistaCurrentSoundSource(int index) const;   // 108
  bool GetRecordPCSounds() const;                     // 110
  void SetRecordPCSounds(bool value) const;           // 110
};
