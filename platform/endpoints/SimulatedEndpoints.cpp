/*
 * Holds the simulated endpoint records, default endpoints and wave-in devices behind one mutex.
 * Setters change the records and post the matching notifications, calling repairDefault so that
 * each default slot names an active endpoint of its flow whenever one exists. Queries read the
 * live records. The activate methods hand out audio clients built from a copy of a record, and
 * peak meters that keep this object alive.
 */
#include "platform/endpoints/SimulatedEndpoints.h"

#include <algorithm>

#include "platform/endpoints/SimulatedAudioClient.h"
#include "platform/endpoints/SimulatedEvent.h"
#include "platform/endpoints/SimulatedPeakMeter.h"

namespace platform::endpoints {

std::shared_ptr<SimulatedEndpoints> SimulatedEndpoints::create(const SimulatedEndpointsConfig& config) {
  return std::make_shared<SimulatedEndpoints>(config);
}

std::shared_ptr<SimulatedEndpoints> SimulatedEndpoints::builtIn(SimulatedClock::Mode mode) {
  auto config = SimulatedEndpointsConfig::builtIn();
  config.clockMode = mode;
  return create(config);
}

SimulatedEndpoints::SimulatedEndpoints(const SimulatedEndpointsConfig& config)
    : m_clock(std::make_shared<SimulatedClock>(config.clockMode)),
      m_endpoints(config.endpoints),
      m_defaultCapture(config.defaultCapture),
      m_defaultRender(config.defaultRender),
      m_waveIns(config.waveIns) {
  // A default that the config leaves empty takes the first active endpoint of that flow in list
  // order; a default the config names is kept as given.
  std::lock_guard lock(m_mutex);
  for (auto flow : {DataFlow::Capture, DataFlow::Render}) {
    auto& slot = defaultSlot(flow);
    if (slot) continue;
    for (const auto& e : m_endpoints) {
      if (e.flow == flow && e.state == DeviceState::Active) {
        slot = e.id;
        break;
      }
    }
  }
}

SimulatedEndpoint* SimulatedEndpoints::find(const std::wstring& id) {
  for (auto& e : m_endpoints) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

const SimulatedEndpoint* SimulatedEndpoints::find(const std::wstring& id) const {
  // Shares the lookup with the non-const overload; the result is only read through a const
  // pointer.
  return const_cast<SimulatedEndpoints*>(this)->find(id);
}

std::optional<std::wstring>& SimulatedEndpoints::defaultSlot(DataFlow flow) {
  return flow == DataFlow::Capture ? m_defaultCapture : m_defaultRender;
}

// Callers hold the mutex. The slot is kept while it names an existing active endpoint; otherwise
// it takes the first active endpoint of that flow, or nothing.
void SimulatedEndpoints::repairDefault(DataFlow flow) {
  auto& slot = defaultSlot(flow);
  if (slot) {
    const SimulatedEndpoint* current = find(*slot);
    if (current && current->state == DeviceState::Active) return;
  }
  std::optional<std::wstring> next;
  for (const auto& e : m_endpoints) {
    if (e.flow == flow && e.state == DeviceState::Active) {
      next = e.id;
      break;
    }
  }
  // Notifies only on a real change; when no active endpoint remains, the slot is cleared and
  // listeners are told with an empty id.
  if (next == slot) return;
  slot = next;
  m_notifications.post([flow, id = next.value_or(L"")](EndpointNotificationClient& c) { c.onDefaultDeviceChanged(flow, id); });
}

bool SimulatedEndpoints::addEndpoint(SimulatedEndpoint endpoint) {
  std::lock_guard lock(m_mutex);
  // Ids must be non-empty and unique; a duplicate is rejected without replacing the existing
  // record.
  if (endpoint.id.empty() || find(endpoint.id)) return false;
  const DataFlow flow = endpoint.flow;
  const std::wstring id = endpoint.id;
  m_endpoints.push_back(std::move(endpoint));
  // The added notification goes out before any default change it causes, such as the first active
  // render endpoint becoming the default.
  m_notifications.post([id](EndpointNotificationClient& c) { c.onDeviceAdded(id); });
  repairDefault(flow);
  return true;
}

bool SimulatedEndpoints::removeEndpoint(const std::wstring& id) {
  std::lock_guard lock(m_mutex);
  const auto found = std::find_if(m_endpoints.begin(), m_endpoints.end(), [&](const auto& e) { return e.id == id; });
  if (found == m_endpoints.end()) return false;
  const DataFlow flow = found->flow;
  // erase invalidates found, which is why flow is copied first.
  m_endpoints.erase(found);
  m_notifications.post([id](EndpointNotificationClient& c) { c.onDeviceRemoved(id); });
  repairDefault(flow);
  return true;
}

bool SimulatedEndpoints::setState(const std::wstring& id, DeviceState state) {
  std::lock_guard lock(m_mutex);
  SimulatedEndpoint* e = find(id);
  if (!e) return false;
  e->state = state;
  // Posted even when the state is unchanged. Repairing afterwards may move the default off an
  // endpoint that left the active state, or fill an empty slot with one that entered it.
  m_notifications.post([id, state](EndpointNotificationClient& c) { c.onDeviceStateChanged(id, state); });
  repairDefault(e->flow);
  return true;
}

bool SimulatedEndpoints::setDefault(DataFlow flow, const std::wstring& id) {
  std::lock_guard lock(m_mutex);
  const SimulatedEndpoint* e = find(id);
  // Only an active endpoint of the same flow can become the default; setting the current default
  // again still notifies.
  if (!e || e->flow != flow || e->state != DeviceState::Active) return false;
  defaultSlot(flow) = id;
  m_notifications.post([flow, id](EndpointNotificationClient& c) { c.onDefaultDeviceChanged(flow, id); });
  return true;
}

bool SimulatedEndpoints::setProperty(const std::wstring& id, PropertyKey key, std::optional<std::wstring> value) {
  std::lock_guard lock(m_mutex);
  SimulatedEndpoint* e = find(id);
  if (!e) return false;
  // An empty optional clears the property, so property then returns nothing for it.
  switch (key) {
    case PropertyKey::InterfaceFriendlyName: e->interfaceName = std::move(value); break;
    case PropertyKey::DeviceDescription: e->description = std::move(value); break;
    case PropertyKey::FriendlyName: e->friendlyName = std::move(value); break;
  }
  m_notifications.post([id, key](EndpointNotificationClient& c) { c.onPropertyValueChanged(id, key); });
  return true;
}

bool SimulatedEndpoints::setPeak(const std::wstring& id, float peak) {
  std::lock_guard lock(m_mutex);
  SimulatedEndpoint* e = find(id);
  if (!e) return false;
  // No notification is posted; peakOf reads the record at each call, so the new peak shows at the
  // next reading.
  e->peak = peak;
  return true;
}

bool SimulatedEndpoints::setSignal(const std::wstring& id, RenderScript signal) {
  std::lock_guard lock(m_mutex);
  SimulatedEndpoint* e = find(id);
  if (!e) return false;
  // Audio clients copy the record when activated, so a new signal, mix format or failure set only
  // reaches clients activated afterwards.
  e->signal = std::move(signal);
  return true;
}

bool SimulatedEndpoints::setMixFormat(const std::wstring& id, const MixFormat& format) {
  std::lock_guard lock(m_mutex);
  SimulatedEndpoint* e = find(id);
  if (!e) return false;
  e->mixFormat = format;
  return true;
}

bool SimulatedEndpoints::setFailures(const std::wstring& id, const SimulatedFailures& failures) {
  std::lock_guard lock(m_mutex);
  SimulatedEndpoint* e = find(id);
  if (!e) return false;
  e->failures = failures;
  return true;
}

void SimulatedEndpoints::setWaveInDevices(std::vector<SimulatedWaveIn> devices) {
  std::lock_guard lock(m_mutex);
  m_waveIns = std::move(devices);
}

void SimulatedEndpoints::setEnumeratorBroken(bool broken) {
  std::lock_guard lock(m_mutex);
  m_enumeratorBroken = broken;
}

std::optional<float> SimulatedEndpoints::peakOf(const std::wstring& id) const {
  std::lock_guard lock(m_mutex);
  const SimulatedEndpoint* e = find(id);
  // A failed reading and an inactive endpoint both give nothing.
  if (!e || e->failures.meterReading || e->state != DeviceState::Active) return std::nullopt;
  return e->peak;
}

std::vector<std::wstring> SimulatedEndpoints::activeEndpoints(DataFlow flow) const {
  std::lock_guard lock(m_mutex);
  std::vector<std::wstring> ids;
  for (const auto& e : m_endpoints) {
    if (e.flow == flow && e.state == DeviceState::Active) ids.push_back(e.id);
  }
  return ids;
}

std::optional<std::wstring> SimulatedEndpoints::defaultEndpoint(DataFlow flow) const {
  std::lock_guard lock(m_mutex);
  // Returns nothing when the slot names a missing or inactive endpoint.
  const auto& slot = flow == DataFlow::Capture ? m_defaultCapture : m_defaultRender;
  if (!slot) return std::nullopt;
  const SimulatedEndpoint* e = find(*slot);
  if (!e || e->state != DeviceState::Active) return std::nullopt;
  return slot;
}

std::optional<std::wstring> SimulatedEndpoints::property(const std::wstring& id, PropertyKey key) const {
  std::lock_guard lock(m_mutex);
  const SimulatedEndpoint* e = find(id);
  // A failing property store and an unset property both return nothing.
  if (!e || e->failures.properties) return std::nullopt;
  switch (key) {
    case PropertyKey::InterfaceFriendlyName: return e->interfaceName;
    case PropertyKey::DeviceDescription: return e->description;
    case PropertyKey::FriendlyName: return e->friendlyName;
  }
  return std::nullopt;
}

unsigned SimulatedEndpoints::waveInDeviceCount() const {
  std::lock_guard lock(m_mutex);
  return static_cast<unsigned>(m_waveIns.size());
}

std::optional<std::wstring> SimulatedEndpoints::waveInFunctionInstanceId(unsigned waveIn) const {
  std::lock_guard lock(m_mutex);
  if (waveIn >= m_waveIns.size()) return std::nullopt;
  return m_waveIns[waveIn].functionInstanceId;
}

std::optional<std::vector<std::uint32_t>> SimulatedEndpoints::waveInSourceComponentTypes(unsigned waveIn) const {
  std::lock_guard lock(m_mutex);
  // Returns nothing both for an index out of range and for a device whose mixer fails.
  if (waveIn >= m_waveIns.size()) return std::nullopt;
  return m_waveIns[waveIn].sourceComponentTypes;
}

std::unique_ptr<AudioClient> SimulatedEndpoints::activateAudioClient(const std::wstring& id) {
  std::lock_guard lock(m_mutex);
  const SimulatedEndpoint* e = find(id);
  // The client gets a copy of the record and the shared clock.
  if (!e || e->state != DeviceState::Active || e->failures.activate) return nullptr;
  return std::make_unique<SimulatedAudioClient>(m_clock, *e);
}

std::unique_ptr<PeakMeter> SimulatedEndpoints::activatePeakMeter(const std::wstring& id) {
  std::lock_guard lock(m_mutex);
  const SimulatedEndpoint* e = find(id);
  if (!e || e->state != DeviceState::Active || e->failures.meter) return nullptr;
  // shared_from_this requires this object to be owned by a shared_ptr, as create arranges; the
  // meter keeps the id, not a pointer to the record.
  return std::make_unique<SimulatedPeakMeter>(shared_from_this(), id);
}

bool SimulatedEndpoints::registerNotificationClient(std::shared_ptr<EndpointNotificationClient> client) {
  {
    std::lock_guard lock(m_mutex);
    if (m_enumeratorBroken) return false;
  }
  return m_notifications.registerClient(std::move(client));
}

bool SimulatedEndpoints::unregisterNotificationClient(const std::shared_ptr<EndpointNotificationClient>& client) {
  // Unregistering ignores the broken flag.
  return m_notifications.unregisterClient(client);
}

std::int64_t SimulatedEndpoints::now() const { return m_clock->now(); }

// Events wait on the shared clock, so advance in manual time drives them.
std::unique_ptr<WaitableEvent> SimulatedEndpoints::createEvent() { return std::make_unique<SimulatedEvent>(m_clock); }

}  // namespace platform::endpoints
