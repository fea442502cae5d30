// The endpoints port over a real sound server: a private PulseAudio per test with the null sink
// "speakers" (TestSpeakers, the default output), the null sink "micfeed" and the source "mic"
// (TestMicrophone, the default input).

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PrivatePulse.h"
#include "platform/endpoints/pulse/PulseEndpoints.h"

namespace ep = platform::endpoints;

namespace {

// Turns each notification into a text such as "added sink:extra" and keeps it under a mutex, so
// the test thread can wait for one event whichever thread delivers the callbacks.
class Recorder final : public ep::EndpointNotificationClient {
public:
  void onDeviceStateChanged(const std::wstring& id, ep::DeviceState) override { add(L"state " + id); }
  void onDeviceAdded(const std::wstring& id) override { add(L"added " + id); }
  void onDeviceRemoved(const std::wstring& id) override { add(L"removed " + id); }
  void onDefaultDeviceChanged(ep::DataFlow flow, const std::wstring& id) override {
    add(std::wstring(flow == ep::DataFlow::Render ? L"default render " : L"default capture ") + id);
  }
  // Property changes are dropped, so waitFor can never see one.
  void onPropertyValueChanged(const std::wstring&, ep::PropertyKey) override {}

  // True as soon as the event is anywhere in the list, even if it came before the call or out of
  // order. False after five seconds. The predicate is checked again on every notify and on
  // spurious wake-ups.
  bool waitFor(const std::wstring& event) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
      for (const auto& e : m_events)
        if (e == event) return true;
      return false;
    });
  }

private:
  // Each event wakes every waiter so it can scan the whole list again.
  void add(std::wstring event) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  // Kept for the object's life in arrival order, duplicates included.
  std::vector<std::wstring> m_events;
};

// The server member is declared first, so it is running when open() connects and is destroyed only
// after the endpoints are released.
class PulseEndpoints : public ::testing::Test {
protected:
  testsupport::PrivatePulse pulse;
  // May be null, which is why every test asserts on it first.
  std::shared_ptr<ep::PulseEndpoints> endpoints = ep::PulseEndpoints::open();
};

TEST_F(PulseEndpoints, SinksAndSourcesWithoutMonitorsByTheirDescriptions) {
  ASSERT_TRUE(endpoints);
  // Both null sinks are listed in this order, while their monitor sources stay out of the capture
  // list.
  EXPECT_EQ(endpoints->activeEndpoints(ep::DataFlow::Render),
            (std::vector<std::wstring>{L"sink:speakers", L"sink:micfeed"}));
  EXPECT_EQ(endpoints->activeEndpoints(ep::DataFlow::Capture), std::vector<std::wstring>{L"source:mic"});
  EXPECT_EQ(endpoints->defaultEndpoint(ep::DataFlow::Render), L"sink:speakers");
  EXPECT_EQ(endpoints->defaultEndpoint(ep::DataFlow::Capture), L"source:mic");
  EXPECT_EQ(endpoints->property(L"sink:speakers", ep::PropertyKey::FriendlyName), L"TestSpeakers");
  EXPECT_EQ(endpoints->property(L"source:mic", ep::PropertyKey::FriendlyName), L"TestMicrophone");
  EXPECT_EQ(endpoints->property(L"sink:speakers", ep::PropertyKey::InterfaceFriendlyName), std::nullopt);  // no card
  EXPECT_EQ(endpoints->waveInDeviceCount(), 1u);
  EXPECT_EQ(endpoints->waveInFunctionInstanceId(0), L"source:mic");
  EXPECT_EQ(endpoints->waveInSourceComponentTypes(0), std::vector<std::uint32_t>{0x1003});  // a microphone
}

TEST_F(PulseEndpoints, UnloadingAndLoadingDevicesAndChangingTheDefaultAreNotified) {
  ASSERT_TRUE(endpoints);
  auto recorder = std::make_shared<Recorder>();
  // Registered before the module loads, so the "added" event cannot be missed.
  ASSERT_TRUE(endpoints->registerNotificationClient(recorder));
  ASSERT_EQ(pulse.pactl({"load-module", "module-null-sink", "sink_name=extra",
                         "sink_properties=device.description=Extra"}),
            0);
  EXPECT_TRUE(recorder->waitFor(L"added sink:extra"));
  ASSERT_EQ(pulse.pactl({"set-default-sink", "extra"}), 0);
  EXPECT_TRUE(recorder->waitFor(L"default render sink:extra"));
  // Unloading by module name removes every instance, the fixture's "speakers" included, hence the
  // two "removed" events.
  ASSERT_EQ(pulse.pactl({"unload-module", "module-null-sink"}), 0);  // every null sink goes
  EXPECT_TRUE(recorder->waitFor(L"removed sink:extra"));
  EXPECT_TRUE(recorder->waitFor(L"removed sink:speakers"));
  EXPECT_TRUE(endpoints->unregisterNotificationClient(recorder));
}

TEST_F(PulseEndpoints, MeterFollowsATonePlayedIntoTheSink) {
  ASSERT_TRUE(endpoints);
  auto meter = endpoints->activatePeakMeter(L"sink:speakers");
  ASSERT_TRUE(meter);
  auto tone = pulse.play("speakers", pulse.tone(1000, 10, 48000, 0.5));
  float peak = 0.0f;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Stops once the peak reaches 0.45, the low edge of the 0.05 tolerance around 0.5, or at the
  // deadline. A missing reading counts as zero, and only the last reading is checked.
  while (peak < 0.45f && std::chrono::steady_clock::now() < deadline) {
    peak = meter->peakValue().value_or(0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a reader polling the meter
  }
  EXPECT_NEAR(peak, 0.5f, 0.05f);
}

}  // namespace
