#include "platform/system/RegistryStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

using nlohmann::json;

std::mutex& StoreLock() {
  static std::mutex lock;
  return lock;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string ToHex(const std::vector<std::byte>& data) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (std::byte b : data) {
    hex += digits[std::to_integer<int>(b) >> 4];
    hex += digits[std::to_integer<int>(b) & 15];
  }
  return hex;
}

std::vector<std::byte> FromHex(const std::string& hex) {
  if (hex.size() % 2) throw std::runtime_error("odd number of hex digits");
  std::vector<std::byte> data;
  for (size_t i = 0; i < hex.size(); i += 2)
    data.push_back(static_cast<std::byte>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return data;
}

// A value is written as readable text when it is a string value with exactly one terminating zero,
// otherwise as hexadecimal bytes, so that whatever was stored comes back byte for byte.
json ValueToJson(const RegistryValue& value) {
  json j{{"type", static_cast<std::uint32_t>(value.type)}};
  const bool isText = (value.type == RegistryType::String || value.type == RegistryType::ExpandString) &&
                      !value.data.empty() && value.data.back() == std::byte{0} &&
                      std::find(value.data.begin(), value.data.end() - 1, std::byte{0}) == value.data.end() - 1;
  if (isText)
    j["text"] = std::string(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1);
  else
    j["hex"] = ToHex(value.data);
  return j;
}

RegistryValue ValueFromJson(const json& j) {
  RegistryValue value;
  value.type = static_cast<RegistryType>(j.at("type").get<std::uint32_t>());
  if (j.contains("text")) {
    const auto text = j.at("text").get<std::string>();
    value = RegistryValue::FromString(text, value.type);
  } else {
    value.data = FromHex(j.at("hex").get<std::string>());
  }
  return value;
}

void SetAside(const std::filesystem::path& file, const std::string& why) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  std::filesystem::path aside;
  for (int n = 0;; ++n) {
    aside = file;
    aside += ".corrupt-" + std::to_string(stamp) + (n ? "-" + std::to_string(n) : "");
    if (!std::filesystem::exists(aside)) break;
  }
  std::error_code ec;
  std::filesystem::rename(file, aside, ec);
  std::cerr << "registry: " << file.string() << " cannot be read (" << why << "); kept as " << aside.string()
            << ", starting a fresh store" << std::endl;
}

}  // namespace

RegistryStore::Keys RegistryStore::Load() const {
  Keys keys;
  std::ifstream in(m_file, std::ios::binary);
  if (!in) return keys;
  try {
    const json doc = json::parse(in);
    for (const auto& [path, values] : doc.at("keys").items()) {
      Key& key = keys[Lower(path)];
      key.path = path;
      for (const auto& [name, value] : values.items()) key.values[Lower(name)] = {name, ValueFromJson(value)};
    }
  } catch (const std::exception& e) {
    in.close();
    SetAside(m_file, e.what());
    keys.clear();
  }
  return keys;
}

bool RegistryStore::Save(const Keys& keys) const {
  json doc{{"keys", json::object()}};
  for (const auto& [lower, key] : keys) {
    json values = json::object();
    for (const auto& [lowerName, entry] : key.values) values[entry.first] = ValueToJson(entry.second);
    doc["keys"][key.path] = values;
  }
  std::error_code ec;
  std::filesystem::create_directories(m_file.parent_path(), ec);
  // The installation's identity is the user's own: folder and file for the owner only.
  std::filesystem::permissions(m_file.parent_path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  auto temp = m_file;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::filesystem::permissions(temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    out << doc.dump(2) << '\n';
    if (!out.flush()) return false;
  }
  std::filesystem::rename(temp, m_file, ec);
  return !ec;
}

bool RegistryStore::KeyExists(const std::string& path) const {
  std::lock_guard lock(StoreLock());
  return Load().count(Lower(path)) > 0;
}

bool RegistryStore::CreateKey(const std::string& path) {
  std::lock_guard lock(StoreLock());
  auto keys = Load();
  if (keys.count(Lower(path))) return true;
  keys[Lower(path)].path = path;
  return Save(keys);
}

std::optional<RegistryValue> RegistryStore::Query(const std::string& path, const std::string& name) const {
  std::lock_guard lock(StoreLock());
  const auto keys = Load();
  const auto key = keys.find(Lower(path));
  if (key == keys.end()) return std::nullopt;
  const auto value = key->second.values.find(Lower(name));
  if (value == key->second.values.end()) return std::nullopt;
  return value->second.second;
}

bool RegistryStore::Set(const std::string& path, const std::string& name, const RegistryValue& value) {
  std::lock_guard lock(StoreLock());
  auto keys = Load();
  Key& key = keys[Lower(path)];
  if (key.path.empty()) key.path = path;
  auto& entry = key.values[Lower(name)];
  if (entry.first.empty()) entry.first = name;
  entry.second = value;
  return Save(keys);
}

bool RegistryStore::Delete(const std::string& path, const std::string& name) {
  std::lock_guard lock(StoreLock());
  auto keys = Load();
  const auto key = keys.find(Lower(path));
  if (key == keys.end() || !key->second.values.erase(Lower(name))) return false;
  return Save(keys);
}

}  // namespace platform
