#pragma once
// The endpoints port over the sound server (libpulse): render endpoints are the server's sinks,
// capture endpoints its sources without the monitors of sinks. An endpoint's id is "sink:" or
// "source:" followed by the server's name of the device. Its friendly name is the device's
// description, its device description the active port's description (or else the form factor),
// its interface name the description of its card; a name the server does not give stays empty.
// The default endpoints are the server's defaults (a monitor as the default source is none).
//
// The wave-in devices are the capture endpoints in the same order, numbered as the audio port
// numbers them (platform/pulse/SourceLines.h); a wave-in device's function instance id is its
// endpoint id, and its source lines are the source's ports.
//
// Audio clients capture with a record stream: a capture endpoint directly, a render endpoint
// through the monitor of its sink (loopback), in the device's own sample format, which is the mix
// format reported. Peak meters use the server's peak detection on the source (the monitor for a
// sink). Change notifications come from the server's subscription, delivered on a thread of this
// adapter: an endpoint added or removed, its state changed (its active port unplugged or back),
// or a default changed. The endpoint clock is the monotonic clock.
//
// Limits: one connection, made by open(); once the server is gone every query returns nothing and
// every activation fails.
// Threading: every member is safe from any thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/endpoints/EndpointEnumerator.h"
#include "platform/pulse/PulseConnection.h"

namespace platform::endpoints {

class PulseEndpoints final : public EndpointEnumerator {
public:
  // Nothing when the server cannot be reached; ERROR then holds the cause.
  static std::shared_ptr<PulseEndpoints> open(std::string* error = nullptr);
  ~PulseEndpoints() override;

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
  explicit PulseEndpoints(std::shared_ptr<pulse::PulseConnection> connection);

  // The device an endpoint id names, looked up afresh; nothing when it is gone.
  std::optional<pulse::DeviceRecord> device(const std::wstring& id) const;
  std::vector<pulse::DeviceRecord> captureDevices() const;

  // Change notifications. Known devices and defaults live on the main loop's thread once the
  // subscription runs; events go through m_queue to the delivery thread.
  struct Known {
    std::wstring id;
    DeviceState state{DeviceState::Active};
  };
  bool startWatching();
  void onServerEvent(pa_subscription_event_type_t type, std::uint32_t index);
  void noteDevice(bool sink, const pulse::DeviceRecord& device, bool isNew);
  void post(std::function<void(EndpointNotificationClient&)> event);
  void deliver();

  std::shared_ptr<pulse::PulseConnection> m_connection;

  std::mutex m_watchMutex;  // guards starting the subscription
  bool m_watching{false};
  std::map<std::uint32_t, Known> m_sinks;    // main loop thread
  std::map<std::uint32_t, Known> m_sources;  // main loop thread
  std::wstring m_defaultSink, m_defaultSource;  // main loop thread

  std::mutex m_queueMutex;
  std::condition_variable m_queueChanged;
  std::deque<std::function<void(EndpointNotificationClient&)>> m_queue;
  bool m_stopping{false};
  std::vector<std::shared_ptr<EndpointNotificationClient>> m_clients;  // under m_queueMutex
  std::mutex m_deliveryMutex;  // held while clients are called
  std::thread m_delivery;
};

}  // namespace platform::endpoints
