// The endpoint meter: scaling of the peak, and the handle that exists even when the meter does not.

#include <cmath>
#include <limits>

#include "AudrelFixture.h"
#include "audrel/audrel.h"

namespace audrel::testing {
namespace {

// Adds one capture and one render endpoint, and the destructor releases the meter so that no test
// leaves it open for the next.
class MeterTest : public AudrelFixture {
protected:
  MeterTest() {
    sim->addEndpoint(makeEndpoint(L"mic", ep::DataFlow::Capture, L"Mic"));
    sim->addEndpoint(makeEndpoint(L"spk", ep::DataFlow::Render, L"Speakers"));
  }
  ~MeterTest() override { VistaReleaseEndpointMeter(); }
};

TEST_F(MeterTest, PeakScalesTo32767AndIsTruncated) {
  ASSERT_NE(VistaInitEndpointMeter("Mic", 1), nullptr);
  struct Case {
    float peak;
    int reading;
  };
  // The reading is peak times 32767, truncated and clamped: 0.5 gives 16383.5, read as 16383; 0.25
  // gives 8191; 1.5 clamps to 32767; -0.5 and NaN give 0.
  for (const Case c : {Case{1.0f, 32767}, Case{0.5f, 16383}, Case{0.0f, 0}, Case{0.25f, 8191},
                       Case{1.5f, 32767}, Case{-0.5f, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    sim->setPeak(L"mic", c.peak);
    EXPECT_EQ(VistaGetEndpointMeter(), c.reading) << c.peak;
  }
}

TEST_F(MeterTest, TheMeterFollowsTheChosenEndpointAndDirection) {
  sim->setPeak(L"mic", 0.25f);
  sim->setPeak(L"spk", 0.5f);
  // Direction 0 picks render, and the empty name the default render endpoint, spk, whose peak is
  // 0.5.
  ASSERT_NE(VistaInitEndpointMeter("", 0), nullptr);  // default render endpoint
  EXPECT_EQ(VistaGetEndpointMeter(), 16383);
  ASSERT_NE(VistaInitEndpointMeter("Mic", 1), nullptr);  // replaces the first
  EXPECT_EQ(VistaGetEndpointMeter(), 8191);
  VistaReleaseEndpointMeter();
  // Once released, reads return 0 instead of failing.
  EXPECT_EQ(VistaGetEndpointMeter(), 0);
  VistaReleaseEndpointMeter();  // a release without a meter does nothing
}

TEST_F(MeterTest, AMeterThatCouldNotOpenStillHasAHandleAndReadsZero) {
  sim->setPeak(L"mic", 0.5f);
  // An unknown name still yields a non-null handle, but the reading stays 0.
  EXPECT_NE(VistaInitEndpointMeter("No such device", 1), nullptr);
  EXPECT_EQ(VistaGetEndpointMeter(), 0);
  EXPECT_NE(VistaInitEndpointMeter("Mic", 0), nullptr);  // a capture endpoint's name, as render
  EXPECT_EQ(VistaGetEndpointMeter(), 0);

  // Each pass replaces the failure set, so exactly one step fails at a time, and every failure
  // still returns a handle that reads 0.
  for (auto step : {&ep::SimulatedFailures::activate, &ep::SimulatedFailures::initialize, &ep::SimulatedFailures::meter,
                    &ep::SimulatedFailures::meterReading}) {
    ep::SimulatedFailures failures;
    failures.*step = true;
    sim->setFailures(L"mic", failures);
    EXPECT_NE(VistaInitEndpointMeter("Mic", 1), nullptr);
    EXPECT_EQ(VistaGetEndpointMeter(), 0);
  }
}

}  // namespace
}  // namespace audrel::testing
