#pragma once
// An automation object: members reached by number (dispatch id) as methods, property reads and
// property writes, and connection points through which it fires events at sinks.
//
// Arguments travel in a vector in declaration order; a by-reference (out) argument is written back
// into its slot, so the caller passes a slot of the right type and reads it afterwards. Every call
// returns a result code (S_OK or one of the errors below) and may fill RESULT.
//
// Sinks are not reference counted: whoever advises a sink unadvises it before the sink goes away.
// An object fires events under its own lock, so once Unadvise has returned the sink receives no
// further call.
//
// Threading: an object accepts calls from any thread, several at once (the recorder's blocking
// record call runs on a worker while the UI thread pauses and stops it).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/components/Variant.h"

namespace platform {

using DISPID = std::int32_t;
using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);

inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

enum class DispatchKind { Method, PropertyGet, PropertyPut };

// Receives the events of one event interface.
class EventSink {
public:
  virtual ~EventSink() = default;
  virtual HRESULT InvokeEvent(DISPID id, const std::vector<Variant>& args, Variant& result) = 0;
};

class DispatchObject {
public:
  virtual ~DispatchObject() = default;

  // PropertyPut takes the new value as the only argument; PropertyGet returns it in RESULT.
  virtual HRESULT Invoke(DISPID id, DispatchKind kind, std::vector<Variant>& args, Variant& result) = 0;

  // Connects SINK to the event interface named INTERFACE_ID ("{...}"); COOKIE identifies the
  // connection. CONNECT_E_CANNOTCONNECT when the object fires no such events.
  virtual HRESULT Advise(const std::string& interfaceId, EventSink& sink, std::uint32_t& cookie);
  virtual HRESULT Unadvise(std::uint32_t cookie);
};

}  // namespace platform
