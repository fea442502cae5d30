#pragma once
// One connection to the sound server over libpulse (PulseAudio, or PipeWire's pulse interface):
// a threaded main loop with its context, and the synchronous queries the sound adapters need
// (server defaults, sinks, sources with their ports and volumes, cards), copied into plain records.
//
// Limits: the connection is made once; when the server goes away every later call fails at once
// (alive() turns false, failure() names the cause) and the owner opens a new connection if it
// wants one. Waits end when the server answers or the connection breaks, so a server that is gone
// never hangs a caller; connecting waits at most the timeout given to open().
//
// Threading: every member is safe from any thread except the main loop's own. Code that runs on
// the main loop's thread (stream and subscription callbacks) must not call the blocking queries;
// Lock is then a no-op there. The subscription handler runs on the main loop's thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pulse/pulseaudio.h>

namespace platform::pulse {

struct PortRecord {
  std::string name;
  std::string description;
  std::uint32_t type{0};  // pa_device_port_type_t (0: unknown)
  int available{PA_PORT_AVAILABLE_UNKNOWN};
};

// A sink or a source, as the server describes it.
struct DeviceRecord {
  std::uint32_t index{PA_INVALID_INDEX};
  std::string name;
  std::string description;
  std::string formFactor;    // device.form_factor ("microphone", "headset", ...); may be empty
  std::string cardName;      // the description of the card the device belongs to; may be empty
  std::uint32_t card{PA_INVALID_INDEX};
  std::string monitorSource; // sinks: the name of their monitor source
  bool isMonitor{false};     // sources: the monitor of a sink
  pa_sample_spec sampleSpec{};
  pa_channel_map channelMap{};
  pa_cvolume volume{};
  pa_volume_t baseVolume{PA_VOLUME_NORM};
  bool mute{false};
  int state{0};              // pa_sink_state_t / pa_source_state_t
  std::vector<PortRecord> ports;
  std::string activePort;
};

struct ServerRecord {
  std::string defaultSink;
  std::string defaultSource;
};

class PulseConnection {
public:
  // Connects to the server the environment names (PULSE_SERVER, or the user's default). Nothing
  // when that fails within TIMEOUT; ERROR then holds the cause.
  static std::shared_ptr<PulseConnection> open(const std::string& clientName, std::string* error,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(5));
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Holds the main loop's lock (nothing when taken on the main loop's thread).
  class Lock {
  public:
    explicit Lock(PulseConnection& connection);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    pa_threaded_mainloop* m_loop;
  };

  pa_threaded_mainloop* loop() const { return m_loop; }
  pa_context* context() const { return m_context; }
  bool alive() const;
  // Why the connection failed or ended; empty while it is alive.
  std::string failure() const;

  // With the lock held: waits until OP is done (or the connection breaks) and releases it.
  // True when it completed.
  bool wait(pa_operation* op);
  // With the lock held: waits until READY returns true or the connection breaks. Callbacks that
  // change what READY looks at must call signal().
  bool waitUntil(const std::function<bool()>& ready);
  // Wakes every waiter (from the main loop's thread).
  void signal();

  // Blocking queries; nothing when the connection breaks.
  std::optional<ServerRecord> server();
  std::optional<std::vector<DeviceRecord>> sinks();
  std::optional<std::vector<DeviceRecord>> sources();
  // True when the server accepted the change.
  bool setSourceVolume(const std::string& source, const pa_cvolume& volume);
  bool setSourceMute(const std::string& source, bool mute);
  bool setSourcePort(const std::string& source, const std::string& port);

  // Subscribes to the server's events of MASK; HANDLER runs on the main loop's thread, one event at
  // a time, until the connection ends. One handler per connection.
  bool subscribe(pa_subscription_mask_t mask, std::function<void(pa_subscription_event_type_t, std::uint32_t)> handler);

private:
  PulseConnection() = default;
  void fillCardNames(std::vector<DeviceRecord>& devices);
  static void onState(pa_context* context, void* self);
  static void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self);

  pa_threaded_mainloop* m_loop{nullptr};
  pa_context* m_context{nullptr};
  std::function<void(pa_subscription_event_type_t, std::uint32_t)> m_handler;
};

// The text of a libpulse error number.
std::string ErrorText(int error);

}  // namespace platform::pulse
