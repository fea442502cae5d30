#pragma once
// The recorder log component: it reports the recording components' own diagnostic messages as
// events of IFBLogEvents (connect a CFBLogEvents to it) once its reporting is switched on.

#include "platform/components/DispatchDriver.h"

inline constexpr const char* CLSID_FBLog = "{2AE289F8-4649-4A07-BD3A-57086BBCBA39}";
inline constexpr const char* IID_IFBLog = "{E31FAF17-7139-4213-B37D-2DDF17CD34FA}";
inline constexpr const char* IID_IFBLogEvents = "{2927A153-9237-4EE6-B511-79A63A2FA916}";

class CFBLog : public platform::DispatchDriver {
public:
  // Creates the component through its interface; false when it is not installed.
  bool Create() { return CreateDispatch(CLSID_FBLog, IID_IFBLog); }
  // The interface's second method: 1 switches reporting on. Throws DispatchException on failure.
  void EnableLog(int enable) const;
};
