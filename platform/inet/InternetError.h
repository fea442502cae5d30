#pragma once
// Error codes of the Internet port and the calling thread's last error, in the numbering the
// program reports ("The error code is %x"): 12002 a time-out, 12007 a name that does not resolve,
// 12029 no connection, 12030 a connection broken off, 12152 an answer that is not HTTP, 12004 any
// other failure of the transfer, 12016 an operation on something not open.
//
// Threading: the last error is per thread, like the system's.

#include <cstdint>
#include <string>

namespace platform::inet {

inline constexpr std::uint32_t kErrorTimeout = 12002;
inline constexpr std::uint32_t kErrorInternal = 12004;
inline constexpr std::uint32_t kErrorNameNotResolved = 12007;
inline constexpr std::uint32_t kErrorIncorrectHandleState = 12019;
inline constexpr std::uint32_t kErrorCannotConnect = 12029;
inline constexpr std::uint32_t kErrorConnectionAborted = 12030;
inline constexpr std::uint32_t kErrorInvalidServerResponse = 12152;

std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);
// The port's code for a libcurl result code (a CURLcode).
std::uint32_t ErrorFromCurl(int curlCode);

}  // namespace platform::inet
