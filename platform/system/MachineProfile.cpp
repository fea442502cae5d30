/*
 * Builds, validates and publishes the process-wide machine profile. A document is first checked
 * key by key, against fixed section checks and against port sections that adapter libraries
 * register in a mutex-guarded table. It is then merged over the built-in default section by
 * section, and the OS, memory and random figures are read out of the merged document into typed
 * fields. The built-in default is the fixed JSON text plus every registered port's built-in
 * section. The profile in force lives in a shared pointer made on first use, replaced by
 * InstallMachine and put back by ScopedMachine.
 */
#include "platform/system/MachineProfile.h"

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>


namespace platform {
namespace {

using nlohmann::json;

// The built-in default: a typical computer with one screen, one sound card and a browser.
const char* const kBuiltIn = R"json({
  "os": { "major": 10, "minor": 0, "build": 19045, "servicePack": "", "suiteMask": 256,
          "extendedQueryFails": false, "basicQueryFails": false },
  "memory": {},
  "random": { "fails": false },
  "hosts": {},
  "screen": { "width": 1920, "height": 1080, "dpi": 96, "colorDepth": 32, "monitors": 1 },
  "fileVersions": {
    "C:\\Program Files\\Browser\\browser.exe": "12.0.1.0",
    "C:\\Windows\\System32\\SwfPlayer\\swfplayer.ocx": "10.0.45.2"
  },
  "classesRoot": {
    "HTTP\\shell\\open\\command": { "": "\"C:\\Program Files\\Browser\\browser.exe\" -- \"%1\"" },
    ".swf": { "": "SwfPlayer.Control" },
    "SwfPlayer.Control\\CLSID": { "": "{5B8E2A41-7C3D-4F09-9A61-2E4D8C0F7B13}" },
    "CLSID\\{5B8E2A41-7C3D-4F09-9A61-2E4D8C0F7B13}\\InprocServer32": { "": "C:\\Windows\\System32\\SwfPlayer\\swfplayer.ocx" }
  }
})json";

// Every validation error passes through here, so a message always reads origin, reason, then the
// quoted key, as in "p.json: unknown key 'screen.depth'".
[[noreturn]] void Fail(const std::string& origin, const std::string& key, const std::string& why) {
  throw ProfileError(origin + ": " + why + " '" + key + "'");
}

// Checks that OBJ (at PATH) is an object whose keys are all among ALLOWED.
void RequireKeys(const json& obj, const std::string& path, std::initializer_list<const char*> allowed,
                 const std::string& origin) {
  if (!obj.is_object()) Fail(origin, path, "expected an object at");
  for (const auto& [key, value] : obj.items()) {
    bool known = false;
    for (const char* name : allowed) known = known || key == name;
    if (!known) Fail(origin, path.empty() ? key : path + "." + key, "unknown key");
  }
}

// Returns FALLBACK when KEY is absent, and otherwise converts with get; a failed conversion, such
// as text where a number belongs, becomes a ProfileError. Fail never returns, so nothing follows
// the catch.
template <typename T>
T Get(const json& obj, const char* key, const std::string& path, const std::string& origin, T fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const json::exception&) {
    Fail(origin, path + "." + key, "wrong type of value for");
  }
}

// Every top-level section a profile may hold, with the check of its contents. Sections of other
// ports validate here too, so that an unknown key anywhere is caught before start-up.
using SectionCheck = std::function<void(const json&, const std::string& origin)>;

void CheckStringMap(const json& section, const std::string& path, const std::string& origin) {
  if (!section.is_object()) Fail(origin, path, "expected an object at");
  for (const auto& [key, value] : section.items())
    if (!value.is_string()) Fail(origin, path + "." + key, "expected a text value at");
}

// Built once on first call and never changed afterwards, so it is read without a lock. Any
// top-level key that is not in this map must be a port section.
const std::map<std::string, SectionCheck>& Sections() {
  static const std::map<std::string, SectionCheck> sections{
      {"os",
       [](const json& s, const std::string& origin) {
         RequireKeys(s, "os",
                     {"major", "minor", "build", "servicePack", "suiteMask", "extendedQueryFails", "basicQueryFails"},
                     origin);
       }},
      {"memory",
       [](const json& s, const std::string& origin) { RequireKeys(s, "memory", {"totalPhys", "availPhys"}, origin); }},
      {"random", [](const json& s, const std::string& origin) { RequireKeys(s, "random", {"fails"}, origin); }},
      {"hosts", [](const json& s, const std::string& origin) { CheckStringMap(s, "hosts", origin); }},
      {"screen",
       [](const json& s, const std::string& origin) {
         RequireKeys(s, "screen", {"width", "height", "dpi", "colorDepth", "monitors"}, origin);
         for (const auto& [key, value] : s.items())
           if (!value.is_number_integer()) Fail(origin, "screen." + key, "expected a whole number at");
       }},
      {"fileVersions", [](const json& s, const std::string& origin) { CheckStringMap(s, "fileVersions", origin); }},
      {"classesRoot",
       [](const json& s, const std::string& origin) {
         if (!s.is_object()) Fail(origin, "classesRoot", "expected an object at");
         for (const auto& [key, values] : s.items()) CheckStringMap(values, "classesRoot." + key, origin);
       }},
  };
  return sections;
}

// The sections that "system" may stand for besides the ports' (whose adapters the machine start
// checks): the real machine answers them (the desktop's settings, the real display).
bool TakesSystem(const std::string& section) { return section == "classesRoot" || section == "screen"; }

struct PortSections {
  std::mutex mutex;
  std::map<std::string, SectionCheck> checks;
  std::map<std::string, json> builtIn;
};

PortSections& ThePortSections() {
  static PortSections sections;
  return sections;
}

// Validates a port's section; false when SECTION is no port's.
bool CheckPortSection(const std::string& section, const json& value, const std::string& origin) {
  // The check is copied out under the lock and run after the lock is released, so a check that
  // itself registers or validates a section does not block on the same non-recursive mutex.
  SectionCheck check;
  {
    PortSections& ports = ThePortSections();
    std::lock_guard lock(ports.mutex);
    const auto it = ports.checks.find(section);
    if (it == ports.checks.end()) return false;
    check = it->second;
  }
  if (value.is_string()) return true;
  // A port registered without a check accepts only an adapter's name, so an object given for it is
  // refused.
  if (!check) Fail(origin, section, "expected an adapter's name at");
  check(value, origin);
  return true;
}

// Made on first call from the built-in profile, so a port whose built-in section is registered
// after that call is missing from this default document.
std::shared_ptr<const MachineProfile>& Current() {
  static std::shared_ptr<const MachineProfile> current = std::make_shared<const MachineProfile>(MachineProfile::builtIn());
  return current;
}

}  // namespace

MachineProfile MachineProfile::builtIn() {
  json doc = json::parse(kBuiltIn);
  {
    PortSections& ports = ThePortSections();
    std::lock_guard lock(ports.mutex);
    for (const auto& [section, value] : ports.builtIn) doc[section] = value;
  }
  // The origin text doubles as a marker: fromJson sees it and skips merging over builtIn(), which
  // would otherwise call back here without end.
  return fromJson(doc, "built-in profile");
}

MachineProfile MachineProfile::fromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ProfileError(file.string() + ": cannot read the machine profile");
  json doc;
  try {
    doc = json::parse(in);
  } catch (const json::parse_error& e) {
    throw ProfileError(file.string() + ": malformed machine profile: " + e.what());
  }
  return fromJson(doc, file.string());
}

MachineProfile MachineProfile::fromJson(const json& doc, const std::string& origin) {
  // Checking runs over the document as given, before any default is merged in, so an error always
  // names a key that the document itself holds.
  if (!doc.is_object()) throw ProfileError(origin + ": a machine profile must be a JSON object");
  const auto& sections = Sections();
  for (const auto& [key, value] : doc.items()) {
    auto it = sections.find(key);
    // For a fixed section the text "system" takes the place of the object check; only classesRoot
    // and screen accept it, so "os": "system" is refused.
    if (it != sections.end() && value == "system") {
      if (!TakesSystem(key)) Fail(origin, key, "the real machine cannot answer section");
    } else if (it != sections.end())
      it->second(value, origin);
    else if (!CheckPortSection(key, value, origin))
      Fail(origin, key, "unknown key");
  }

  // Sections left out take the built-in default's; a given section replaces the default's whole.
  MachineProfile profile;
  // A top-level merge: for {"screen": {"width": 800}} the whole default screen object is replaced,
  // so height, dpi and the rest are absent rather than defaulted.
  profile.m_doc = origin == "built-in profile" ? json::object() : builtIn().m_doc;
  for (const auto& [key, value] : doc.items()) profile.m_doc[key] = value;

  const json empty = json::object();
  const json& os = profile.m_doc.contains("os") ? profile.m_doc["os"] : empty;
  OsVersion v;
  profile.m_os.major = Get<std::uint32_t>(os, "major", "os", origin, v.major);
  profile.m_os.minor = Get<std::uint32_t>(os, "minor", "os", origin, v.minor);
  profile.m_os.build = Get<std::uint32_t>(os, "build", "os", origin, v.build);
  profile.m_os.servicePack = Get<std::string>(os, "servicePack", "os", origin, v.servicePack);
  profile.m_os.suiteMask = Get<std::uint16_t>(os, "suiteMask", "os", origin, v.suiteMask);
  profile.m_os.extendedQueryFails = Get<bool>(os, "extendedQueryFails", "os", origin, false);
  profile.m_os.basicQueryFails = Get<bool>(os, "basicQueryFails", "os", origin, false);

  const json& memory = profile.m_doc.contains("memory") ? profile.m_doc["memory"] : empty;
  // Memory figures stay empty unless given, so QueryMemoryStatus keeps the real /proc value for
  // whichever is left out; the 0 fallback is never used.
  if (memory.contains("totalPhys"))
    profile.m_memory.totalPhys = Get<std::uint64_t>(memory, "totalPhys", "memory", origin, 0);
  if (memory.contains("availPhys"))
    profile.m_memory.availPhys = Get<std::uint64_t>(memory, "availPhys", "memory", origin, 0);

  const json& random = profile.m_doc.contains("random") ? profile.m_doc["random"] : empty;
  profile.m_random.fails = Get<bool>(random, "fails", "random", origin, false);
  return profile;
}

// An object-valued section, or none, chooses DEFAULT_NAME; only a text value names an adapter, and
// "system" counts as such a name.
std::string MachineProfile::adapter(const std::string& section, const std::string& defaultName) const {
  const auto it = m_doc.find(section);
  if (it != m_doc.end() && it->is_string()) return it->get<std::string>();
  return defaultName;
}

bool MachineProfile::fromSystem(const std::string& section) const {
  const auto it = m_doc.find(section);
  return it != m_doc.end() && *it == "system";
}

// operator[] creates the entry even when CHECK is empty, which alone makes SECTION known; a
// non-empty CHECK replaces an earlier one, an empty one keeps it, and a null BUILT_IN leaves an
// earlier built-in section in place.
bool RegisterPortSection(const std::string& section, SectionCheck check, json builtIn) {
  PortSections& ports = ThePortSections();
  std::lock_guard lock(ports.mutex);
  SectionCheck& slot = ports.checks[section];
  if (check) slot = std::move(check);
  if (!builtIn.is_null()) ports.builtIn[section] = std::move(builtIn);
  return true;
}

// The reference points into the profile Current() holds now; once InstallMachine or a
// ScopedMachine's end drops the last owner of that profile, it no longer refers to a live object.
const MachineProfile& Machine() { return *Current(); }

void InstallMachine(MachineProfile profile) { Current() = std::make_shared<const MachineProfile>(std::move(profile)); }

// The old pointer is copied before installing, so the previous profile stays alive for the scope
// and returns on destruction; nested scopes restore correctly only when they end in reverse order.
ScopedMachine::ScopedMachine(MachineProfile profile) : m_previous(Current()) { InstallMachine(std::move(profile)); }

ScopedMachine::~ScopedMachine() { Current() = m_previous; }

}  // namespace platform
