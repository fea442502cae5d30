// The mixer diagnostics dump of a small known mixer, line for line.

#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "sound/CMixerDump.h"

using nlohmann::json;

namespace {

// The simulated card has one WaveIn destination holding a microphone with two controls and a MIDI
// source with no controls and an unknown type, plus a second destination whose info query is set
// to fail.
TEST(MixerDump, DescribesEveryLineAndControl) {
  soundtest::Hardware hardware(json::parse(R"({ "mixers": [ {
      "name": "Card Mixer", "manufacturerId": 1, "productId": 104, "driverVersion": 1282, "support": 10,
      "destinations": [
        { "name": "Recording", "type": "WaveIn",
          "sources": [
            { "name": "Microphone", "shortName": "Mic", "type": "Microphone", "user": 171,
              "controls": [ { "type": "VOLUME", "name": "Mic Volume", "shortName": "MicVol", "max": 65535, "steps": 31 },
                            { "type": "MUTE", "name": "Mic Mute", "shortName": "Mute", "flags": 2147483651 } ] },
            { "name": "MIDI", "shortName": "Midi", "type": 4660, "target": "MidiIn", "flags": 32770 } ] },
        { "name": "Broken", "type": "Speakers", "fail": ["info"] } ] } ] })"));
  // The capture is opened before the dump so that every line the dump writes is recorded.
  testsupport::LogCapture log;
  CMixerDump dump;
  dump.DumpMixers();
  // Once DumpMixers returns, OpenMixer still gives a live handle, and only the CloseMixer below
  // brings the simulated count of open mixers back to zero.
  EXPECT_NE(dump.OpenMixer(), platform::kNoMixer);  // left open for the application to close
  dump.CloseMixer();
  EXPECT_EQ(hardware.Audio().OpenMixers(), 0u);

  // Numbers print in hex: support 10 as a, user 171 as ab, maximum 65535 as ffff and 31 steps as
  // 1f. Driver version 1282 is 0x0502 and prints as 5.2. Mute flags 2147483651 are 0x80000003 and
  // list three named bits. "Destination lines: 2" counts Broken, but Broken adds no block because
  // its info query fails. Control IDs 1 and 2 follow the controls' order, and the MIDI line ID
  // 10000 is source index 1 in the high word.
  const std::vector<std::string> expected{
      "mixerDev: Card Mixer",
      "showMixerCaps: \tDevice Id: 0",
      "showMixerCaps: \tManufacturer Id: 1",
      "showMixerCaps: \tProduct Id: 104",
      "showMixerCaps: \tDriver Version: 5.2",
      "showMixerCaps: \tSupport Flags: a",
      "showMixerCaps: \tDestination lines: 2",
      "openMixer: Card Mixer",
      "redrawAudioLines: Wave Input",
      "redrawAudioLines: \tMicrophone",
      "redrawLineInfo: \t\tLine ID: 0",
      "redrawLineInfo: \t\tFlags: 80000001",
      "redrawLineInfo: \t\t- active",
      "redrawLineInfo: \t\tUser: ab",
      "redrawLineInfo: \t\tChannels: 1",
      "redrawLineInfo: \t\tShort Name: 'Mic'",
      "redrawLineInfo: \t\tTarget Type: undefined",
      "redrawParameters: \t\t\tMic Volume",
      "parameterInfo: \t\t\t\tLine ID: 0",
      "parameterInfo: \t\t\t\tControl ID: 1",
      "parameterInfo: \t\t\t\tControl Type: MIXERCONTROL_CONTROLTYPE_VOLUME",
      "parameterInfo: \t\t\t\tControl Flags: 1",
      "parameterInfo: \t\t\t\t- uniform",
      "parameterInfo: \t\t\t\tMultiple Items: 0",
      "parameterInfo: \t\t\t\tShort Name: 'MicVol'",
      "parameterInfo: \t\t\t\tdwMinimum: 0",
      "parameterInfo: \t\t\t\tdwMaximum: ffff",
      "parameterInfo: \t\t\t\tcSteps: 1f",
      "redrawParameters: \t\t\tMic Mute",
      "parameterInfo: \t\t\t\tLine ID: 0",
      "parameterInfo: \t\t\t\tControl ID: 2",
      "parameterInfo: \t\t\t\tControl Type: MIXERCONTROL_CONTROLTYPE_MUTE",
      "parameterInfo: \t\t\t\tControl Flags: 80000003",
      "parameterInfo: \t\t\t\t- disabled",
      "parameterInfo: \t\t\t\t- multiple",
      "parameterInfo: \t\t\t\t- uniform",
      "parameterInfo: \t\t\t\tMultiple Items: 0",
      "parameterInfo: \t\t\t\tShort Name: 'Mute'",
      "parameterInfo: \t\t\t\tdwMinimum: 0",
      "parameterInfo: \t\t\t\tdwMaximum: 1",
      "parameterInfo: \t\t\t\tcSteps: 0",
      // A source without controls: the line block only; an unknown type; a MIDI-in target.
      "redrawAudioLines: \tUNKNOWN TYPE!!!",
      "redrawLineInfo: \t\tLine ID: 10000",
      "redrawLineInfo: \t\tFlags: 8002",
      "redrawLineInfo: \t\t- disconnected",
      "redrawLineInfo: \t\t- *INVALID FLAGS*",
      "redrawLineInfo: \t\tUser: 0",
      "redrawLineInfo: \t\tChannels: 1",
      "redrawLineInfo: \t\tShort Name: 'Midi'",
      "redrawLineInfo: \t\tTarget Type: MIDIIN",
  };
  // The whole log is compared in order, so any extra, missing or reordered line fails the test.
  EXPECT_EQ(log.Lines(), expected);
}

// Mixer Two fails its capabilities query and is never opened. One and Three are each dumped.
TEST(MixerDump, EveryMixerInTurnAndTheLastStaysOpen) {
  soundtest::Hardware hardware(json::parse(R"({ "mixers": [ { "name": "One" }, { "name": "Two", "fail": ["caps"] },
                                                            { "name": "Three" } ] })"));
  testsupport::LogCapture log;
  CMixerDump dump;
  dump.DumpMixers();
  EXPECT_EQ(log.StartingWith("openMixer: "), (std::vector<std::string>{"openMixer: One", "openMixer: Three"}));
  // The failure line gives error 6 and the device index 1, which is the position of Two in the
  // list.
  EXPECT_TRUE(log.Contains("mixerDev: mixerGetDevCaps failed[6] for mixer 1"));
  // A single open mixer at the end means One was closed before Three was opened, and Three is
  // still open.
  EXPECT_EQ(hardware.Audio().OpenMixers(), 1u);
  std::uint32_t id = 0;
  // MixerGetId maps the handle back to device index 2, which confirms that the open mixer is
  // Three.
  hardware.Audio().MixerGetId(dump.OpenMixer(), id);
  EXPECT_EQ(id, 2u);
  dump.CloseMixer();
}

}  // namespace
