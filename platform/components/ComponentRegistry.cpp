/*
 * Keeps one process-wide table that maps upper-cased class ids to a factory and its upper-cased
 * interface ids. The table is filled on first use from the components adapter that the machine
 * profile names. CreateInstance looks a class up under the table's lock and calls the factory
 * after releasing it. ScopedComponent saves the entry it replaces and, when destroyed, puts that
 * entry back or removes the class.
 */
#include "platform/components/ComponentRegistry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "platform/system/MachineProfile.h"

namespace platform {

struct ScopedComponent::Entry {
  ComponentFactory factory;
  std::vector<std::string> interfaceIds;
};

namespace {

// Both stored ids and looked-up ids pass through here, which makes comparisons case-insensitive.
std::string Normalised(std::string id) {
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return id;
}

struct Table {
  std::mutex mutex;
  std::map<std::string, ScopedComponent::Entry> entries;

  Table() {
    const auto classes = ComponentAdapters().Find(Machine().adapter(kComponentsSection));
    // If the profile names an adapter that is not registered, the table stays empty, and every
    // CreateInstance gives REGDB_E_CLASSNOTREG until a component is installed.
    if (!classes) return;
    for (auto& entry : (*classes)()) {
      for (auto& id : entry.interfaceIds) id = Normalised(id);
      entries[Normalised(entry.classId)] = {std::move(entry.factory), std::move(entry.interfaceIds)};
    }
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

AdapterSet<ComponentClasses>& ComponentAdapters() {
  static AdapterSet<ComponentClasses> adapters;
  return adapters;
}

HRESULT CreateInstance(const std::string& classId, std::shared_ptr<DispatchObject>& object,
                       const std::string& interfaceId) {
  object.reset();
  ComponentFactory factory;
  {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto it = table.entries.find(Normalised(classId));
    if (it == table.entries.end() || !it->second.factory) return REGDB_E_CLASSNOTREG;
    if (!interfaceId.empty()) {
      const auto& ids = it->second.interfaceIds;
      if (std::find(ids.begin(), ids.end(), Normalised(interfaceId)) == ids.end()) return E_NOINTERFACE;
    }
    factory = it->second.factory;
  }
  // The factory runs outside the lock, so it may itself create or install components; a null
  // result becomes E_FAIL.
  object = factory();
  return object ? S_OK : E_FAIL;
}

ScopedComponent::ScopedComponent(std::string classId, ComponentFactory factory, std::vector<std::string> interfaceIds)
    : m_classId(Normalised(std::move(classId))) {
  for (auto& id : interfaceIds) id = Normalised(id);
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  const auto it = table.entries.find(m_classId);
  // Scopes nested on one class id each bring back the entry they displaced, so they unwind
  // correctly when destroyed in reverse order.
  if (it != table.entries.end()) m_previous = std::make_unique<Entry>(std::move(it->second));
  if (factory)
    table.entries[m_classId] = Entry{std::move(factory), std::move(interfaceIds)};
  else
    table.entries.erase(m_classId);
}

ScopedComponent::~ScopedComponent() {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  if (m_previous)
    table.entries[m_classId] = std::move(*m_previous);
  else
    table.entries.erase(m_classId);
}

}  // namespace platform
