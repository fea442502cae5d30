#pragma once
// Objects created by class id: the process's table of installed components. The table starts with
// the classes of the components adapter that the machine profile's "components" section chooses
// (the simulated machine's: the simulated recorder, playback and recorder log); tests may
// install a component of their own under a class id for the life of a scope, or remove one to see
// how the program copes with a component that is not installed.
//
//   std::shared_ptr<platform::DispatchObject> object;
//   if (platform::Failed(platform::CreateInstance("{A3CD4BF9-...}", object))) ...
//
// Class and interface ids are written as in the registry: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// compared without regard to case.
// Threading: CreateInstance is safe from any thread; install and remove at start-up or in tests.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/AdapterSet.h"
#include "platform/components/DispatchObject.h"

namespace platform {

using ComponentFactory = std::function<std::shared_ptr<DispatchObject>()>;

// One class of a components adapter: its id, its factory and the interfaces it answers for besides
// plain dispatch.
struct ComponentClass {
  std::string classId;
  ComponentFactory factory;
  std::vector<std::string> interfaceIds;
};

// The components adapters linked into the program, each giving the classes it installs.
inline constexpr const char* kComponentsSection = "components";
using ComponentClasses = std::function<std::vector<ComponentClass>()>;
AdapterSet<ComponentClasses>& ComponentAdapters();

// Creates the component installed under CLASS_ID. With INTERFACE_ID, the object must offer that
// interface (E_NOINTERFACE otherwise). REGDB_E_CLASSNOTREG when no such class is installed.
HRESULT CreateInstance(const std::string& classId, std::shared_ptr<DispatchObject>& object,
                       const std::string& interfaceId = {});

// Installs FACTORY under CLASS_ID, answering for INTERFACE_IDS besides plain dispatch, for the life
// of the scope (the previous entry, if any, returns afterwards). An empty factory removes the class.
class ScopedComponent {
public:
  ScopedComponent(std::string classId, ComponentFactory factory, std::vector<std::string> interfaceIds = {});
  ~ScopedComponent();
  ScopedComponent(const ScopedComponent&) = delete;
  ScopedComponent& operator=(const ScopedComponent&) = delete;

  struct Entry;  // a factory and the interfaces it answers for

private:
  std::string m_classId;
  std::unique_ptr<Entry> m_previous;
};

}  // namespace platform
