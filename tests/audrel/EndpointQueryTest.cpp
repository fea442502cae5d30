// Listing endpoints, filling their records, finding them by name and mapping them to wave-in devices.

#include <cstring>

#include "AudrelFixture.h"
#include "audrel/audrel.h"

namespace audrel::testing {
namespace {

// Adds nothing to the fixture, so each test starts from an empty simulator and builds its own
// endpoints.
class EndpointQueryTest : public AudrelFixture {};

TEST_F(EndpointQueryTest, BuiltInComputerListsItsMicrophoneWithWaveInAndMixerType) {
  // After this there is exactly one active capture endpoint with a wave-in counterpart and one
  // render endpoint.
  builtIn();
  ASSERT_EQ(GetAudioRecordingEndpointCount(), 1);
  EndpointInfo info;
  ASSERT_EQ(GetAudioRecordingEndpoint(0, &info), 1);
  EXPECT_STREQ(info.deviceName, "High Definition Audio Device");
  EXPECT_STREQ(info.sourceName, "Microphone");
  EXPECT_STREQ(info.fullName, "Microphone (High Definition Audio Device)");
  EXPECT_EQ(info.waveId, 0);  // the wave driver spells the id in capitals
  EXPECT_EQ(info.componentType, 4099);

  ASSERT_EQ(VistaGetPCSoundsDeviceCount(), 1);
  ASSERT_EQ(VistaGetPCSoundsDevice(0, &info), 1);
  EXPECT_STREQ(info.fullName, "Speakers (High Definition Audio Device)");
  // Render endpoints carry no wave-in mapping, so the PC-sounds records always get -1 and the
  // undefined component type.
  EXPECT_EQ(info.waveId, -1);
  EXPECT_EQ(info.componentType, AUDREL_COMPONENT_TYPE_UNDEFINED);
}

TEST_F(EndpointQueryTest, NoCaptureEndpointsLeaveTheRecordUntouched) {
  EndpointInfo info;
  // The 0x5A fill makes the final memcmp prove that every failing call wrote nothing into the
  // record.
  std::memset(&info, 0x5A, sizeof info);
  EndpointInfo before = info;
  EXPECT_EQ(GetAudioRecordingEndpointCount(), 0);
  EXPECT_EQ(GetAudioRecordingEndpoint(0, &info), 0);
  EXPECT_EQ(GetDefaultAudioRecordingEndpoint(&info), 0);
  EXPECT_EQ(VistaGetPCSoundsDevice(0, &info), 0);
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

TEST_F(EndpointQueryTest, WaveIdAndComponentTypeFollowTheWaveInDevices) {
  // Endpoint a: no wave-in counterpart. b: wave-in 1, whose mixer fails. c: wave-in 2, mixer without
  // sources. d: wave-in 3, whose id is only a prefix of another device's (the sizes differ).
  for (const auto* id : {L"a", L"b", L"c", L"d"}) {
    sim->addEndpoint(makeEndpoint(id, ep::DataFlow::Capture, std::wstring(L"Mic ") + id));
  }
  // Wave-in indices follow list order: "B" is 1 and matches endpoint "b" although its case
  // differs; "d-longer" at 0 shares only a prefix with "d", which matches "D" at 3.
  sim->setWaveInDevices({{L"d-longer", std::vector<std::uint32_t>{4099}},
                         {L"B", std::nullopt},
                         {L"c", std::vector<std::uint32_t>{}},
                         {L"D", std::vector<std::uint32_t>{4101, 4099}}});
  struct Case {
    int index;
    int waveId;
    int componentType;
  };
  // Traced from the table: no match, a failing mixer or an empty list all give 4096, while
  // endpoint d's list {4101, 4099} yields its first entry, 4101.
  for (const Case c : {Case{0, -1, 4096}, Case{1, 1, 4096}, Case{2, 2, 4096}, Case{3, 3, 4101}}) {
    EndpointInfo info;
    ASSERT_EQ(GetAudioRecordingEndpoint(c.index, &info), 1);
    EXPECT_EQ(info.waveId, c.waveId) << c.index;
    EXPECT_EQ(info.componentType, c.componentType) << c.index;
  }
}

TEST_F(EndpointQueryTest, NamesTheStoreLacksStayEmptyAndLongNamesAreCutWhole) {
  auto e = makeEndpoint(L"x", ep::DataFlow::Capture, L"");
  // Without an interface name, deviceName stays empty and fullName is the friendly name alone,
  // with no parenthesised device.
  e.interfaceName.reset();
  // 600 two-byte characters: 1200 bytes do not fit, 511 characters (1022 bytes) do.
  e.friendlyName = std::wstring(600, L'\u00e9');
  sim->addEndpoint(e);
  EndpointInfo info;
  std::memset(&info, 0x5A, sizeof info);
  ASSERT_EQ(GetAudioRecordingEndpoint(0, &info), 1);
  EXPECT_STREQ(info.deviceName, "");
  EXPECT_STREQ(info.sourceName, "Microphone");
  // Each é is two UTF-8 bytes, so 511 characters give 1022 bytes, and the cut never splits a
  // character.
  EXPECT_EQ(std::strlen(info.fullName), 1022u);
  // The first two characters must come out as intact UTF-8 é sequences.
  EXPECT_EQ(std::strncmp(info.fullName, "\xc3\xa9\xc3\xa9", 4), 0);

  ep::SimulatedFailures noStore;
  // A failing property store empties all three names, yet the call still succeeds.
  noStore.properties = true;
  sim->setFailures(L"x", noStore);
  ASSERT_EQ(GetAudioRecordingEndpoint(0, &info), 1);
  EXPECT_STREQ(info.deviceName, "");
  EXPECT_STREQ(info.sourceName, "");
  EXPECT_STREQ(info.fullName, "");
}

TEST_F(EndpointQueryTest, OnlyActiveEndpointsCountAndTheDefaultMovesOnWhenItGoes) {
  sim->addEndpoint(makeEndpoint(L"m1", ep::DataFlow::Capture, L"First"));
  sim->addEndpoint(makeEndpoint(L"m2", ep::DataFlow::Capture, L"Second"));
  sim->addEndpoint(makeEndpoint(L"m3", ep::DataFlow::Capture, L"Third"));
  // The unplugged m2 is skipped, so index 1 is m3 and the count is 2.
  sim->setState(L"m2", ep::DeviceState::Unplugged);
  ASSERT_TRUE(sim->setDefault(ep::DataFlow::Capture, L"m3"));
  EXPECT_EQ(GetAudioRecordingEndpointCount(), 2);
  EndpointInfo info;
  ASSERT_EQ(GetAudioRecordingEndpoint(1, &info), 1);
  EXPECT_STREQ(info.fullName, "Third");
  ASSERT_EQ(GetDefaultAudioRecordingEndpoint(&info), 1);
  EXPECT_STREQ(info.fullName, "Third");
  sim->removeEndpoint(L"m3");
  // Removing the chosen default makes m1, the remaining active endpoint first in the list, the
  // default.
  ASSERT_EQ(GetDefaultAudioRecordingEndpoint(&info), 1);
  EXPECT_STREQ(info.fullName, "First");
}

TEST_F(EndpointQueryTest, FindingByNameIsExactAndAnEmptyNameMeansTheDefault) {
  builtIn();
  struct Case {
    const char* name;
    int capture;
    int waveId;
    int canCapture;
  };
  // Columns: name, the capture flag for VistaGetWaveIdByName, the expected wave id, and the
  // expected VistaCanCapturePCSounds result, which looks only among render endpoints.
  const Case cases[] = {
      {"", 1, 0, 1},         // the default microphone; the default speaker for PC sounds
      {nullptr, 1, 0, 1},
      {"Microphone (High Definition Audio Device)", 1, 0, 0},
      {"microphone (high definition audio device)", 1, -1, 0},  // case matters
      {"Microphone", 1, -1, 0},
      {"Speakers (High Definition Audio Device)", 0, -1, 1},  // found, but no wave-in
      {"Microphone (High Definition Audio Device)", 0, -1, 0},  // wrong direction
      {"\xff\xfe", 1, -1, 0},  // not UTF-8
  };
  for (const auto& c : cases) {
    // Streaming a null char pointer is undefined, so the null case gets a printable label.
    const std::string label = c.name ? c.name : "(null)";
    EXPECT_EQ(VistaGetWaveIdByName(c.name, c.capture), c.waveId) << label;
    EXPECT_EQ(VistaCanCapturePCSounds(c.name), c.canCapture) << label;
  }
}

}  // namespace
}  // namespace audrel::testing
