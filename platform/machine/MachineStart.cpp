#include "platform/machine/MachineStart.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/components/ComponentRegistry.h"
#include "platform/system/Process.h"

namespace platform {

MachineProfile LoadMachine(const std::string& machine) {
  if (machine.empty() || machine == kSimulatedMachine) return MachineProfile::builtIn();
  return MachineProfile::fromFile(machine);
}

std::vector<PortChoice> PortChoices(const MachineProfile& profile) {
  const auto choice = [&profile](const char* section, std::vector<std::string> linked) {
    return PortChoice{section, profile.adapter(section), std::move(linked)};
  };
  return {
      choice(kAudioSection, AudioAdapters().Names()),
      choice(kComponentsSection, ComponentAdapters().Names()),
      choice(kBrowserSection, BrowserAdapters().Names()),
  };
}

void StartMachine(const std::string& machine) {
  MachineProfile profile = LoadMachine(machine);
  const std::string origin = machine.empty() ? std::string(kSimulatedMachine) : machine;
  for (const auto& port : PortChoices(profile)) {
    if (std::find(port.linked.begin(), port.linked.end(), port.chosen) != port.linked.end()) continue;
    std::string known;
    for (const auto& name : port.linked) known += (known.empty() ? "" : ", ") + name;
    throw ProfileError(origin + ": no adapter '" + port.chosen + "' for '" + port.section + "' (linked: " +
                       (known.empty() ? "none" : known) + ")");
  }
  InstallMachine(std::move(profile));
}

}  // namespace platform
