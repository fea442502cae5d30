#pragma once
// The endpoints port: the computer's audio endpoints (capture endpoints such as microphones, render
// endpoints such as speakers), each known by an id string, with its state and property store;
// the legacy wave-in devices that belong to endpoints and their mixers; audio clients and peak
// meters activated on an endpoint; change notifications; and the endpoint clock with events that
// wait on it.
//
// The default endpoint of a direction is the one for the multimedia role; other roles are not
// offered. Only what the audio endpoint library uses is here.
//
// Threading: every member may be called from any thread. Notification clients are called on the
// enumerator's own notification thread; after unregisterNotificationClient returns (on any other
// thread) the client is not called any more.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/endpoints/AudioClient.h"
#include "platform/endpoints/EndpointNotificationClient.h"
#include "platform/endpoints/EndpointTypes.h"
#include "platform/endpoints/PeakMeter.h"
#include "platform/endpoints/WaitableEvent.h"

namespace platform::endpoints {

class EndpointEnumerator {
public:
  virtual ~EndpointEnumerator() = default;

  // Ids of the active endpoints of FLOW, in enumeration order.
  virtual std::vector<std::wstring> activeEndpoints(DataFlow flow) const = 0;
  // The default active endpoint of FLOW; nothing when there is none.
  virtual std::optional<std::wstring> defaultEndpoint(DataFlow flow) const = 0;
  // A value of the endpoint's property store (read access); nothing when the store cannot be
  // opened or does not hold the key.
  virtual std::optional<std::wstring> property(const std::wstring& id, PropertyKey key) const = 0;

  // The legacy wave-in devices, numbered 0 … count − 1.
  virtual unsigned waveInDeviceCount() const = 0;
  // The function instance id the wave driver reports for a wave-in device; nothing on failure.
  virtual std::optional<std::wstring> waveInFunctionInstanceId(unsigned waveIn) const = 0;
  // The mixer component types of the source lines of the wave-in device's recording destination,
  // in line order; nothing when the mixer or its destination line cannot be read.
  virtual std::optional<std::vector<std::uint32_t>> waveInSourceComponentTypes(unsigned waveIn) const = 0;

  // Nothing when the endpoint is unknown or activation fails.
  virtual std::unique_ptr<AudioClient> activateAudioClient(const std::wstring& id) = 0;
  virtual std::unique_ptr<PeakMeter> activatePeakMeter(const std::wstring& id) = 0;

  virtual bool registerNotificationClient(std::shared_ptr<EndpointNotificationClient> client) = 0;
  virtual bool unregisterNotificationClient(const std::shared_ptr<EndpointNotificationClient>& client) = 0;

  // The endpoint clock (the high-resolution counter), in 100-ns units. Packet positions use it.
  virtual std::int64_t now() const = 0;
  // A new auto-reset event, not signalled, whose waits run on the endpoint clock.
  virtual std::unique_ptr<WaitableEvent> createEvent() = 0;
};

}  // namespace platform::endpoints
