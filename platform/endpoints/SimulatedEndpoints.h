#pragma once
// The simulated endpoints: the first adapter of the endpoints port, for tests and for trying the
// audio endpoint library by hand. It starts from a configuration (SimulatedEndpointsConfig) and is
// scripted through the members below: endpoints appear, disappear, change state and default,
// render endpoints play a scripted signal with pauses, packets carry chosen flags, meters read a
// chosen peak, and chosen steps fail. Every change that the system would announce is queued for
// the notification thread.
//
// Hold it in a std::shared_ptr (create() does): meters and clients keep it alive.
// Threading: every member may be called from any thread. Scripted changes to an endpoint's signal,
// mix format or failures apply to audio clients activated afterwards.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/endpoints/EndpointEnumerator.h"
#include "platform/endpoints/SimulatedClock.h"
#include "platform/endpoints/SimulatedEndpointsConfig.h"
#include "platform/endpoints/SimulatedNotificationThread.h"

namespace platform::endpoints {

class SimulatedEndpoints final : public EndpointEnumerator,
                                 public std::enable_shared_from_this<SimulatedEndpoints> {
public:
  static std::shared_ptr<SimulatedEndpoints> create(const SimulatedEndpointsConfig& config);
  // The built-in configuration, on a clock of MODE.
  static std::shared_ptr<SimulatedEndpoints> builtIn(SimulatedClock::Mode mode);

  explicit SimulatedEndpoints(const SimulatedEndpointsConfig& config);
  SimulatedEndpoints(const SimulatedEndpoints&) = delete;
  SimulatedEndpoints& operator=(const SimulatedEndpoints&) = delete;

  // Scripting. Members naming an unknown endpoint do nothing and return false.
  bool addEndpoint(SimulatedEndpoint endpoint);  // false when the id is taken
  bool removeEndpoint(const std::wstring& id);   // a removed default passes to the next active endpoint
  bool setState(const std::wstring& id, DeviceState state);
  bool setDefault(DataFlow flow, const std::wstring& id);
  bool setProperty(const std::wstring& id, PropertyKey key, std::optional<std::wstring> value);
  bool setPeak(const std::wstring& id, float peak);
  bool setSignal(const std::wstring& id, RenderScript signal);
  bool setMixFormat(const std::wstring& id, const MixFormat& format);
  bool setFailures(const std::wstring& id, const SimulatedFailures& failures);
  void setWaveInDevices(std::vector<SimulatedWaveIn> devices);
  void setEnumeratorBroken(bool broken);  // notification registration fails

  SimulatedClock& clock() { return *m_clock; }
  // Waits until every change made so far has been announced to the notification clients.
  void flushNotifications() { m_notifications.flush(); }
  std::optional<float> peakOf(const std::wstring& id) const;

  // EndpointEnumerator
  std::vector<std::wstring> activeEndpoints(DataFlow flow) const override;
  std::optional<std::wstring> defaultEndpoint(DataFlow flow) const override;
  std::optional<std::wstring> property(const std::wstring& id, PropertyKey key) const override;
  unsigned waveInDeviceCount() const override;
  std::optional<std::wstring> waveInFunctionInstanceId(unsigned waveIn) const override;
  std::optional<std::vector<std::uint32_t>> waveInSourceComponentTypes(unsigned waveIn) const override;
  std::unique_ptr<AudioClient> activateAudioClient(const std::wstring& id) override;
  std::unique_ptr<PeakMeter> activatePeakMeter(const std::wstring& id) override;
  bool registerNotificationClient(std::shared_ptr<EndpointNotificationClient> client) override;
  bool unregisterNotificationClient(const std::shared_ptr<EndpointNotificationClient>& client) override;
  std::int64_t now() const override;
  std::unique_ptr<WaitableEvent> createEvent() override;

private:
  SimulatedEndpoint* find(const std::wstring& id);
  const SimulatedEndpoint* find(const std::wstring& id) const;
  std::optional<std::wstring>& defaultSlot(DataFlow flow);
  // Moves the default of FLOW on when it no longer names an active endpoint; announces the change.
  void repairDefault(DataFlow flow);

  std::shared_ptr<SimulatedClock> m_clock;
  mutable std::mutex m_mutex;
  std::vector<SimulatedEndpoint> m_endpoints;
  std::optional<std::wstring> m_defaultCapture;
  std::optional<std::wstring> m_defaultRender;
  std::vector<SimulatedWaveIn> m_waveIns;
  bool m_enumeratorBroken{false};
  // Last: its thread must end before the state it reports on goes away.
  SimulatedNotificationThread m_notifications;
};

}  // namespace platform::endpoints
