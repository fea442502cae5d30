/*
 * Stores the port's error code beside the runtime_error text that what() returns.
 */
#include "platform/inet/InternetException.h"

namespace platform::inet {

InternetException::InternetException(std::uint32_t errorCode, const std::string& text)
    : std::runtime_error(text), m_errorCode(errorCode) {}

}  // namespace platform::inet
