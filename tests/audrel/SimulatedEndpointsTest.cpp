// The simulated endpoints' configuration document and their manual clock.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/endpoints/SimulatedEndpoints.h"
#include "platform/endpoints/SimulatedEvent.h"

namespace platform::endpoints {
namespace {

TEST(SimulatedEndpointsConfigTest, ADocumentDescribesEndpointsSignalsAndWaveInDevices) {
  // "test" is the source name that error messages put in front of the failing key.
  const auto config = SimulatedEndpointsConfig::fromJson(nlohmann::json::parse(R"json({
    "clock": "manual",
    "endpoints": [
      { "id": "r1", "flow": "render", "friendly_name": "Speakers (\u00e9)", "peak": 0.5,
        "mix_format": { "type": "pcm", "rate": 44100, "channels": 2, "bits": 24 },
        "signal": { "loop": true, "packet_ms": 20,
                    "segments": [ { "tone": 440, "ms": 100, "flags": ["silent", "timestamp_error"], "skew_ms": 7 },
                                  { "pause": 200 } ] } },
      { "id": "c1", "flow": "capture", "state": "disabled", "fail": ["meter"] },
      { "id": "c2", "flow": "capture", "default": true } ],
    "wave_in": [ { "instance_id": "C2", "mixer_sources": null }, { "instance_id": "c1" } ]
  })json"), "test");
  EXPECT_EQ(config.clockMode, SimulatedClock::Mode::Manual);
  ASSERT_EQ(config.endpoints.size(), 3u);
  const auto& r1 = config.endpoints[0];
  EXPECT_EQ(r1.friendlyName, std::optional<std::wstring>(L"Speakers (\u00e9)"));
  // An absent description stays empty; it is not filled from the friendly name.
  EXPECT_FALSE(r1.description.has_value());
  // Derived from the mix format: 2 channels × 24 bits / 8 = 3 bytes per sample, so 6 bytes per
  // frame.
  EXPECT_EQ(r1.mixFormat.blockAlign, 6);
  EXPECT_EQ(sampleTypeOf(r1.mixFormat), SampleType::Pcm);
  ASSERT_EQ(r1.signal.segments().size(), 2u);
  EXPECT_EQ(r1.signal.segments()[0].flags, packet_flag::kSilent | packet_flag::kTimestampError);
  // Millisecond fields are scaled into clock units: "skew_ms": 7 becomes 7 × kUnitsPerMillisecond.
  EXPECT_EQ(r1.signal.segments()[0].positionSkew, 7 * kUnitsPerMillisecond);
  EXPECT_EQ(r1.signal.packetDuration, 20 * kUnitsPerMillisecond);
  EXPECT_EQ(config.endpoints[1].state, DeviceState::Disabled);
  EXPECT_TRUE(config.endpoints[1].failures.meter);
  // "default": true on a capture endpoint records its id as the default capture endpoint.
  EXPECT_EQ(config.defaultCapture, std::optional<std::wstring>(L"c2"));
  ASSERT_EQ(config.waveIns.size(), 2u);
  // An explicit null gives no value, while an absent "mixer_sources" gives an empty list.
  EXPECT_FALSE(config.waveIns[0].sourceComponentTypes.has_value());
  EXPECT_EQ(config.waveIns[1].sourceComponentTypes, std::optional<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{}));
}

// Each document must throw EndpointsError whose message contains "doc.json: " followed by the key
// path. An unknown top-level key is reported under "(document)".
TEST(SimulatedEndpointsConfigTest, MistakesAreRefusedNamingTheKey) {
  struct Case {
    const char* document;
    const char* key;
  };
  // A duplicate id is blamed on the second entry. A peak of 2 is refused while 0.5 is accepted,
  // and a tone segment without "ms" is refused.
  const Case cases[] = {
      {R"({"endpoint": []})", "(document).endpoint"},
      {R"({"clock": "fast"})", "clock"},
      {R"({"endpoints": [{"flow": "render"}]})", "endpoints[0].id"},
      {R"({"endpoints": [{"id": "a", "flow": "sideways"}]})", "endpoints[0].flow"},
      {R"({"endpoints": [{"id": "a", "flow": "render"}, {"id": "a", "flow": "render"}]})", "endpoints[1].id"},
      {R"({"endpoints": [{"id": "a", "flow": "render", "peak": 2}]})", "endpoints[0].peak"},
      {R"({"endpoints": [{"id": "a", "flow": "render", "signal": {"segments": [{"tone": 1}]}}]})",
       "endpoints[0].signal.segments[0].ms"},
      {R"({"endpoints": [{"id": "a", "flow": "render", "fail": ["everything"]}]})", "endpoints[0].fail"},
      {R"({"wave_in": [{"instance_id": "a", "mixer_sources": [-1]}]})", "wave_in[0].mixer_sources"},
  };
  for (const auto& c : cases) {
    try {
      SimulatedEndpointsConfig::fromJson(nlohmann::json::parse(c.document), "doc.json");
      // ADD_FAILURE rather than an assertion, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.document;
    } catch (const EndpointsError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("doc.json: ") + c.key + ":"), std::string::npos) << e.what();
    }
  }
}

TEST(SimulatedClockTest, AdvanceWakesEachWaitAtItsDeadlineAndReturnsWhenTheWaiterWaitsAgain) {
  // In manual mode, time moves only when advance() is called.
  auto clock = std::make_shared<SimulatedClock>(SimulatedClock::Mode::Manual);
  SimulatedEvent event(clock);
  std::vector<std::int64_t> wokeAt;  // written by the waiter, read after advance() settles
  std::atomic<bool> stopped{false};
  std::thread waiter([&] {
    // Every timeout records the elapsed manual time and waits again. signal() ends the loop.
    while (event.wait(100 * kUnitsPerMillisecond) == WaitableEvent::WaitResult::TimedOut) {
      wokeAt.push_back(clock->now() - SimulatedClock::kManualStart);
    }
    stopped = true;
  });
  // Blocks until the waiter is inside wait(). Without it, the advance could happen before the
  // first deadline is set, which would then fall 100 ms after 250.
  ASSERT_TRUE(clock->awaitWaiters(1));
  // Wakes the waiter at 100, then at 200. Its next deadline is 300, beyond 250, so advance returns
  // once it waits again.
  ASSERT_TRUE(clock->advance(250 * kUnitsPerMillisecond));
  EXPECT_EQ(wokeAt, (std::vector<std::int64_t>{100 * kUnitsPerMillisecond, 200 * kUnitsPerMillisecond}));
  // Still blocked on its 300 deadline.
  EXPECT_FALSE(stopped);
  event.signal();
  waiter.join();
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace platform::endpoints
