/*
 * Exposes the sound server's sinks and sources as endpoints and turns its subscription events into
 * endpoint notifications. Queries read the device lists afresh from the connection on each call.
 * Change tracking keeps its own per-index maps of known sinks, sources and defaults, seeded by
 * startWatching() and then updated only by callbacks on the main loop's thread. Those callbacks
 * post closures to m_queue, and the delivery thread pops them one at a time and calls each
 * registered client while holding m_deliveryMutex. Server queries started by events are kept in
 * m_pending so the destructor can cancel them.
 */
#include "platform/endpoints/pulse/PulseEndpoints.h"

#include <algorithm>

#include "platform/endpoints/WideText.h"
#include "platform/endpoints/pulse/PulseAudioClient.h"
#include "platform/endpoints/pulse/PulsePeakMeter.h"
#include "platform/endpoints/pulse/SteadyEvent.h"
#include "platform/pulse/SourceLines.h"

namespace platform::endpoints {
namespace {

// A device named in a change notification: what noteDevice needs of a sink or a source record.
template <typename Info>
pulse::DeviceRecord ChangedDevice(const Info* info) {
  // Only the fields IdOf and StateOf use are filled: port descriptions stay empty, and the card,
  // form factor and sample format are not read.
  pulse::DeviceRecord d;
  d.index = info->index;
  d.name = info->name ? info->name : "";
  for (std::uint32_t i = 0; i < info->n_ports; ++i)
    d.ports.push_back({info->ports[i]->name ? info->ports[i]->name : "", "", info->ports[i]->type,
                       info->ports[i]->available});
  if (info->active_port && info->active_port->name) d.activePort = info->active_port->name;
  return d;
}


const std::wstring kSinkPrefix = L"sink:";
const std::wstring kSourcePrefix = L"source:";

std::wstring IdOf(bool sink, const std::string& name) {
  // e.g. a sink named "out" gets the id L"sink:out".
  return (sink ? kSinkPrefix : kSourcePrefix) + wideFromUtf8(name);
}

std::optional<std::wstring> NonEmpty(const std::string& text) {
  // An empty server text becomes nothing, so a missing name is never reported as an empty string.
  if (text.empty()) return std::nullopt;
  return wideFromUtf8(text);
}

DeviceState StateOf(const pulse::DeviceRecord& device) {
  for (const auto& port : device.ports)
    if (port.name == device.activePort && port.available == PA_PORT_AVAILABLE_NO) return DeviceState::Unplugged;
  return DeviceState::Active;
}

}  // namespace

std::shared_ptr<PulseEndpoints> PulseEndpoints::open(std::string* error) {
  auto connection = pulse::PulseConnection::open("Audrel", error);
  if (!connection) return nullptr;
  // The constructor is private, so make_shared cannot reach it.
  return std::shared_ptr<PulseEndpoints>(new PulseEndpoints(std::move(connection)));
}

PulseEndpoints::PulseEndpoints(std::shared_ptr<pulse::PulseConnection> connection)
    : m_connection(std::move(connection)) {}

PulseEndpoints::~PulseEndpoints() {
  {
    // Stopping is set under the queue mutex so the delivery thread cannot miss the wakeup between
    // its check and its wait.
    std::lock_guard lock(m_queueMutex);
    m_stopping = true;
    m_queueChanged.notify_all();
  }
  // deliver() returns as soon as it sees m_stopping, so events still queued are never delivered.
  if (m_delivery.joinable()) m_delivery.join();
  // The connection may outlive this object (streams hold it): stop the events first.
  pulse::PulseConnection::Lock lock(*m_connection);
  // Unhooking the subscription and cancelling queries under the loop lock keeps any callback
  // holding this pointer from running after destruction.
  pa_context_set_subscribe_callback(m_connection->context(), nullptr, nullptr);
  for (pa_operation* op : m_pending) {
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
  }
}

// On the main loop's thread: keeps OP until it is done, so the destructor can cancel it.
void PulseEndpoints::track(pa_operation* op) {
  // Each call unreferences and drops finished queries, so m_pending holds only running ones plus
  // the new one.
  std::erase_if(m_pending, [](pa_operation* p) {
    if (pa_operation_get_state(p) == PA_OPERATION_RUNNING) return false;
    pa_operation_unref(p);
    return true;
  });
  if (op) m_pending.push_back(op);
}

std::vector<pulse::DeviceRecord> PulseEndpoints::captureDevices() const {
  auto sources = m_connection->sources();
  // If the source list cannot be read there are no wave-in devices; otherwise order and filter are
  // those of pulse::WaveInSources.
  return sources ? pulse::WaveInSources(*sources) : std::vector<pulse::DeviceRecord>{};
}

std::vector<std::wstring> PulseEndpoints::activeEndpoints(DataFlow flow) const {
  std::vector<std::wstring> ids;
  if (flow == DataFlow::Render) {
    if (const auto sinks = m_connection->sinks())
      for (const auto& sink : *sinks)
        if (StateOf(sink) == DeviceState::Active) ids.push_back(IdOf(true, sink.name));
  } else {
    for (const auto& source : captureDevices())
      if (StateOf(source) == DeviceState::Active) ids.push_back(IdOf(false, source.name));
  }
  return ids;
}

std::optional<std::wstring> PulseEndpoints::defaultEndpoint(DataFlow flow) const {
  const auto server = m_connection->server();
  if (!server) return std::nullopt;
  // The id is built from the server's default name even if that device is unplugged or a monitor;
  // the check below turns such a default into nothing.
  const std::wstring id = IdOf(flow == DataFlow::Render, flow == DataFlow::Render ? server->defaultSink
                                                                                   : server->defaultSource);
  const auto active = activeEndpoints(flow);
  if (std::find(active.begin(), active.end(), id) == active.end()) return std::nullopt;
  return id;
}

std::optional<pulse::DeviceRecord> PulseEndpoints::device(const std::wstring& id) const {
  const bool sink = id.starts_with(kSinkPrefix);
  if (!sink && !id.starts_with(kSourcePrefix)) return std::nullopt;
  // e.g. L"source:mic" becomes "mic"; an id with neither prefix names nothing.
  const std::string name = utf8FromWide(id.substr(sink ? kSinkPrefix.size() : kSourcePrefix.size()));
  const auto devices = sink ? m_connection->sinks() : m_connection->sources();
  if (!devices) return std::nullopt;
  for (const auto& d : *devices)
    if (d.name == name && !d.isMonitor) return d;
  return std::nullopt;
}

std::optional<std::wstring> PulseEndpoints::property(const std::wstring& id, PropertyKey key) const {
  const auto d = device(id);
  if (!d) return std::nullopt;
  switch (key) {
    case PropertyKey::FriendlyName: return NonEmpty(d->description);
    case PropertyKey::InterfaceFriendlyName: return NonEmpty(d->cardName);
    case PropertyKey::DeviceDescription:
      for (const auto& port : d->ports)
        if (port.name == d->activePort && !port.description.empty()) return NonEmpty(port.description);
      return NonEmpty(d->formFactor);
  }
  return std::nullopt;
}

unsigned PulseEndpoints::waveInDeviceCount() const { return static_cast<unsigned>(captureDevices().size()); }

std::optional<std::wstring> PulseEndpoints::waveInFunctionInstanceId(unsigned waveIn) const {
  // The list is read anew on each call, so an index only holds against a count read with no device
  // change in between.
  const auto devices = captureDevices();
  if (waveIn >= devices.size()) return std::nullopt;
  return IdOf(false, devices[waveIn].name);
}

std::optional<std::vector<std::uint32_t>> PulseEndpoints::waveInSourceComponentTypes(unsigned waveIn) const {
  const auto devices = captureDevices();
  if (waveIn >= devices.size()) return std::nullopt;
  std::vector<std::uint32_t> types;
  for (const auto& line : pulse::LinesOf(devices[waveIn])) types.push_back(line.componentType);
  return types;
}

std::unique_ptr<AudioClient> PulseEndpoints::activateAudioClient(const std::wstring& id) {
  const auto d = device(id);
  if (!d) return nullptr;
  // A render endpoint records from its sink's monitor, so a sink without a monitor cannot be
  // activated.
  const std::string source = id.starts_with(kSinkPrefix) ? d->monitorSource : d->name;
  if (source.empty()) return nullptr;
  return std::make_unique<PulseAudioClient>(m_connection, source, d->sampleSpec, d->channelMap);
}

std::unique_ptr<PeakMeter> PulseEndpoints::activatePeakMeter(const std::wstring& id) {
  const auto d = device(id);
  if (!d) return nullptr;
  const std::string source = id.starts_with(kSinkPrefix) ? d->monitorSource : d->name;
  if (source.empty()) return nullptr;
  return PulsePeakMeter::open(m_connection, source);
}

std::int64_t PulseEndpoints::now() const { return SteadyUnits(); }

std::unique_ptr<WaitableEvent> PulseEndpoints::createEvent() { return std::make_unique<SteadyEvent>(); }

bool PulseEndpoints::registerNotificationClient(std::shared_ptr<EndpointNotificationClient> client) {
  // The first registration starts the subscription, and a failure to start it refuses the client;
  // later registrations reuse it.
  if (!client || !startWatching()) return false;
  std::lock_guard lock(m_queueMutex);
  // Registering a client twice keeps one entry, so it is called once per event.
  if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end()) m_clients.push_back(std::move(client));
  return true;
}

bool PulseEndpoints::unregisterNotificationClient(const std::shared_ptr<EndpointNotificationClient>& client) {
  // Once this returns the client is not called any more: wait for a delivery under way, unless
  // the client unregisters itself from inside one.
  std::unique_lock delivery(m_deliveryMutex, std::defer_lock);
  // The delivery thread holds m_deliveryMutex while calling clients, so taking it here makes the
  // removal wait for the call under way. From inside a client's own callback this thread already
  // holds it, so it is skipped to avoid a deadlock. The lock order is m_deliveryMutex then
  // m_queueMutex, as in deliver().
  if (std::this_thread::get_id() != m_delivery.get_id()) delivery.lock();
  std::lock_guard lock(m_queueMutex);
  const auto it = std::find(m_clients.begin(), m_clients.end(), client);
  if (it == m_clients.end()) return false;
  m_clients.erase(it);
  return true;
}

bool PulseEndpoints::startWatching() {
  std::lock_guard lock(m_watchMutex);
  if (m_watching) return true;
  const auto server = m_connection->server();
  const auto sinks = m_connection->sinks();
  const auto sources = m_connection->sources();
  if (!server || !sinks || !sources) return false;
  {
    // The maps and defaults are seeded under the loop lock because, once subscribed, the main
    // loop's callbacks read and write them.
    pulse::PulseConnection::Lock loopLock(*m_connection);
    for (const auto& sink : *sinks) m_sinks[sink.index] = {IdOf(true, sink.name), StateOf(sink)};
    for (const auto& source : *sources)
      if (!source.isMonitor) m_sources[source.index] = {IdOf(false, source.name), StateOf(source)};
    m_defaultSink = IdOf(true, server->defaultSink);
    m_defaultSource = IdOf(false, server->defaultSource);
  }
  // The delivery thread starts before the subscription so posted events have a consumer, and a
  // retry after a failed subscribe does not start a second thread.
  if (!m_delivery.joinable()) m_delivery = std::thread([this] { deliver(); });
  const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                        PA_SUBSCRIPTION_MASK_SERVER);
  if (!m_connection->subscribe(mask, [this](pa_subscription_event_type_t type, std::uint32_t index) {
        onServerEvent(type, index);
      }))
    return false;
  m_watching = true;
  return true;
}

// On the main loop's thread.
void PulseEndpoints::onServerEvent(pa_subscription_event_type_t type, std::uint32_t index) {
  // The event type packs the facility (server, sink, source) and the kind (new, change, remove)
  // into one value.
  const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  pa_context* context = m_connection->context();
  if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
    // Any server event re-reads the defaults and posts only for a default whose id differs from
    // the last one seen, so repeated server events stay quiet.
    pa_operation* op = pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* self) {
          auto* me = static_cast<PulseEndpoints*>(self);
          if (!info) return;
          const std::wstring sink = IdOf(true, info->default_sink_name ? info->default_sink_name : "");
          const std::wstring source = IdOf(false, info->default_source_name ? info->default_source_name : "");
          if (sink != me->m_defaultSink) {
            me->m_defaultSink = sink;
            me->post([sink](EndpointNotificationClient& c) { c.onDefaultDeviceChanged(DataFlow::Render, sink); });
          }
          if (source != me->m_defaultSource) {
            me->m_defaultSource = source;
            me->post([source](EndpointNotificationClient& c) { c.onDefaultDeviceChanged(DataFlow::Capture, source); });
          }
        },
        this);
    track(op);
    return;
  }
  const bool sink = facility == PA_SUBSCRIPTION_EVENT_SINK;
  if (!sink && facility != PA_SUBSCRIPTION_EVENT_SOURCE) return;
  auto& known = sink ? m_sinks : m_sources;
  if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
    // A removed device can no longer be queried, so its id comes from the known map; an unknown
    // index, such as a monitor's, is ignored.
    const auto it = known.find(index);
    if (it == known.end()) return;
    const std::wstring id = it->second.id;
    known.erase(it);
    post([id](EndpointNotificationClient& c) { c.onDeviceRemoved(id); });
    return;
  }
  // The details come in a second answer; the device is read into a record as the queries do.
  if (sink) {
    // New and changed devices are handled alike: isNew depends on whether the index is known when
    // the answer arrives.
    pa_operation* op = pa_context_get_sink_info_by_index(
        context, index,
        [](pa_context*, const pa_sink_info* info, int eol, void* self) {
          // The callback runs once more with eol set at the end of the answer; only a call
          // carrying a record is used.
          if (eol != 0 || !info) return;
          const pulse::DeviceRecord d = ChangedDevice(info);
          auto* me = static_cast<PulseEndpoints*>(self);
          me->noteDevice(true, d, !me->m_sinks.contains(info->index));
        },
        this);
    track(op);
  } else {
    pa_operation* op = pa_context_get_source_info_by_index(
        context, index,
        [](pa_context*, const pa_source_info* info, int eol, void* self) {
          // A source that is a sink's monitor is ignored, matching the maps seeded in
          // startWatching().
          if (eol != 0 || !info || info->monitor_of_sink != PA_INVALID_INDEX) return;
          const pulse::DeviceRecord d = ChangedDevice(info);
          auto* me = static_cast<PulseEndpoints*>(self);
          me->noteDevice(false, d, !me->m_sources.contains(info->index));
        },
        this);
    track(op);
  }
}

// On the main loop's thread.
void PulseEndpoints::noteDevice(bool sink, const pulse::DeviceRecord& device, bool isNew) {
  auto& known = sink ? m_sinks : m_sources;
  const std::wstring id = IdOf(sink, device.name);
  const DeviceState state = StateOf(device);
  if (isNew) {
    known[device.index] = {id, state};
    // A new device is recorded with its state and reported only as added, not as a state change.
    post([id](EndpointNotificationClient& c) { c.onDeviceAdded(id); });
    return;
  }
  Known& entry = known[device.index];
  // A known device posts only when its state changed; a rename or other change at the same index
  // is not reported.
  if (entry.state == state) return;
  entry.state = state;
  post([id, state](EndpointNotificationClient& c) { c.onDeviceStateChanged(id, state); });
}

void PulseEndpoints::post(std::function<void(EndpointNotificationClient&)> event) {
  std::lock_guard lock(m_queueMutex);
  m_queue.push_back(std::move(event));
  // Wakes the delivery thread; events are delivered in the order they were posted.
  m_queueChanged.notify_all();
}

void PulseEndpoints::deliver() {
  for (;;) {
    std::function<void(EndpointNotificationClient&)> event;
    std::vector<std::shared_ptr<EndpointNotificationClient>> clients;
    std::unique_lock delivery(m_deliveryMutex, std::defer_lock);
    {
      std::unique_lock lock(m_queueMutex);
      // The wait ends on stop or a queued event, and stopping wins even with events left in the
      // queue.
      m_queueChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_stopping) return;
      event = std::move(m_queue.front());
      m_queue.pop_front();
    }
    // The delivery lock is taken before the clients are copied, so an unregister waiting on it
    // sees the list only after this event is done.
    delivery.lock();
    {
      std::lock_guard lock(m_queueMutex);
      // A copy is iterated so clients can unregister, even themselves, without breaking the loop.
      clients = m_clients;
    }
    for (const auto& client : clients) {
      {
        // Skip a client that unregistered itself from an earlier call of this event.
        std::lock_guard lock(m_queueMutex);
        if (std::find(m_clients.begin(), m_clients.end(), client) == m_clients.end()) continue;
      }
      // m_queueMutex is released during the call, so a client may register or unregister from
      // inside its callback.
      event(*client);
    }
  }
}

}  // namespace platform::endpoints
