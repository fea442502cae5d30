#pragma once
// The registry: a tree of keys holding typed values, in three hives.
//
// - CurrentUser is the user's own store, kept in a JSON file under the user's configuration folder
//   ($XDG_CONFIG_HOME, else $HOME/.config, then "orvell/registry.json"). Every change is written
//   through at once (atomically, by renaming a fresh file into place). A file that cannot be parsed
//   is set aside under another name, never deleted, and a fresh store starts.
// - LocalMachine is a read-only view answered by the machine: the processor key
//   "HARDWARE\DESCRIPTION\System\CentralProcessor\0" from /proc/cpuinfo.
// - ClassesRoot is a read-only view of the machine profile's "classesRoot" section (browser command,
//   extension handlers, class registrations); when that section is "system", of the desktop's own
//   settings (platform/system/xdg/XdgClassesRoot.h).
//
// Key paths and value names are case-insensitive, as the program expects. The empty value name is
// a key's default value. Threading: any thread; each call is atomic against the others.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };

// Value types with their usual numbers, so that checks on them read as they always have.
enum class RegistryType : std::uint32_t { String = 1, ExpandString = 2, Binary = 3, DWord = 4 };

struct RegistryValue {
  RegistryType type{RegistryType::String};
  std::vector<std::byte> data;

  // A string value holding TEXT and its terminating zero.
  static RegistryValue FromString(std::string_view text, RegistryType type = RegistryType::String);
  static RegistryValue FromDWord(std::uint32_t number);
  // The text of a string value up to its first zero; nullopt when there is no terminating zero.
  std::optional<std::string> AsString() const;
  std::optional<std::uint32_t> AsDWord() const;
};

class RegistryKey {
public:
  // Opens an existing key; nullopt when it does not exist (or, for the read-only hives, when
  // WRITE access is asked for).
  static std::optional<RegistryKey> Open(Hive hive, std::string_view path, bool write = false);
  // Opens the key of the user's hive, creating it and its parents when missing; nullopt when the
  // store cannot be written.
  static std::optional<RegistryKey> Create(std::string_view path);

  std::optional<RegistryValue> Query(std::string_view name) const;
  // Stores a value; false when the key is read-only or the store cannot be written.
  bool Set(std::string_view name, const RegistryValue& value) const;
  bool Delete(std::string_view name) const;

  Hive hive() const { return m_hive; }
  const std::string& path() const { return m_path; }

private:
  RegistryKey(Hive hive, std::string path, bool write) : m_hive(hive), m_path(std::move(path)), m_write(write) {}
  Hive m_hive;
  std::string m_path;
  bool m_write;
};

// Where the user's hive is kept (for tests and the documentation).
std::filesystem::path UserRegistryFile();

}  // namespace platform
