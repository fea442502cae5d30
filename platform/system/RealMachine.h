#pragma once
// This machine as the program's computer: what it must offer before the program may start on it.
//
// The program needs a display (an X server that answers at $DISPLAY) and a sound server (the
// socket of $PULSE_SERVER, else $XDG_RUNTIME_DIR/pulse/native, which PulseAudio and PipeWire
// desktops alike provide). The check only connects and lets go; it starts nothing.
// Threading: any thread.

#include <optional>
#include <string>

namespace platform {

// What of this machine is missing, as a sentence part naming it ("no display: ..."); nullopt when
// all is there.
std::optional<std::string> MissingRealPart();

}  // namespace platform
