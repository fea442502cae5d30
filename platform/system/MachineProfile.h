#pragma once
// The machine profile: the parts of the computer that are simulated, or that a test must control
// (OS version, memory, screen, sound hardware, browser registration, file version data, host map).
//
// A profile is a JSON document. Every key it may hold is known; an unknown key or a malformed
// document is refused with a ProfileError whose text names the file and the key. Keys that a
// profile leaves out take the values of the built-in default, which describes a typical computer.
//
// The sections "classesRoot" and "screen" may be given as "system" instead: the classes view is
// then answered by the desktop's own settings (Registry.h) and the screen is the real display
// (ScreenMetrics.h). Other sections of the built-in kind refuse "system".
//
// A port whose adapter the profile chooses owns a section of its own, registered with
// RegisterPortSection by its adapter libraries: the section holds either the name of the adapter to
// use (a text such as "system") or an object that describes the simulated part (validated by the
// check the simulated adapter registers). adapter() tells which name a section chooses.
//
// One profile is in force for the whole process: Machine() returns it. The composition root
// (platform/machine) installs it before start-up; tests install their own with ScopedMachine.
// Threading: install before other threads read it; reading is then safe from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

struct ProfileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class MachineProfile {
public:
  struct OsVersion {
    std::uint32_t major{10};
    std::uint32_t minor{0};
    std::uint32_t build{19045};
    std::string servicePack;
    std::uint16_t suiteMask{256};
    bool extendedQueryFails{false};  // the first version query fails
    bool basicQueryFails{false};     // the fallback query fails too
  };
  // Values in bytes; an empty value means "read the real machine".
  struct Memory {
    std::optional<std::uint64_t> totalPhys;
    std::optional<std::uint64_t> availPhys;
  };
  struct Random {
    bool fails{false};  // cryptographic random generation fails
  };

  // The built-in default profile.
  static MachineProfile builtIn();
  // Reads and validates FILE; throws ProfileError naming the file and the offending key.
  static MachineProfile fromFile(const std::filesystem::path& file);
  // Validates DOC (keys missing from it take the defaults); ORIGIN names it in errors.
  static MachineProfile fromJson(const nlohmann::json& doc, const std::string& origin);

  const OsVersion& os() const { return m_os; }
  const Memory& memory() const { return m_memory; }
  const Random& random() const { return m_random; }
  // True when SECTION is given as "system": that part is the real machine's.
  bool fromSystem(const std::string& section) const;
  // The whole validated document with the defaults filled in, for sections read by other ports.
  const nlohmann::json& document() const { return m_doc; }
  // The adapter chosen for the port of SECTION: the name the section gives, else DEFAULT_NAME (a
  // section that describes the simulated part, or none, chooses the default).
  std::string adapter(const std::string& section, const std::string& defaultName = "simulated") const;

private:
  nlohmann::json m_doc;
  OsVersion m_os;
  Memory m_memory;
  Random m_random;
};

// Validates an object given for a port's section; throws ProfileError naming ORIGIN and the key.
using SectionCheck = std::function<void(const nlohmann::json& section, const std::string& origin)>;
// Makes SECTION a port section of every profile read from now on. CHECK validates an object given
// for it (empty: only an adapter's name is allowed); BUILT_IN, when not null, is the section of the
// built-in simulated computer. Registering again adds what was missing. Returns true, for static
// initialisers.
bool RegisterPortSection(const std::string& section, SectionCheck check = {},
                         nlohmann::json builtIn = nullptr);

// The profile in force for this process (the built-in default until one is installed).
const MachineProfile& Machine();
// Makes PROFILE the one in force. Not thread-safe against concurrent readers: call at start-up.
void InstallMachine(MachineProfile profile);

// Installs a profile for the life of a scope (tests), restoring the previous one afterwards.
class ScopedMachine {
public:
  explicit ScopedMachine(MachineProfile profile);
  ~ScopedMachine();
  ScopedMachine(const ScopedMachine&) = delete;
  ScopedMachine& operator=(const ScopedMachine&) = delete;

private:
  std::shared_ptr<const MachineProfile> m_previous;
};

}  // namespace platform
