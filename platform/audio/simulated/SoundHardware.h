#pragma once
// The simulated sound hardware of a machine profile (its "sound" section): mixer devices with their
// destination and source lines and controls, the wave-in devices tied to them, what each line hears,
// and switches that make chosen multimedia calls fail. FromJson validates a section and fills in
// the defaults (line ids, control ids, flags, ranges); a section that is inconsistent (a wave-in
// device that names a missing mixer, a selection item without its line, duplicate ids, a value out
// of range) is refused with a ProfileError that names the key. The keys are described in
// platform/audio/README.md.
//
// Threading: immutable once made.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio/simulated/MicSignal.h"

namespace platform {

class SoundHardware {
public:
  struct Control {
    std::uint32_t id{0};
    std::uint32_t type{0};
    std::uint32_t flags{0};
    std::string name;
    std::string shortName;
    std::uint32_t minimum{0};
    std::uint32_t maximum{0};
    std::uint32_t steps{0};
    // Selection controls: the destination's source index of each item, and the item names.
    std::vector<std::uint32_t> itemSources;
    std::vector<std::string> itemNames;
    // The initial value of each item (one value for a control without items).
    std::vector<std::uint32_t> values;
    // Calls on this control that fail: "query", "get", "set", "listText".
    std::set<std::string> fail;

    bool IsList() const;
    std::uint32_t Items() const { return static_cast<std::uint32_t>(itemSources.size()); }
  };

  struct Line {
    std::uint32_t id{0};
    std::uint32_t componentType{0};
    std::uint32_t targetType{0};
    std::uint32_t flags{0};
    std::uint32_t user{0};
    std::uint32_t channels{1};
    std::string name;
    std::string shortName;
    std::vector<Control> controls;
    MicSignal signal;
    bool failInfo{false};       // reading this line fails
    std::vector<Line> sources;  // destinations only
  };

  struct Mixer {
    std::string name;
    std::uint16_t manufacturerId{0};
    std::uint16_t productId{0};
    std::uint32_t driverVersion{0};
    std::uint32_t support{0};
    bool failCaps{false};
    bool failOpen{false};
    std::vector<Line> destinations;
  };

  struct WaveInDevice {
    std::string name;
    std::uint16_t manufacturerId{0};
    std::uint16_t productId{0};
    std::uint32_t driverVersion{0};
    std::uint32_t formats{0};
    std::uint16_t channels{2};
    std::optional<std::uint32_t> mixer;
    bool failCaps{false};
    bool failOpen{false};
    bool failPrepare{false};
    bool failAddBuffer{false};
  };

  // Validates SECTION (the "sound" section); ORIGIN names the profile in errors.
  static SoundHardware FromJson(const nlohmann::json& section, const std::string& origin);
  // The sound hardware of the machine profile in force.
  static SoundHardware FromMachine();

  std::uint32_t auxDevices{0};
  std::uint32_t preferredOutput{0};
  bool failWaveInCount{false};
  bool failWaveMapper{false};
  std::vector<Mixer> mixers;
  std::vector<WaveInDevice> waveIn;
};

}  // namespace platform
