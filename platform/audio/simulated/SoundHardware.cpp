/*
 * Parses the "sound" section of a machine profile into a SoundHardware value: mixers with
 * destination lines, their source lines and controls, wave-in devices, and the calls that are set
 * to fail. A Reader carries the profile's origin for error texts and checks every object against a
 * list of allowed keys, so a misspelled key throws a ProfileError naming its path. FromJson reads
 * the mixers before the wave-in devices because each device's mixer index is checked against the
 * mixer count. ReadMixer reads all lines first, then numbers the controls and rejects duplicate
 * line and control ids. FromMachine reads the loaded machine document and yields an empty
 * SoundHardware when it has no "sound" section.
 */
#include "platform/audio/simulated/SoundHardware.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <utility>

#include "platform/audio/AudioTypes.h"
#include "platform/system/MachineProfile.h"

namespace platform {
namespace {

using nlohmann::json;
using NameTable = std::initializer_list<std::pair<const char*, std::uint32_t>>;

// Profile names for the mixer API's type constants; Type() compares a name against each entry in
// turn, with exact, case-sensitive matching.
const NameTable kDestinationTypes{
    {"Undefined", MIXERLINE_COMPONENTTYPE_DST_UNDEFINED}, {"Digital", MIXERLINE_COMPONENTTYPE_DST_DIGITAL},
    {"Line", MIXERLINE_COMPONENTTYPE_DST_LINE},           {"Monitor", MIXERLINE_COMPONENTTYPE_DST_MONITOR},
    {"Speakers", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS},   {"Headphones", MIXERLINE_COMPONENTTYPE_DST_HEADPHONES},
    {"Telephone", MIXERLINE_COMPONENTTYPE_DST_TELEPHONE}, {"WaveIn", MIXERLINE_COMPONENTTYPE_DST_WAVEIN},
    {"VoiceIn", MIXERLINE_COMPONENTTYPE_DST_VOICEIN}};

const NameTable kSourceTypes{
    {"Undefined", MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED},     {"Digital", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
    {"Line", MIXERLINE_COMPONENTTYPE_SRC_LINE},               {"Microphone", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
    {"Synthesizer", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER}, {"CompactDisc", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
    {"Telephone", MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE},     {"PCSpeaker", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER},
    {"WaveOut", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},         {"Auxiliary", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
    {"Analog", MIXERLINE_COMPONENTTYPE_SRC_ANALOG}};

const NameTable kTargetTypes{{"Undefined", MIXERLINE_TARGETTYPE_UNDEFINED}, {"WaveOut", MIXERLINE_TARGETTYPE_WAVEOUT},
                             {"WaveIn", MIXERLINE_TARGETTYPE_WAVEIN},       {"MidiOut", MIXERLINE_TARGETTYPE_MIDIOUT},
                             {"MidiIn", MIXERLINE_TARGETTYPE_MIDIIN},       {"Aux", MIXERLINE_TARGETTYPE_AUX}};

const NameTable kControlTypes{
    {"CUSTOM", MIXERCONTROL_CONTROLTYPE_CUSTOM},
    {"BOOLEANMETER", MIXERCONTROL_CONTROLTYPE_BOOLEANMETER},
    {"SIGNEDMETER", MIXERCONTROL_CONTROLTYPE_SIGNEDMETER},
    {"PEAKMETER", MIXERCONTROL_CONTROLTYPE_PEAKMETER},
    {"UNSIGNEDMETER", MIXERCONTROL_CONTROLTYPE_UNSIGNEDMETER},
    {"BOOLEAN", MIXERCONTROL_CONTROLTYPE_BOOLEAN},
    {"ONOFF", MIXERCONTROL_CONTROLTYPE_ONOFF},
    {"MUTE", MIXERCONTROL_CONTROLTYPE_MUTE},
    {"MONO", MIXERCONTROL_CONTROLTYPE_MONO},
    {"LOUDNESS", MIXERCONTROL_CONTROLTYPE_LOUDNESS},
    {"STEREOENH", MIXERCONTROL_CONTROLTYPE_STEREOENH},
    {"BUTTON", MIXERCONTROL_CONTROLTYPE_BUTTON},
    {"DECIBELS", MIXERCONTROL_CONTROLTYPE_DECIBELS},
    {"SIGNED", MIXERCONTROL_CONTROLTYPE_SIGNED},
    {"UNSIGNED", MIXERCONTROL_CONTROLTYPE_UNSIGNED},
    {"PERCENT", MIXERCONTROL_CONTROLTYPE_PERCENT},
    {"SLIDER", MIXERCONTROL_CONTROLTYPE_SLIDER},
    {"PAN", MIXERCONTROL_CONTROLTYPE_PAN},
    {"QSOUNDPAN", MIXERCONTROL_CONTROLTYPE_QSOUNDPAN},
    {"FADER", MIXERCONTROL_CONTROLTYPE_FADER},
    {"VOLUME", MIXERCONTROL_CONTROLTYPE_VOLUME},
    {"BASS", MIXERCONTROL_CONTROLTYPE_BASS},
    {"TREBLE", MIXERCONTROL_CONTROLTYPE_TREBLE},
    {"EQUALIZER", MIXERCONTROL_CONTROLTYPE_EQUALIZER},
    {"MICROTIME", MIXERCONTROL_CONTROLTYPE_MICROTIME},
    {"MILLITIME", MIXERCONTROL_CONTROLTYPE_MILLITIME},
    {"SINGLESELECT", MIXERCONTROL_CONTROLTYPE_SINGLESELECT},
    {"MUX", MIXERCONTROL_CONTROLTYPE_MUX},
    {"MULTIPLESELECT", MIXERCONTROL_CONTROLTYPE_MULTIPLESELECT},
    {"MIXER", MIXERCONTROL_CONTROLTYPE_MIXER}};

// Reads one "sound" section, keeping the path of the value at hand for the error texts.
class Reader {
public:
  explicit Reader(std::string origin) : m_origin(std::move(origin)) {}

  // Error texts take the form "ORIGIN: WHY 'PATH'", for example "machine profile: unknown key
  // 'sound.mixers[0].nam'".
  [[noreturn]] void Fail(const std::string& path, const std::string& why) const {
    throw ProfileError(m_origin + ": " + why + " '" + path + "'");
  }

  // Any key of OBJ that is not in ALLOWED fails, with the path extended by that key.
  void RequireObject(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) const {
    if (!obj.is_object()) Fail(path, "expected an object at");
    for (const auto& [key, value] : obj.items()) {
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* name) { return key == name; }))
        Fail(path + "." + key, "unknown key");
    }
  }

  // Returns a pointer into OBJ, or null when KEY is absent; the pointer stays valid only while OBJ
  // is unchanged.
  const json* Find(const json& obj, const char* key) const {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }

  // An absent key yields FALLBACK; present values must be non-negative integers no larger than
  // HIGHEST. The default HIGHEST is the largest uint32, so the final cast never truncates.
  std::uint32_t UInt(const json& obj, const char* key, const std::string& path, std::uint32_t fallback,
                     std::uint64_t highest = 0xFFFFFFFFu) const {
    const json* value = Find(obj, key);
    if (value == nullptr) return fallback;
    // Signed integers are checked for a negative value first, since get<std::uint64_t> would
    // otherwise wrap -1 into a huge number.
    if (!value->is_number_integer() || (!value->is_number_unsigned() && value->get<std::int64_t>() < 0))
      Fail(path + "." + key, "expected a whole number at");
    const auto number = value->get<std::uint64_t>();
    if (number > highest) Fail(path + "." + key, "value out of range at");
    return static_cast<std::uint32_t>(number);
  }

  std::string Text(const json& obj, const char* key, const std::string& path, std::string fallback) const {
    const json* value = Find(obj, key);
    if (value == nullptr) return fallback;
    if (!value->is_string()) Fail(path + "." + key, "expected a text at");
    return value->get<std::string>();
  }

  // A type given by its name in TABLE or by its number; FALLBACK when absent (nullopt: required).
  std::uint32_t Type(const json& obj, const char* key, const std::string& path, const NameTable& table,
                     std::optional<std::uint32_t> fallback, std::string* name = nullptr) const {
    // When a required type is missing, the error names PATH.KEY.
    const json* value = Find(obj, key);
    if (value == nullptr) {
      if (!fallback) Fail(path + "." + key, "missing");
      return *fallback;
    }
    // A name must match a table entry; a number skips the table and is accepted as any value that
    // fits the range. NAME receives the matched entry so that callers can default the display name
    // to the type's name.
    if (value->is_string()) {
      for (const auto& [entry, number] : table) {
        if (value->get<std::string>() == entry) {
          if (name != nullptr) *name = entry;
          return number;
        }
      }
      Fail(path + "." + key, "unknown type name at");
    }
    // The key is known to be present here, so the fallback of 0 is never returned; a value that is
    // neither text nor a whole number fails inside UInt.
    return UInt(obj, key, path, 0);
  }

  // Reads the optional "fail" list; each entry must be one of ALLOWED, and repeated names collapse
  // into one entry of the set.
  std::set<std::string> FailSet(const json& obj, const std::string& path, std::initializer_list<const char*> allowed) const {
    std::set<std::string> result;
    const json* value = Find(obj, "fail");
    if (value == nullptr) return result;
    if (!value->is_array()) Fail(path + ".fail", "expected a list of call names at");
    for (const auto& entry : *value) {
      const bool known = entry.is_string() && std::any_of(allowed.begin(), allowed.end(), [&](const char* name) {
                           return entry.get<std::string>() == name;
                         });
      if (!known) Fail(path + ".fail", "unknown call name in");
      result.insert(entry.get<std::string>());
    }
    return result;
  }

  // LINE must already hold its source lines, because a selection control takes its items and their
  // default names from them.
  SoundHardware::Control ReadControl(const json& obj, const std::string& path, const SoundHardware::Line& line,
                                     bool onDestination) const {
    RequireObject(obj, path,
                  {"type", "name", "shortName", "controlId", "flags", "min", "max", "steps", "value", "items", "fail"});
    SoundHardware::Control control;
    std::string typeName = "Control";
    control.type = Type(obj, "type", path, kControlTypes, std::nullopt, &typeName);
    control.name = Text(obj, "name", path, typeName);
    // The short name defaults to the first 15 characters of the name; for example, "Master Volume
    // Control" becomes "Master Volume C".
    control.shortName = Text(obj, "shortName", path, control.name.substr(0, 15));
    control.fail = FailSet(obj, path, {"query", "get", "set", "listText"});

    const std::uint32_t typeClass = control.type & MIXERCONTROL_CT_CLASS_MASK;
    // Switch controls and boolean meters default to a range of 0 to 1 with 0 steps; other non-list
    // controls default to 0 to 65535.
    const bool isSwitch = typeClass == MIXERCONTROL_CT_CLASS_SWITCH || control.type == MIXERCONTROL_CONTROLTYPE_BOOLEANMETER;
    if (control.IsList()) {
      // Selection items index the sources of the line, so only a destination line can carry a
      // selection control.
      if (!onDestination) Fail(path, "a selection control belongs on a destination line, not at");
      if (const json* items = Find(obj, "items")) {
        if (!items->is_array()) Fail(path + ".items", "expected a list of source lines at");
        for (std::size_t i = 0; i < items->size(); ++i) {
          const std::string itemPath = path + ".items[" + std::to_string(i) + "]";
          const json& item = (*items)[i];
          std::uint32_t source = 0;
          std::optional<std::string> name;
          // Each item is either a bare source index or an object with a required "source" and an
          // optional "name"; a bare index takes its name from the source line.
          if (item.is_object()) {
            RequireObject(item, itemPath, {"source", "name"});
            if (Find(item, "source") == nullptr) Fail(itemPath + ".source", "missing");
            source = UInt(item, "source", itemPath, 0);
            if (Find(item, "name") != nullptr) name = Text(item, "name", itemPath, "");
          } else if (item.is_number_integer() && item.get<std::int64_t>() >= 0) {
            source = item.get<std::uint32_t>();
          } else {
            Fail(itemPath, "expected a source index at");
          }
          // Rejects an index past the end of the line's sources; for example, index 2 on a line
          // with two sources fails.
          if (source >= line.sources.size()) Fail(itemPath, "selection item names a missing source line at");
          control.itemSources.push_back(source);
          control.itemNames.push_back(name ? *name : line.sources[source].name);
        }
      } else {
        // Without "items", there is one item per source line, in order.
        for (std::uint32_t s = 0; s < line.sources.size(); ++s) {
          control.itemSources.push_back(s);
          control.itemNames.push_back(line.sources[s].name);
        }
      }
      control.flags = UInt(obj, "flags", path, MIXERCONTROL_CONTROLF_MULTIPLE | MIXERCONTROL_CONTROLF_UNIFORM);
      control.minimum = UInt(obj, "min", path, 0);
      // The maximum defaults to the last item's index; three items give 2, and no items give 0.
      control.maximum = UInt(obj, "max", path, control.Items() == 0 ? 0 : control.Items() - 1);
      control.steps = UInt(obj, "steps", path, 0);
      // Each item gets one value. A given "value" array must match the item count and hold only 0
      // or 1; without it, only the first item is selected.
      control.values.assign(control.Items(), 0);
      if (const json* value = Find(obj, "value")) {
        if (!value->is_array() || value->size() != control.Items())
          Fail(path + ".value", "expected one value per item at");
        for (std::size_t i = 0; i < value->size(); ++i) {
          if (!(*value)[i].is_number_integer() || (*value)[i].get<std::int64_t>() < 0 || (*value)[i].get<std::int64_t>() > 1)
            Fail(path + ".value", "expected 0 or 1 for each item at");
          control.values[i] = (*value)[i].get<std::uint32_t>();
        }
      } else if (!control.values.empty()) {
        control.values[0] = 1;
      }
    } else {
      if (Find(obj, "items") != nullptr) Fail(path + ".items", "only selection controls have items");
      control.flags = UInt(obj, "flags", path, MIXERCONTROL_CONTROLF_UNIFORM);
      control.minimum = UInt(obj, "min", path, 0);
      control.maximum = UInt(obj, "max", path, isSwitch ? 1 : 65535);
      // This ordering check applies only to non-list controls; a list control's min and max are
      // not compared.
      if (control.minimum > control.maximum) Fail(path + ".max", "maximum below minimum at");
      // Steps default to the width of the range; for example, 0 to 65535 gives 65535 steps.
      control.steps = UInt(obj, "steps", path, isSwitch ? 0 : control.maximum - control.minimum);
      const std::uint32_t value = UInt(obj, "value", path, control.minimum);
      // The current value defaults to the minimum and must lie within [min, max].
      if (value < control.minimum || value > control.maximum) Fail(path + ".value", "value out of range at");
      control.values.assign(1, value);
    }
    return control;
  }

  SoundHardware::Line ReadLine(const json& obj, const std::string& path, bool destination, std::uint32_t index,
                               std::uint32_t destinationIndex) const {
    // Destination and source lines share this reader; only a destination may list "sources", and
    // only a source may carry a "signal".
    if (destination) {
      RequireObject(obj, path,
                    {"name", "shortName", "type", "target", "lineId", "flags", "user", "channels", "controls", "sources",
                     "fail"});
    } else {
      RequireObject(obj, path,
                    {"name", "shortName", "type", "target", "lineId", "flags", "user", "channels", "controls", "signal",
                     "fail"});
    }
    SoundHardware::Line line;
    std::string typeName = "Line";
    line.componentType = Type(obj, "type", path, destination ? kDestinationTypes : kSourceTypes, std::nullopt, &typeName);
    line.name = Text(obj, "name", path, typeName);
    line.shortName = Text(obj, "shortName", path, line.name.substr(0, 15));
    std::uint32_t defaultTarget = MIXERLINE_TARGETTYPE_UNDEFINED;
    // The default target follows the component type: a wave-in destination gets the wave-in
    // target, and a speakers destination or wave-out source gets the wave-out target. Every other
    // line gets the undefined target.
    if (line.componentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN && destination) defaultTarget = MIXERLINE_TARGETTYPE_WAVEIN;
    if ((line.componentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS && destination) ||
        (line.componentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT && !destination))
      defaultTarget = MIXERLINE_TARGETTYPE_WAVEOUT;
    line.targetType = Type(obj, "target", path, kTargetTypes, defaultTarget);
    // Default line ids: destination d gets 0xFFFF0000 | d, and source s of destination d gets (s
    // << 16) | d. For example, destination 1 gets 0xFFFF0001, and its source 2 gets 0x00020001.
    line.id = UInt(obj, "lineId", path, destination ? 0xFFFF0000u | destinationIndex : (index << 16) | destinationIndex);
    line.flags = UInt(obj, "flags", path,
                      destination ? MIXERLINE_LINEF_ACTIVE : MIXERLINE_LINEF_SOURCE | MIXERLINE_LINEF_ACTIVE);
    line.user = UInt(obj, "user", path, 0);
    // Channels default to 2 on destinations and 1 on sources, may be at most 8, and may not be 0.
    line.channels = UInt(obj, "channels", path, destination ? 2 : 1, 8);
    if (line.channels == 0) Fail(path + ".channels", "a line needs at least one channel at");
    line.failInfo = !FailSet(obj, path, {"info"}).empty();
    if (!destination) {
      // A source line without "signal" keeps the default MicSignal, which is silence.
      if (const json* signal = Find(obj, "signal")) line.signal = MicSignal::FromJson(*signal, path + ".signal", m_origin);
    }
    if (destination) {
      if (const json* sources = Find(obj, "sources")) {
        if (!sources->is_array()) Fail(path + ".sources", "expected a list of lines at");
        for (std::uint32_t s = 0; s < sources->size(); ++s)
          line.sources.push_back(
              ReadLine((*sources)[s], path + ".sources[" + std::to_string(s) + "]", false, s, destinationIndex));
      }
    }
    // Controls are read after the sources so that a selection control on this line can refer to
    // them.
    if (const json* controls = Find(obj, "controls")) {
      if (!controls->is_array()) Fail(path + ".controls", "expected a list of controls at");
      for (std::size_t c = 0; c < controls->size(); ++c)
        line.controls.push_back(
            ReadControl((*controls)[c], path + ".controls[" + std::to_string(c) + "]", line, destination));
    }
    return line;
  }

  SoundHardware::Mixer ReadMixer(const json& obj, const std::string& path) const {
    RequireObject(obj, path, {"name", "manufacturerId", "productId", "driverVersion", "support", "fail", "destinations"});
    SoundHardware::Mixer mixer;
    mixer.name = Text(obj, "name", path, "Mixer");
    // Each id and version is limited to 16 bits; the casts cannot truncate because UInt has
    // already enforced that limit.
    mixer.manufacturerId = static_cast<std::uint16_t>(UInt(obj, "manufacturerId", path, 1, 0xFFFF));
    mixer.productId = static_cast<std::uint16_t>(UInt(obj, "productId", path, 104, 0xFFFF));
    mixer.driverVersion = UInt(obj, "driverVersion", path, 0x0501, 0xFFFF);
    mixer.support = UInt(obj, "support", path, 0);
    const auto fail = FailSet(obj, path, {"caps", "open"});
    mixer.failCaps = fail.contains("caps");
    mixer.failOpen = fail.contains("open");
    if (const json* destinations = Find(obj, "destinations")) {
      if (!destinations->is_array()) Fail(path + ".destinations", "expected a list of lines at");
      for (std::uint32_t d = 0; d < destinations->size(); ++d)
        mixer.destinations.push_back(
            ReadLine((*destinations)[d], path + ".destinations[" + std::to_string(d) + "]", true, d, d));
    }

    // Control ids not given are numbered from 1 in the order of the lines; ids are unique per mixer,
    // and so are line ids.
    std::uint32_t next = 1;
    std::map<std::uint32_t, std::string> controlIds;
    std::map<std::uint32_t, std::string> lineIds;
    // Control ids are read here from the raw document rather than in ReadControl, because the
    // counted default depends on every control that comes before. next++ advances even when
    // "controlId" is given. For example, if the first control gives id 5, the second gets 2. A
    // given id that equals a counted one is reported as a duplicate.
    const auto numberControls = [&](SoundHardware::Line& line, const json& lineDoc, const std::string& linePath) {
      // Line ids must be unique across the whole mixer, including both destinations and sources.
      if (!lineIds.emplace(line.id, linePath).second) Fail(linePath + ".lineId", "duplicate line id at");
      for (std::size_t c = 0; c < line.controls.size(); ++c) {
        const std::string controlPath = linePath + ".controls[" + std::to_string(c) + "]";
        line.controls[c].id = UInt(lineDoc["controls"][c], "controlId", controlPath, next++);
        if (!controlIds.emplace(line.controls[c].id, controlPath).second)
          Fail(controlPath + ".controlId", "duplicate control id at");
      }
    };
    // Numbering visits each destination and then its sources, so controls without an id follow
    // that order; for example, two controls on destination 0 get 1 and 2, and a control on its
    // first source gets 3.
    for (std::uint32_t d = 0; d < mixer.destinations.size(); ++d) {
      const std::string destinationPath = path + ".destinations[" + std::to_string(d) + "]";
      // Find cannot return null here: mixer.destinations is non-empty only when the "destinations"
      // key was read.
      const json& destinationDoc = (*Find(obj, "destinations"))[d];
      numberControls(mixer.destinations[d], destinationDoc, destinationPath);
      for (std::uint32_t s = 0; s < mixer.destinations[d].sources.size(); ++s)
        numberControls(mixer.destinations[d].sources[s], destinationDoc["sources"][s],
                       destinationPath + ".sources[" + std::to_string(s) + "]");
    }
    return mixer;
  }

  // MIXERS is the number of mixers already read. A "mixer" that is absent or null leaves the
  // device without a mixer; otherwise it must index an existing mixer.
  SoundHardware::WaveInDevice ReadWaveIn(const json& obj, const std::string& path, std::size_t mixers) const {
    RequireObject(obj, path,
                  {"name", "mixer", "formats", "channels", "manufacturerId", "productId", "driverVersion", "fail"});
    SoundHardware::WaveInDevice device;
    device.name = Text(obj, "name", path, "Wave In");
    device.formats = UInt(obj, "formats", path, 0xFFFFF);
    device.channels = static_cast<std::uint16_t>(UInt(obj, "channels", path, 2, 8));
    device.manufacturerId = static_cast<std::uint16_t>(UInt(obj, "manufacturerId", path, 1, 0xFFFF));
    device.productId = static_cast<std::uint16_t>(UInt(obj, "productId", path, 101, 0xFFFF));
    device.driverVersion = UInt(obj, "driverVersion", path, 0x0501, 0xFFFF);
    if (const json* mixer = Find(obj, "mixer"); mixer != nullptr && !mixer->is_null()) {
      device.mixer = UInt(obj, "mixer", path, 0);
      if (*device.mixer >= mixers) Fail(path + ".mixer", "wave-in device names a missing mixer at");
    }
    const auto fail = FailSet(obj, path, {"caps", "open", "prepare", "addBuffer"});
    device.failCaps = fail.contains("caps");
    device.failOpen = fail.contains("open");
    device.failPrepare = fail.contains("prepare");
    device.failAddBuffer = fail.contains("addBuffer");
    return device;
  }

private:
  std::string m_origin;
};

}  // namespace

// A control is a selection list when its type's class bits equal the list class; ReadControl
// relies on this to choose between item reading and range reading.
bool SoundHardware::Control::IsList() const { return (type & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_LIST; }

SoundHardware SoundHardware::FromJson(const json& section, const std::string& origin) {
  const Reader reader(origin);
  // The section's own path is "sound", which prefixes every error path below it.
  reader.RequireObject(section, "sound", {"auxDevices", "preferredOutput", "fail", "mixers", "waveIn"});
  SoundHardware hardware;
  hardware.auxDevices = reader.UInt(section, "auxDevices", "sound", 0);
  hardware.preferredOutput = reader.UInt(section, "preferredOutput", "sound", 0);
  const auto fail = reader.FailSet(section, "sound", {"waveInGetNumDevs", "waveMapper"});
  hardware.failWaveInCount = fail.contains("waveInGetNumDevs");
  hardware.failWaveMapper = fail.contains("waveMapper");
  if (const json* mixers = reader.Find(section, "mixers")) {
    if (!mixers->is_array()) reader.Fail("sound.mixers", "expected a list of mixers at");
    // Mixers are read before the "waveIn" list, whose devices are checked against
    // hardware.mixers.size().
    for (std::size_t m = 0; m < mixers->size(); ++m)
      hardware.mixers.push_back(reader.ReadMixer((*mixers)[m], "sound.mixers[" + std::to_string(m) + "]"));
  }
  if (const json* devices = reader.Find(section, "waveIn")) {
    if (!devices->is_array()) reader.Fail("sound.waveIn", "expected a list of wave-in devices at");
    for (std::size_t d = 0; d < devices->size(); ++d)
      hardware.waveIn.push_back(
          reader.ReadWaveIn((*devices)[d], "sound.waveIn[" + std::to_string(d) + "]", hardware.mixers.size()));
  }
  return hardware;
}

SoundHardware SoundHardware::FromMachine() {
  // A machine document with no "sound" key gives default hardware with no mixers, no wave-in
  // devices and no calls set to fail.
  const json& doc = Machine().document();
  const auto it = doc.find("sound");
  return it == doc.end() ? SoundHardware{} : FromJson(*it, "machine profile");
}

}  // namespace platform
