/*
 * Chooses and installs the machine. LoadMachine reads the profile. PortChoices pairs each port
 * section with the adapter the profile names and the adapters linked in. StartMachine installs the
 * profile only when every choice is linked.
 */
#include "platform/machine/MachineStart.h"

#include <algorithm>

#include "platform/audio/AudioSystem.h"
#include "platform/components/ComponentRegistry.h"
#include "platform/framework/View.h"
#include "platform/system/Process.h"

namespace platform {

MachineProfile LoadMachine(const std::string& machine) {
  if (machine.empty() || machine == kSimulatedMachine) return MachineProfile::builtIn();
  return MachineProfile::fromFile(machine);
}

std::vector<PortChoice> PortChoices(const MachineProfile& profile) {
  // DEFAULTNAME is the default profile.adapter is given for the section: "simulated", or
  // kDefaultView for the view.
  const auto choice = [&profile](const char* section, std::vector<std::string> linked,
                                  const char* defaultName = "simulated") {
    return PortChoice{section, profile.adapter(section, defaultName), std::move(linked)};
  };
  return {
      choice(kAudioSection, AudioAdapters().Names()),
      choice(kComponentsSection, ComponentAdapters().Names()),
      choice(kBrowserSection, BrowserAdapters().Names()),
      choice(kViewSection, ViewAdapters().Names(), kDefaultView),
  };
}

void StartMachine(const std::string& machine) {
  // Errors name an empty MACHINE as "simulated".
  StartMachine(LoadMachine(machine), machine.empty() ? std::string(kSimulatedMachine) : machine);
}

void StartMachine(MachineProfile profile, const std::string& origin) {
  for (const auto& port : PortChoices(profile)) {
    // Only the first port whose choice is not linked is reported, as in "m.json: no adapter 'x'
    // for 's' (linked: a, b)"; nothing is installed then.
    if (std::find(port.linked.begin(), port.linked.end(), port.chosen) != port.linked.end()) continue;
    std::string known;
    for (const auto& name : port.linked) known += (known.empty() ? "" : ", ") + name;
    throw ProfileError(origin + ": no adapter '" + port.chosen + "' for '" + port.section + "' (linked: " +
                       (known.empty() ? "none" : known) + ")");
  }
  InstallMachine(std::move(profile));
}

}  // namespace platform
