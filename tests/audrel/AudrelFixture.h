#pragma once
// A simulated computer for the library's tests: SimulatedEndpoints on a manual clock, installed as
// the library's endpoints for the life of the fixture, with helpers to build endpoints.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audrel/AudrelLibrary.h"
#include "platform/endpoints/SimulatedEndpoints.h"

namespace audrel::testing {

namespace ep = platform::endpoints;

inline ep::SimulatedEndpoint makeEndpoint(const std::wstring& id, ep::DataFlow flow, const std::wstring& friendlyName) {
  ep::SimulatedEndpoint e;
  e.id = id;
  e.flow = flow;
  e.interfaceName = L"Test Audio";
  e.description = flow == ep::DataFlow::Capture ? L"Microphone" : L"Speakers";
  e.friendlyName = friendlyName;
  return e;
}

inline ep::MixFormat floatFormat(std::uint32_t rate, std::uint16_t channels) {
  return {ep::kFormatTagExtensible, channels, rate, rate * channels * 4u, static_cast<std::uint16_t>(channels * 4), 32, 32,
          3, ep::SampleType::IeeeFloat};
}

inline ep::MixFormat pcmFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
  const auto align = static_cast<std::uint16_t>(channels * bits / 8);
  return {ep::kFormatTagPcm, channels, rate, rate * align, align, bits, bits, 0, ep::SampleType::Pcm};
}

class AudrelFixture : public ::testing::Test {
protected:
  // An empty computer; tests add what they need. The built-in one with builtIn().
  AudrelFixture() { install(ep::SimulatedEndpointsConfig{}); }
  ~AudrelFixture() override { AudrelLibrary::instance().useEndpoints(nullptr); }

  void install(ep::SimulatedEndpointsConfig config) {
    config.clockMode = ep::SimulatedClock::Mode::Manual;
    sim = ep::SimulatedEndpoints::create(config);
    AudrelLibrary::instance().useEndpoints(sim);
  }
  void builtIn() { install(ep::SimulatedEndpointsConfig::builtIn()); }

  std::shared_ptr<ep::SimulatedEndpoints> sim;
};

}  // namespace audrel::testing
