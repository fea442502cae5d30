#include "platform/system/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/Text.h"
#include "platform/system/CpuInfo.h"
#include "platform/system/MachineProfile.h"
#include "platform/system/RegistryStore.h"
#include "platform/system/xdg/XdgClassesRoot.h"

namespace platform {
namespace {

const char kProcessorKey[] = "hardware\\description\\system\\centralprocessor\\0";

RegistryStore UserStore() { return RegistryStore(UserRegistryFile()); }

// The machine's answer for a key of the local-machine view; only the processor key exists.
std::optional<RegistryValue> QueryLocalMachine(const std::string& path, const std::string& name) {
  if (Lower(path) != kProcessorKey) return std::nullopt;
  const auto cpu = ReadCpuInfo();
  if (!cpu) return std::nullopt;
  const auto lower = Lower(name);
  if (lower == "~mhz") return RegistryValue::FromDWord(cpu->mhz);
  if (lower == "processornamestring") return RegistryValue::FromString(cpu->name);
  if (lower == "identifier") return RegistryValue::FromString(cpu->identifier);
  if (lower == "vendoridentifier") return RegistryValue::FromString(cpu->vendor);
  return std::nullopt;
}

const nlohmann::json* FindClassesKey(const std::string& path) {
  const auto& doc = Machine().document();
  const auto section = doc.find("classesRoot");
  if (section == doc.end()) return nullptr;
  const auto wanted = Lower(path);
  for (const auto& [key, values] : section->items())
    if (Lower(key) == wanted) return &values;
  return nullptr;
}

bool ClassesKeyExists(const std::string& path) {
  if (Machine().fromSystem("classesRoot")) return XdgClassesRoot::FromEnvironment().KeyExists(path);
  if (FindClassesKey(path)) return true;
  // A key exists also when it is the parent of a listed key.
  const auto& doc = Machine().document();
  const auto section = doc.find("classesRoot");
  if (section == doc.end()) return false;
  const auto prefix = Lower(path) + "\\";
  for (const auto& [key, values] : section->items())
    if (Lower(key).rfind(prefix, 0) == 0) return true;
  return false;
}

std::optional<RegistryValue> QueryClassesRoot(const std::string& path, const std::string& name) {
  if (Machine().fromSystem("classesRoot")) {
    const auto text = XdgClassesRoot::FromEnvironment().Query(path, name);
    return text ? std::optional(RegistryValue::FromString(*text)) : std::nullopt;
  }
  const auto* values = FindClassesKey(path);
  if (!values) return std::nullopt;
  const auto wanted = Lower(name);
  for (const auto& [valueName, text] : values->items())
    if (Lower(valueName) == wanted) return RegistryValue::FromString(text.get<std::string>());
  return std::nullopt;
}

}  // namespace

RegistryValue RegistryValue::FromString(std::string_view text, RegistryType type) {
  RegistryValue value;
  value.type = type;
  value.data.resize(text.size() + 1);
  std::memcpy(value.data.data(), text.data(), text.size());
  return value;
}

RegistryValue RegistryValue::FromDWord(std::uint32_t number) {
  RegistryValue value;
  value.type = RegistryType::DWord;
  value.data.resize(4);
  std::memcpy(value.data.data(), &number, 4);
  return value;
}

std::optional<std::string> RegistryValue::AsString() const {
  const auto zero = std::find(data.begin(), data.end(), std::byte{0});
  if (zero == data.end()) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(data.data()), static_cast<size_t>(zero - data.begin()));
}

std::optional<std::uint32_t> RegistryValue::AsDWord() const {
  if (type != RegistryType::DWord || data.size() != 4) return std::nullopt;
  std::uint32_t number;
  std::memcpy(&number, data.data(), 4);
  return number;
}

std::optional<RegistryKey> RegistryKey::Open(Hive hive, std::string_view path, bool write) {
  const std::string p(path);
  switch (hive) {
    case Hive::CurrentUser:
      if (!UserStore().KeyExists(p)) return std::nullopt;
      return RegistryKey(hive, p, write);
    case Hive::LocalMachine:
      if (write || Lower(p) != kProcessorKey || !ReadCpuInfo()) return std::nullopt;
      return RegistryKey(hive, p, false);
    case Hive::ClassesRoot:
      if (write || !ClassesKeyExists(p)) return std::nullopt;
      return RegistryKey(hive, p, false);
  }
  return std::nullopt;
}

std::optional<RegistryKey> RegistryKey::Create(std::string_view path) {
  const std::string p(path);
  if (!UserStore().CreateKey(p)) return std::nullopt;
  return RegistryKey(Hive::CurrentUser, p, true);
}

std::optional<RegistryValue> RegistryKey::Query(std::string_view name) const {
  const std::string n(name);
  switch (m_hive) {
    case Hive::CurrentUser: return UserStore().Query(m_path, n);
    case Hive::LocalMachine: return QueryLocalMachine(m_path, n);
    case Hive::ClassesRoot: return QueryClassesRoot(m_path, n);
  }
  return std::nullopt;
}

bool RegistryKey::Set(std::string_view name, const RegistryValue& value) const {
  if (m_hive != Hive::CurrentUser || !m_write) return false;
  return UserStore().Set(m_path, std::string(name), value);
}

bool RegistryKey::Delete(std::string_view name) const {
  if (m_hive != Hive::CurrentUser || !m_write) return false;
  return UserStore().Delete(m_path, std::string(name));
}

std::filesystem::path UserRegistryFile() {
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".config";
  else
    base = ".config";
  return base / "orvell" / "registry.json";
}

}  // namespace platform
