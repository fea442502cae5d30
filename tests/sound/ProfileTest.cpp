// The "sound" section of a machine profile: defaults filled in, inconsistent hardware refused with
// the key named.

#include <gtest/gtest.h>

#include "platform/audio/simulated/SoundHardware.h"
#include "platform/system/MachineProfile.h"

using nlohmann::json;
using platform::ProfileError;
using platform::SoundHardware;

namespace {

// Only the types are given. IDs, flags, MUX items and values all come from the defaults checked
// below.
TEST(SoundProfile, DefaultsNumberLinesAndControls) {
  const auto hardware = SoundHardware::FromJson(json::parse(R"({ "mixers": [ { "destinations": [
      { "type": "Speakers", "controls": [ { "type": "VOLUME" } ] },
      { "type": "WaveIn", "controls": [ { "type": "MUX" } ],
        "sources": [ { "type": "Microphone", "controls": [ { "type": "MUTE" } ] }, { "type": "Line" } ] } ] } ],
    "waveIn": [ { "mixer": 0 } ] })"),
                                                "test");
  const auto& waveIn = hardware.mixers[0].destinations[1];
  // A destination ID is 0xFFFF0000 plus the destination index. A source ID puts the source index
  // in the high word and the destination index in the low word, so source 1 of destination 1 is
  // 0x00010001.
  EXPECT_EQ(hardware.mixers[0].destinations[0].id, 0xFFFF0000u);
  EXPECT_EQ(waveIn.id, 0xFFFF0001u);
  EXPECT_EQ(waveIn.sources[1].id, 0x00010001u);
  // A source given without flags gets 0x80000001.
  EXPECT_EQ(waveIn.sources[0].flags, 0x80000001u);
  // Control IDs count from 1 across the whole mixer in document order: speakers volume 1, WaveIn
  // MUX 2, microphone mute 3.
  EXPECT_EQ(hardware.mixers[0].destinations[0].controls[0].id, 1u);
  EXPECT_EQ(waveIn.controls[0].id, 2u);
  EXPECT_EQ(waveIn.sources[0].controls[0].id, 3u);
  // A MUX without items lists every source of its destination by type, and its values select only
  // the first item.
  EXPECT_EQ(waveIn.controls[0].itemNames, (std::vector<std::string>{"Microphone", "Line"}));
  EXPECT_EQ(waveIn.controls[0].values, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(hardware.waveIn[0].mixer, 0u);
}

// Each case breaks exactly one rule, and the key is the path to the offending value.
TEST(SoundProfile, InconsistentHardwareIsRefusedNamingTheKey) {
  // The cases are: a mixer index with no mixers present, a MUX item naming a source that does not
  // exist, a MUX placed on a source, a lineId repeated (blamed on its second use), a controlId
  // repeated (also blamed on its second use), a value above max, an unknown destination type, a
  // missing wav file, an unknown failure name and an unknown key.
  const std::vector<std::pair<const char*, const char*>> cases{
      {R"({ "waveIn": [ { "mixer": 2 } ] })", "sound.waveIn[0].mixer"},
      {R"({ "mixers": [ { "destinations": [ { "type": "WaveIn", "controls": [ { "type": "MUX", "items": [3] } ],
            "sources": [ { "type": "Microphone" } ] } ] } ] })",
       "sound.mixers[0].destinations[0].controls[0].items[0]"},
      {R"({ "mixers": [ { "destinations": [ { "type": "WaveIn", "sources": [
            { "type": "Microphone", "controls": [ { "type": "MUX" } ] } ] } ] } ] })",
       "sound.mixers[0].destinations[0].sources[0].controls[0]"},
      {R"({ "mixers": [ { "destinations": [ { "type": "WaveIn", "lineId": 5 }, { "type": "Speakers", "lineId": 5 } ] } ] })",
       "sound.mixers[0].destinations[1].lineId"},
      {R"({ "mixers": [ { "destinations": [ { "type": "WaveIn", "controls": [
            { "type": "VOLUME", "controlId": 7 }, { "type": "MUTE", "controlId": 7 } ] } ] } ] })",
       "sound.mixers[0].destinations[0].controls[1].controlId"},
      {R"({ "mixers": [ { "destinations": [ { "type": "WaveIn", "controls": [ { "type": "VOLUME", "max": 10, "value": 11 } ] } ] } ] })",
       "sound.mixers[0].destinations[0].controls[0].value"},
      {R"({ "mixers": [ { "destinations": [ { "type": "Loudspeakers" } ] } ] })", "sound.mixers[0].destinations[0].type"},
      {R"({ "mixers": [ { "destinations": [ { "type": "WaveIn", "sources": [
            { "type": "Microphone", "signal": { "kind": "wav", "file": "/nonexistent.wav" } } ] } ] } ] })",
       "sound.mixers[0].destinations[0].sources[0].signal.file"},
      {R"({ "waveIn": [ { "fail": ["explode"] } ] })", "sound.waveIn[0].fail"},
      {R"({ "speakers": 2 })", "sound.speakers"},
  };
  for (const auto& [doc, key] : cases) {
    SCOPED_TRACE(key);
    try {
      // The document is wrapped as the "sound" section and parsed under the name machine.json,
      // which every error must carry as its prefix.
      platform::MachineProfile::fromJson(json{{"sound", json::parse(doc)}}, "machine.json");
      // This line is reached only when the parse throws nothing.
      ADD_FAILURE() << "accepted";
    } catch (const ProfileError& e) {
      const std::string text = e.what();
      // rfind starting at position 0 matches only at the very start, so this tests for a prefix.
      EXPECT_EQ(text.rfind("machine.json: ", 0), 0u) << text;
      // The key must appear inside single quotes, so a key that is only the start of a longer one
      // does not pass by accident.
      EXPECT_NE(text.find(std::string("'") + key + "'"), std::string::npos) << text;
    }
  }
}

}  // namespace
