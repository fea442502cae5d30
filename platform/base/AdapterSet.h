#pragma once
// The adapters of one port, by name. A port keeps one set; every adapter library adds its factory
// under a name ("simulated", "system", "screen", ...) from a static initialiser in its own source,
// so that linking the library is all it takes to offer the adapter (adapter libraries are linked
// whole, see platform/README.md). The machine profile names the adapter each port uses; the
// composition root (platform/machine) checks the names before start-up.
//
// Threading: adding happens during static initialisation; looking up is safe from any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

template <typename Factory>
class AdapterSet {
public:
  // Returns true, so that a static initialiser can hold the result.
  bool Add(const std::string& name, Factory factory) {
    std::lock_guard lock(m_mutex);
    m_factories[name] = std::move(factory);
    return true;
  }

  std::optional<Factory> Find(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_factories.find(name);
    if (it == m_factories.end()) return std::nullopt;
    return it->second;
  }

  std::vector<std::string> Names() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& entry : m_factories) names.push_back(entry.first);
    return names;
  }

private:
  mutable std::mutex m_mutex;
  std::map<std::string, Factory> m_factories;
};

}  // namespace platform
