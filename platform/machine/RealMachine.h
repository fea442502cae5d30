#pragma once
// This machine as the program's computer: what it must offer before the program may start on it,
// and the profile that takes its parts.
//
// The program needs a display (an X server that answers at $DISPLAY) and a sound server (the
// socket of $PULSE_SERVER, else $XDG_RUNTIME_DIR/pulse/native, which PulseAudio and PipeWire
// desktops alike provide). The check only connects and lets go; it starts nothing.
// Threading: any thread.

#include <optional>
#include <string>

#include "platform/system/MachineProfile.h"

namespace platform {

// The profile of this machine: every part the real machine answers taken from it ("system": the
// classes view from the desktop's settings, the real display's size, the sound server, the
// recorder of the X display) and the screen view; the rest (OS figures, host map) the built-in
// profile's. The adapters it names must be linked into the program (the machine start checks).
MachineProfile ThisMachine();

// What of this machine is missing, as a sentence part naming it ("no display: ..."); nullopt when
// all is there.
std::optional<std::string> MissingRealPart();

}  // namespace platform
