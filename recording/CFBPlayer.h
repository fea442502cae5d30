#pragma once
// The dispatch driver of the playback component (used for the audio test's playback).

#include <cstdint>
#include <string>

#include "platform/components/DispatchDriver.h"

inline constexpr const char* CLSID_FBPlayer = "{4BA9089C-DDFC-4206-B937-74484B06D305}";

class CFBPlayer : public platform::DispatchDriver {
public:
  void SetFile(const std::string& path) const;           // 1
  bool Open() const;                                      // 2
  bool Play() const;                                      // 3
  void Stop() const;                                      // 18
  void SetVideoWindow(std::int64_t windowHandle) const;  // 48
  void SetLogEnabled(bool value) const;                   // 56
};
