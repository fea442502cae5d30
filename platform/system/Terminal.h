#pragma once
// Whether a standard stream is a terminal, so that a tool can draw a progress bar there and
// write plain lines to a file or pipe. Threading: any thread.

namespace platform {

enum class StandardStream { Output, Error };

bool IsTerminal(StandardStream stream);

}  // namespace platform
