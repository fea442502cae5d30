/*
 * Wraps a PulseAudio threaded main loop and its context. open creates both, connects without
 * spawning a server, and waits under the loop lock until the context is ready or a timer fires.
 * Each query takes Lock, then starts an operation whose callback fills a state struct on the
 * caller's stack and signals the loop. wait then blocks until that operation ends; sinks and
 * sources follow with a card query under the same lock. Subscription events reach the stored
 * handler on the loop's own thread.
 */
#include "platform/pulse/PulseConnection.h"

#include <map>

namespace platform::pulse {
namespace {

// Empty when the list or the key is absent.
std::string Property(const pa_proplist* list, const char* key) {
  const char* value = list ? pa_proplist_gets(list, key) : nullptr;
  return value ? value : "";
}

template <typename PortInfo>
void CopyPorts(DeviceRecord& device, PortInfo** ports, std::uint32_t count, PortInfo* active) {
  // Copies every port in order. activePort is set only when the device reports an active port that
  // has a name.
  for (std::uint32_t i = 0; i < count; ++i) {
    PortRecord port;
    port.name = ports[i]->name ? ports[i]->name : "";
    port.description = ports[i]->description ? ports[i]->description : "";
    port.type = ports[i]->type;
    port.available = ports[i]->available;
    device.ports.push_back(std::move(port));
  }
  if (active && active->name) device.activePort = active->name;
}

// Callback state for the sink and source lists. It lives on the caller's stack, which stays valid
// because wait does not return while the operation can still call back.
struct ListState {
  PulseConnection* connection;
  std::vector<DeviceRecord> devices;
};

}  // namespace

std::string ErrorText(int error) { return pa_strerror(error); }

std::shared_ptr<PulseConnection> PulseConnection::open(const std::string& clientName, std::string* error,
                                                       std::chrono::milliseconds timeout) {
  // Made first so that every early return of nullptr drops the last reference, and the destructor
  // then frees whatever was already created.
  std::shared_ptr<PulseConnection> connection(new PulseConnection());
  connection->m_loop = pa_threaded_mainloop_new();
  if (!connection->m_loop) {
    if (error) *error = "cannot create the sound server main loop";
    return nullptr;
  }
  connection->m_context = pa_context_new(pa_threaded_mainloop_get_api(connection->m_loop), clientName.c_str());
  if (!connection->m_context) {
    if (error) *error = "cannot create the sound server context";
    return nullptr;
  }
  // Set before connecting, so every state change signals the loop and wakes the wait below.
  pa_context_set_state_callback(connection->m_context, &PulseConnection::onState, connection.get());
  // With PA_CONTEXT_NOAUTOSPAWN, the connection fails when no server runs instead of starting one.
  if (pa_context_connect(connection->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    if (error) *error = "cannot connect to the sound server: " + ErrorText(pa_context_errno(connection->m_context));
    return nullptr;
  }
  if (pa_threaded_mainloop_start(connection->m_loop) < 0) {
    if (error) *error = "cannot start the sound server main loop";
    return nullptr;
  }
  // The loop thread is running from here on, so the context is touched only with the lock held;
  // pa_threaded_mainloop_wait releases the lock while it waits.
  Lock lock(*connection);
  // A timer on the loop ends the wait when the server does not answer in time.
  struct Deadline {
    pa_threaded_mainloop* loop;
    bool passed{false};
  } deadline{connection->m_loop};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection->m_loop);
  // A 500 ms timeout sets the timer 500000 microseconds ahead. Deadline lives in this frame, so
  // both exits below free the timer before returning.
  pa_time_event* timer = pa_context_rttime_new(
      connection->m_context, pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
        auto* d = static_cast<Deadline*>(data);
        d->passed = true;
        pa_threaded_mainloop_signal(d->loop, 0);
      },
      &deadline);
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(connection->m_context);
    if (state == PA_CONTEXT_READY) break;
    // When the error code is 0, as when only the timer passed, the message names the time limit.
    if (!PA_CONTEXT_IS_GOOD(state) || deadline.passed) {
      if (error) {
        const int code = pa_context_errno(connection->m_context);
        *error = "cannot connect to the sound server: " +
                 (code != 0 ? ErrorText(code) : std::string("no answer within the time limit"));
      }
      api->time_free(timer);
      return nullptr;  // the destructor stops the loop (the lock is released first)
    }
    pa_threaded_mainloop_wait(connection->m_loop);
  }
  api->time_free(timer);
  return connection;
}

// The loop thread stops first, so no callback runs while the callbacks are cleared and the context
// is disconnected and released. The loop goes last because the context was made on its API.
PulseConnection::~PulseConnection() {
  if (m_loop) pa_threaded_mainloop_stop(m_loop);
  if (m_context) {
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
  }
  if (m_loop) pa_threaded_mainloop_free(m_loop);
}

PulseConnection::Lock::Lock(PulseConnection& connection)
    : m_loop(pa_threaded_mainloop_in_thread(connection.m_loop) ? nullptr : connection.m_loop) {
  if (m_loop) pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock() {
  if (m_loop) pa_threaded_mainloop_unlock(m_loop);
}

bool PulseConnection::alive() const {
  // Lock needs a non-const connection; only the lock is taken and no member changes.
  Lock lock(const_cast<PulseConnection&>(*this));
  return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

std::string PulseConnection::failure() const {
  Lock lock(const_cast<PulseConnection&>(*this));
  const pa_context_state_t state = pa_context_get_state(m_context);
  // An empty text means still connected.
  if (state == PA_CONTEXT_READY) return {};
  const int code = pa_context_errno(m_context);
  return "the sound server connection ended: " + (code != 0 ? ErrorText(code) : std::string("closed"));
}

void PulseConnection::onState(pa_context*, void* self) { static_cast<PulseConnection*>(self)->signal(); }

void PulseConnection::signal() { pa_threaded_mainloop_signal(m_loop, 0); }

// The caller must hold Lock. A null operation, from a request that could not be issued, counts as
// failed. The state callback wakes the loop when the operation ends or is cancelled, and waiting
// also stops once the context leaves READY. An operation still running is then cancelled, so its
// callback can no longer write into the caller's stack state. Returns true only for a completed
// operation.
bool PulseConnection::wait(pa_operation* op) {
  if (!op) return false;
  pa_operation_set_state_callback(
      op, [](pa_operation*, void* self) { static_cast<PulseConnection*>(self)->signal(); }, this);
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING &&
         pa_context_get_state(m_context) == PA_CONTEXT_READY)
    pa_threaded_mainloop_wait(m_loop);
  const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
  if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
  pa_operation_set_state_callback(op, nullptr, nullptr);
  pa_operation_unref(op);
  return done;
}

// The caller must hold Lock. READY is evaluated again after every wake-up, and false is returned
// as soon as the context leaves READY.
bool PulseConnection::waitUntil(const std::function<bool()>& ready) {
  while (!ready()) {
    if (pa_context_get_state(m_context) != PA_CONTEXT_READY) return false;
    pa_threaded_mainloop_wait(m_loop);
  }
  return true;
}

std::optional<ServerRecord> PulseConnection::server() {
  Lock lock(*this);
  struct State {
    PulseConnection* connection;
    std::optional<ServerRecord> record;
  } state{this, std::nullopt};
  // A null info completes the operation with no record, so nullopt comes either from a failed wait
  // or from the server sending none.
  const bool done = wait(pa_context_get_server_info(
      m_context,
      [](pa_context*, const pa_server_info* info, void* data) {
        auto* s = static_cast<State*>(data);
        if (info) {
          ServerRecord record;
          record.defaultSink = info->default_sink_name ? info->default_sink_name : "";
          record.defaultSource = info->default_source_name ? info->default_source_name : "";
          s->record = std::move(record);
        }
        s->connection->signal();
      },
      &state));
  if (!done) return std::nullopt;
  return state.record;
}

namespace {

// What sinks and sources have alike: the two info records share these field names.
template <typename Info>
void CopyCommonFields(DeviceRecord& d, const Info* info) {
  d.index = info->index;
  d.name = info->name ? info->name : "";
  d.description = info->description ? info->description : "";
  d.formFactor = Property(info->proplist, PA_PROP_DEVICE_FORM_FACTOR);
  d.card = info->card;
  d.sampleSpec = info->sample_spec;
  d.channelMap = info->channel_map;
  d.volume = info->volume;
  d.baseVolume = info->base_volume;
  d.mute = info->mute != 0;
  d.state = info->state;
  CopyPorts(d, info->ports, info->n_ports, info->active_port);
}

}  // namespace

std::optional<std::vector<DeviceRecord>> PulseConnection::sinks() {
  Lock lock(*this);
  ListState state{this, {}};
  const bool done = wait(pa_context_get_sink_info_list(
      m_context,
      [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto* s = static_cast<ListState*>(data);
        // The callback runs once per sink, then once more with eol nonzero to end the list. Only
        // real entries are copied, but every call signals.
        if (eol == 0 && info) {
          DeviceRecord d;
          CopyCommonFields(d, info);
          d.monitorSource = info->monitor_source_name ? info->monitor_source_name : "";
          s->devices.push_back(std::move(d));
        }
        s->connection->signal();
      },
      &state));
  if (!done) return std::nullopt;
  // Runs with the lock still held, which its own wait needs. A failed card query leaves the card
  // names unset but still returns the list.
  fillCardNames(state.devices);
  return std::move(state.devices);
}

std::optional<std::vector<DeviceRecord>> PulseConnection::sources() {
  Lock lock(*this);
  ListState state{this, {}};
  const bool done = wait(pa_context_get_source_info_list(
      m_context,
      [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* s = static_cast<ListState*>(data);
        if (eol == 0 && info) {
          DeviceRecord d;
          CopyCommonFields(d, info);
          // A source that monitors a sink carries that sink's index; every other source carries
          // PA_INVALID_INDEX.
          d.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
          s->devices.push_back(std::move(d));
        }
        s->connection->signal();
      },
      &state));
  if (!done) return std::nullopt;
  fillCardNames(state.devices);
  return std::move(state.devices);
}

void PulseConnection::fillCardNames(std::vector<DeviceRecord>& devices) {
  // Skips the card query when every device's card is PA_INVALID_INDEX.
  bool anyCard = false;
  for (const auto& d : devices) anyCard = anyCard || d.card != PA_INVALID_INDEX;
  if (!anyCard) return;
  struct State {
    PulseConnection* connection;
    std::map<std::uint32_t, std::string> names;
  } state{this, {}};
  const bool done = wait(pa_context_get_card_info_list(
      m_context,
      [](pa_context*, const pa_card_info* info, int eol, void* data) {
        auto* s = static_cast<State*>(data);
        if (eol == 0 && info) {
          // Prefers the card's description property and falls back to its name.
          std::string name = Property(info->proplist, PA_PROP_DEVICE_DESCRIPTION);
          if (name.empty() && info->name) name = info->name;
          s->names[info->index] = name;
        }
        s->connection->signal();
      },
      &state));
  if (!done) return;
  // Devices whose card is not in the list keep cardName as it was.
  for (auto& d : devices) {
    const auto it = state.names.find(d.card);
    if (it != state.names.end()) d.cardName = it->second;
  }
}

namespace {

// success starts false, so an operation that fails, or ends before its callback runs, reports
// failure.
struct SuccessState {
  PulseConnection* connection;
  bool success{false};
};

void OnSuccess(pa_context*, int success, void* data) {
  auto* s = static_cast<SuccessState*>(data);
  s->success = success != 0;
  s->connection->signal();
}

}  // namespace

bool PulseConnection::setSourceVolume(const std::string& source, const pa_cvolume& volume) {
  Lock lock(*this);
  SuccessState state{this};
  // True only when the operation completed and the server reported success.
  return wait(pa_context_set_source_volume_by_name(m_context, source.c_str(), &volume, &OnSuccess, &state)) &&
         state.success;
}

bool PulseConnection::setSourceMute(const std::string& source, bool mute) {
  Lock lock(*this);
  SuccessState state{this};
  return wait(pa_context_set_source_mute_by_name(m_context, source.c_str(), mute ? 1 : 0, &OnSuccess, &state)) &&
         state.success;
}

bool PulseConnection::setSourcePort(const std::string& source, const std::string& port) {
  Lock lock(*this);
  SuccessState state{this};
  return wait(pa_context_set_source_port_by_name(m_context, source.c_str(), port.c_str(), &OnSuccess, &state)) &&
         state.success;
}

// Replaces any earlier handler. The handler is stored and the event callback installed before the
// subscription is sent, so events that arrive right away are not lost.
bool PulseConnection::subscribe(pa_subscription_mask_t mask,
                                std::function<void(pa_subscription_event_type_t, std::uint32_t)> handler) {
  Lock lock(*this);
  m_handler = std::move(handler);
  pa_context_set_subscribe_callback(m_context, &PulseConnection::onEvent, this);
  SuccessState state{this};
  return wait(pa_context_subscribe(m_context, mask, &OnSuccess, &state)) && state.success;
}

// Runs on the loop thread with the loop lock held, so a Lock taken inside the handler does
// nothing.
void PulseConnection::onEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
  auto* connection = static_cast<PulseConnection*>(self);
  if (connection->m_handler) connection->m_handler(type, index);
}

}  // namespace platform::pulse
