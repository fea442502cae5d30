/*
 * Default event connection for objects that fire no events: Advise refuses with a zero cookie, and
 * Unadvise finds nothing.
 */
#include "platform/components/DispatchObject.h"

namespace platform {

HRESULT DispatchObject::Advise(const std::string&, EventSink&, std::uint32_t& cookie) {
  cookie = 0;
  return CONNECT_E_CANNOTCONNECT;
}

HRESULT DispatchObject::Unadvise(std::uint32_t) { return CONNECT_E_NOCONNECTION; }

}  // namespace platform
