#pragma once
// The user's registry hive as a file. Each operation reads the file, applies itself and writes the
// file back atomically, so two processes of the same user see each other's changes and a crash
// never leaves half a file. A file that cannot be understood is renamed aside (never deleted), a
// message on standard error names both files, and a fresh store starts.
// Threading: operations are serialised by a lock; any thread.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/system/Registry.h"

namespace platform {

class RegistryStore {
public:
  explicit RegistryStore(std::filesystem::path file) : m_file(std::move(file)) {}

  bool KeyExists(const std::string& path) const;
  bool CreateKey(const std::string& path);
  std::optional<RegistryValue> Query(const std::string& path, const std::string& name) const;
  bool Set(const std::string& path, const std::string& name, const RegistryValue& value);
  bool Delete(const std::string& path, const std::string& name);

private:
  struct Key {
    std::string path;                                                   // as first written
    std::map<std::string, std::pair<std::string, RegistryValue>> values;  // lower-case name -> (name, value)
  };
  using Keys = std::map<std::string, Key>;  // lower-case path -> key

  Keys Load() const;
  bool Save(const Keys& keys) const;

  std::filesystem::path m_file;
};

}  // namespace platform
