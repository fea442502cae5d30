/*
 * Turns a JSON document into a SimulatedEndpointsConfig and refuses anything it does not
 * recognise. fromFile and builtIn both produce a parsed document and hand it to fromJson, which
 * walks the top-level keys and leaves the nested parts (mix format, signal, failures, state) to
 * the helpers in the unnamed namespace. Every check goes through one Reader, which throws
 * EndpointsError with the origin and a dotted key path, so the first bad value ends the whole read
 * and no partial config is returned. Absent keys keep the field initialisers of the config
 * structs, except where a helper picks its own defaults.
 */
#include "platform/endpoints/SimulatedEndpointsConfig.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <set>

#include "platform/endpoints/WideText.h"

namespace platform::endpoints {

namespace {

using nlohmann::json;

// Carries the origin (a file path or a label) into every error message and holds the type and
// range checks; each check either returns the converted value or throws, e.g. an id missing from
// the first endpoint of settings.json throws "settings.json: endpoints[0].id: missing".
class Reader {
public:
  explicit Reader(std::string origin) : m_origin(std::move(origin)) {}

  [[noreturn]] void fail(const std::string& key, const std::string& what) const {
    throw EndpointsError(m_origin + ": " + key + ": " + what);
  }

  // Refuses a non-object and any key not in KNOWN, so a misspelt key fails instead of being
  // ignored; whether required keys are present is checked by the callers.
  void onlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> known) const {
    if (!object.is_object()) fail(where, "must be an object");
    for (const auto& item : object.items()) {
      if (std::none_of(known.begin(), known.end(), [&](const char* k) { return item.key() == k; })) {
        fail(where + "." + item.key(), "unknown key");
      }
    }
  }

  std::string text(const json& value, const std::string& key) const {
    if (!value.is_string()) fail(key, "must be a string");
    return value.get<std::string>();
  }

  // The range test is written negated so that a NaN, which compares false both ways, is also
  // reported as out of range; both bounds are inclusive.
  double number(const json& value, const std::string& key, double low, double high) const {
    if (!value.is_number()) fail(key, "must be a number");
    const double n = value.get<double>();
    if (!(n >= low && n <= high)) fail(key, "out of range");
    return n;
  }

  // Only integer JSON numbers pass, so 10.0 or 10.5 is refused even where a double would convert;
  // both bounds are inclusive.
  std::int64_t integer(const json& value, const std::string& key, std::int64_t low, std::int64_t high) const {
    if (!value.is_number_integer()) fail(key, "must be an integer");
    const auto n = value.get<std::int64_t>();
    if (n < low || n > high) fail(key, "out of range");
    return n;
  }

  bool boolean(const json& value, const std::string& key) const {
    if (!value.is_boolean()) fail(key, "must be true or false");
    return value.get<bool>();
  }

private:
  std::string m_origin;
};

// Builds a MixFormat from optional keys, defaulting to 48000 Hz, 2 channels and 32-bit float (16
// bits for pcm); with those defaults blockAlign = 2 * 32 / 8 = 8 and avgBytesPerSec = 8 * 48000 =
// 384000.
MixFormat readMixFormat(const Reader& r, const json& doc, const std::string& where) {
  r.onlyKeys(doc, where, {"type", "rate", "channels", "bits", "extensible"});
  MixFormat format;
  // An absent type means float; the type chooses both the sample type and the plain format tag
  // used when extensible is false.
  const std::string type = doc.contains("type") ? r.text(doc["type"], where + ".type") : "float";
  SampleType sampleType = SampleType::IeeeFloat;
  std::uint16_t tag = kFormatTagIeeeFloat;
  if (type == "pcm") {
    sampleType = SampleType::Pcm, tag = kFormatTagPcm;
  } else if (type == "adpcm") {
    sampleType = SampleType::Other, tag = 2;
  } else if (type != "float") {
    r.fail(where + ".type", "must be \"pcm\", \"float\" or \"adpcm\"");
  }
  format.sampleRate = static_cast<std::uint32_t>(doc.contains("rate") ? r.integer(doc["rate"], where + ".rate", 1, 1'000'000) : 48000);
  format.channels = static_cast<std::uint16_t>(doc.contains("channels") ? r.integer(doc["channels"], where + ".channels", 1, 32) : 2);
  // adpcm, like float, takes 32 bits unless bits is given.
  format.bitsPerSample = static_cast<std::uint16_t>(
      doc.contains("bits") ? r.integer(doc["bits"], where + ".bits", 4, 64) : (sampleType == SampleType::Pcm ? 16 : 32));
  const bool extensible = doc.contains("extensible") ? r.boolean(doc["extensible"], where + ".extensible") : false;
  // Valid bits always equal the container width; the config has no key to set them apart.
  format.validBitsPerSample = format.bitsPerSample;
  format.blockAlign = static_cast<std::uint16_t>(format.channels * format.bitsPerSample / 8);
  // Sub-byte samples can round the product to zero: 1 channel of 4 bits gives 1 * 4 / 8 = 0, so
  // blockAlign falls back to the channel count, 1.
  if (format.blockAlign == 0) format.blockAlign = format.channels;
  format.avgBytesPerSec = format.blockAlign * format.sampleRate;
  format.channelMask = format.channels == 1 ? 4 : (format.channels == 2 ? 3 : 0);
  format.subFormat = sampleType;
  // With extensible set, the tag becomes kFormatTagExtensible and the sample type survives only in
  // subFormat.
  format.formatTag = extensible ? kFormatTagExtensible : tag;
  return format;
}

// ORs each named flag into one mask; a repeated name changes nothing and an empty list gives 0.
std::uint32_t readFlags(const Reader& r, const json& list, const std::string& where) {
  if (!list.is_array()) r.fail(where, "must be a list");
  std::uint32_t flags = 0;
  for (const auto& item : list) {
    const std::string flag = r.text(item, where);
    if (flag == "discontinuity") {
      flags |= packet_flag::kDataDiscontinuity;
    } else if (flag == "silent") {
      flags |= packet_flag::kSilent;
    } else if (flag == "timestamp_error") {
      flags |= packet_flag::kTimestampError;
    } else {
      r.fail(where, "unknown flag \"" + flag + "\"");
    }
  }
  return flags;
}

// Reads a render script; loop and packet_ms keep the RenderScript's own values when absent, and
// without segments the script gets none added.
RenderScript readSignal(const Reader& r, const json& doc, const std::string& where) {
  r.onlyKeys(doc, where, {"loop", "packet_ms", "segments"});
  RenderScript script;
  if (doc.contains("loop")) script.loop = r.boolean(doc["loop"], where + ".loop");
  // packet_ms is converted from milliseconds to clock units here, as are a tone's ms and skew_ms
  // below.
  if (doc.contains("packet_ms")) script.packetDuration = r.integer(doc["packet_ms"], where + ".packet_ms", 1, 1000) * kUnitsPerMillisecond;
  if (!doc.contains("segments")) return script;
  if (!doc["segments"].is_array()) r.fail(where + ".segments", "must be a list");
  std::size_t index = 0;
  for (const auto& item : doc["segments"]) {
    const std::string at = where + ".segments[" + std::to_string(index++) + "]";
    r.onlyKeys(item, at, {"tone", "pause", "ms", "amplitude", "flags", "skew_ms"});
    // A pause must stand alone, so {"pause": 500, "ms": 10} is refused; its length is passed to
    // pause() in milliseconds, unlike the tone durations below, which are multiplied by
    // kUnitsPerMillisecond here.
    if (item.contains("pause")) {
      if (item.size() != 1) r.fail(at, "a pause takes no other key");
      script.pause(r.integer(item["pause"], at + ".pause", 0, 86'400'000));
      continue;
    }
    // Every non-pause segment needs tone and ms; a tone of 0 Hz and a length of 0 ms are both
    // accepted.
    if (!item.contains("tone")) r.fail(at, "needs \"tone\" or \"pause\"");
    RenderScript::Segment segment;
    segment.frequency = r.number(item["tone"], at + ".tone", 0.0, 1e6);
    if (!item.contains("ms")) r.fail(at + ".ms", "missing");
    segment.duration = r.integer(item["ms"], at + ".ms", 0, 86'400'000) * kUnitsPerMillisecond;
    if (item.contains("amplitude")) segment.amplitude = r.number(item["amplitude"], at + ".amplitude", 0.0, 1.0);
    if (item.contains("flags")) segment.flags = readFlags(r, item["flags"], at + ".flags");
    // Skew may be negative, down to minus one day, and is converted to clock units like the
    // duration.
    if (item.contains("skew_ms")) segment.positionSkew = r.integer(item["skew_ms"], at + ".skew_ms", -86'400'000, 86'400'000) * kUnitsPerMillisecond;
    script.add(segment);
  }
  return script;
}

// Each named step sets its own failure flag; a step named twice just sets it again, and an unknown
// name is refused.
SimulatedFailures readFailures(const Reader& r, const json& list, const std::string& where) {
  if (!list.is_array()) r.fail(where, "must be a list");
  SimulatedFailures failures;
  for (const auto& item : list) {
    const std::string step = r.text(item, where);
    if (step == "activate") failures.activate = true;
    else if (step == "mix_format") failures.mixFormat = true;
    else if (step == "initialize") failures.initialize = true;
    else if (step == "start") failures.start = true;
    else if (step == "meter") failures.meter = true;
    else if (step == "meter_reading") failures.meterReading = true;
    else if (step == "properties") failures.properties = true;
    else r.fail(where, "unknown step \"" + step + "\"");
  }
  return failures;
}

// Maps the four state names; the trailing fail() is noreturn, so the function never falls off its
// end without a value.
DeviceState readState(const Reader& r, const json& value, const std::string& where) {
  const std::string state = r.text(value, where);
  if (state == "active") return DeviceState::Active;
  if (state == "disabled") return DeviceState::Disabled;
  if (state == "not_present") return DeviceState::NotPresent;
  if (state == "unplugged") return DeviceState::Unplugged;
  r.fail(where, "must be \"active\", \"disabled\", \"not_present\" or \"unplugged\"");
}

}  // namespace

// Reads the document in a fixed order: clock, endpoints, then wave-in devices. The id set spans
// both directions, so a capture and a render endpoint may not share an id.
SimulatedEndpointsConfig SimulatedEndpointsConfig::fromJson(const nlohmann::json& doc, const std::string& origin) {
  const Reader r(origin);
  r.onlyKeys(doc, "(document)", {"clock", "endpoints", "wave_in"});
  SimulatedEndpointsConfig config;
  if (doc.contains("clock")) {
    const std::string clock = r.text(doc["clock"], "clock");
    // Only "manual" changes the mode; "real" keeps the initialiser's Real.
    if (clock == "manual") config.clockMode = SimulatedClock::Mode::Manual;
    else if (clock != "real") r.fail("clock", "must be \"real\" or \"manual\"");
  }
  std::set<std::wstring> ids;
  if (doc.contains("endpoints")) {
    if (!doc["endpoints"].is_array()) r.fail("endpoints", "must be a list");
    std::size_t index = 0;
    for (const auto& item : doc["endpoints"]) {
      const std::string at = "endpoints[" + std::to_string(index++) + "]";
      r.onlyKeys(item, at, {"id", "flow", "state", "default", "interface_name", "description", "friendly_name", "peak",
                            "mix_format", "signal", "fail"});
      SimulatedEndpoint endpoint;
      if (!item.contains("id")) r.fail(at + ".id", "missing");
      endpoint.id = wideFromUtf8(r.text(item["id"], at + ".id"));
      // ids holds wide strings, so uniqueness is compared after UTF-8 conversion; insert's second
      // is false for a repeat.
      if (endpoint.id.empty() || !ids.insert(endpoint.id).second) r.fail(at + ".id", "empty or not unique");
      if (!item.contains("flow")) r.fail(at + ".flow", "missing");
      const std::string flow = r.text(item["flow"], at + ".flow");
      if (flow == "capture") endpoint.flow = DataFlow::Capture;
      else if (flow == "render") endpoint.flow = DataFlow::Render;
      else r.fail(at + ".flow", "must be \"capture\" or \"render\"");
      // Each optional key overwrites the SimulatedEndpoint default only when it is present.
      if (item.contains("state")) endpoint.state = readState(r, item["state"], at + ".state");
      if (item.contains("interface_name")) endpoint.interfaceName = wideFromUtf8(r.text(item["interface_name"], at + ".interface_name"));
      if (item.contains("description")) endpoint.description = wideFromUtf8(r.text(item["description"], at + ".description"));
      if (item.contains("friendly_name")) endpoint.friendlyName = wideFromUtf8(r.text(item["friendly_name"], at + ".friendly_name"));
      if (item.contains("peak")) endpoint.peak = static_cast<float>(r.number(item["peak"], at + ".peak", 0.0, 1.0));
      if (item.contains("mix_format")) endpoint.mixFormat = readMixFormat(r, item["mix_format"], at + ".mix_format");
      if (item.contains("signal")) endpoint.signal = readSignal(r, item["signal"], at + ".signal");
      if (item.contains("fail")) endpoint.failures = readFailures(r, item["fail"], at + ".fail");
      // Only "default": true claims the direction's slot, and "default": false is accepted and
      // ignored; a second true default in the same direction is refused.
      if (item.contains("default") && r.boolean(item["default"], at + ".default")) {
        auto& slot = endpoint.flow == DataFlow::Capture ? config.defaultCapture : config.defaultRender;
        if (slot) r.fail(at + ".default", "a second default of the same direction");
        slot = endpoint.id;
      }
      config.endpoints.push_back(std::move(endpoint));
    }
  }
  if (doc.contains("wave_in")) {
    if (!doc["wave_in"].is_array()) r.fail("wave_in", "must be a list");
    std::size_t index = 0;
    for (const auto& item : doc["wave_in"]) {
      const std::string at = "wave_in[" + std::to_string(index++) + "]";
      r.onlyKeys(item, at, {"instance_id", "mixer_sources"});
      SimulatedWaveIn waveIn;
      if (!item.contains("instance_id")) r.fail(at + ".instance_id", "missing");
      waveIn.functionInstanceId = wideFromUtf8(r.text(item["instance_id"], at + ".instance_id"));
      // Three cases: a list sets the source types, null leaves the field at its SimulatedWaveIn
      // default (the header's failing mixer), and an absent key sets an empty list.
      if (item.contains("mixer_sources") && !item["mixer_sources"].is_null()) {
        if (!item["mixer_sources"].is_array()) r.fail(at + ".mixer_sources", "must be a list or null");
        std::vector<std::uint32_t> types;
        for (const auto& type : item["mixer_sources"]) {
          // Each type must be an integer that fits in 32 unsigned bits.
          types.push_back(static_cast<std::uint32_t>(r.integer(type, at + ".mixer_sources", 0, 0xFFFFFFFF)));
        }
        waveIn.sourceComponentTypes = std::move(types);
      } else if (!item.contains("mixer_sources")) {
        waveIn.sourceComponentTypes = std::vector<std::uint32_t>{};
      }
      config.waveIns.push_back(std::move(waveIn));
    }
  }
  return config;
}

// A file that cannot be opened or parsed becomes an EndpointsError naming the path, the same error
// type fromJson throws, so callers catch one type.
SimulatedEndpointsConfig SimulatedEndpointsConfig::fromFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw EndpointsError(file.string() + ": cannot be read");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw EndpointsError(file.string() + ": not a JSON document: " + e.what());
  }
  return fromJson(doc, file.string());
}

// The built-in text goes through fromJson just as a file would, so it is held to the same checks.
SimulatedEndpointsConfig SimulatedEndpointsConfig::builtIn() {
  static const char* const kDocument = R"json({
    "clock": "real",
    "endpoints": [
      { "id": "{0.0.1.00000000}.{5e0c6b8d-7d3a-4f0e-9a8e-2c41b7e0a101}", "flow": "capture", "default": true,
        "interface_name": "High Definition Audio Device", "description": "Microphone",
        "friendly_name": "Microphone (High Definition Audio Device)", "peak": 0.25,
        "mix_format": { "type": "float", "rate": 48000, "channels": 2, "bits": 32, "extensible": true } },
      { "id": "{0.0.0.00000000}.{9b3f1a52-61c4-4d7b-8f20-6e5d3c9a0b02}", "flow": "render", "default": true,
        "interface_name": "High Definition Audio Device", "description": "Speakers",
        "friendly_name": "Speakers (High Definition Audio Device)", "peak": 0.5,
        "mix_format": { "type": "float", "rate": 48000, "channels": 2, "bits": 32, "extensible": true },
        "signal": { "loop": true, "packet_ms": 10,
                    "segments": [ { "tone": 440, "ms": 1000, "amplitude": 0.5 }, { "pause": 500 } ] } }
    ],
    "wave_in": [
      { "instance_id": "{0.0.1.00000000}.{5E0C6B8D-7D3A-4F0E-9A8E-2C41B7E0A101}", "mixer_sources": [4099] }
    ]
  })json";
  // The label takes the place of a file path in error messages; a parse error here propagates as
  // the nlohmann exception, not as EndpointsError.
  return fromJson(nlohmann::json::parse(kDocument), "(built-in endpoints)");
}

}  // namespace platform::endpoints
