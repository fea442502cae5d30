#pragma once
// Thrown by the Internet port when sending a request fails; carries the port's error code
// (InternetError.h) and a readable text.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform::inet {

class InternetException : public std::runtime_error {
public:
  InternetException(std::uint32_t errorCode, const std::string& text);
  std::uint32_t ErrorCode() const { return m_errorCode; }

private:
  std::uint32_t m_errorCode;
};

}  // namespace platform::inet
