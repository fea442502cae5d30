#pragma once
// The system's millisecond tick count: time since the machine started, in 32 bits (it wraps after
// about 49.7 days). Threading: any thread.

#include <cstdint>

namespace platform {

std::uint32_t GetTickCount();

}  // namespace platform
