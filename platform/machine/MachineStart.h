#pragma once
// The composition root: the machine the program runs on, chosen before start-up. MACHINE is
// "simulated" (the built-in simulated computer; also when empty) or a machine profile file, which
// describes a simulated computer whose left-out sections are the built-in ones and whose port
// sections may name another adapter ("sound": "system"). StartMachine reads the profile, checks
// that every port section names an adapter linked into the program, and makes the profile the one
// in force, so each port takes the adapter it names when first used. It throws ProfileError naming
// the file and the section when something is wrong.
//
// The ports whose adapter a profile chooses are listed in MachineStart.cpp; adapters register
// themselves with their port (platform/README.md).
// Threading: call once at start-up, before other threads use the ports.

#include <string>
#include <vector>

#include "platform/system/MachineProfile.h"

namespace platform {

inline constexpr const char* kSimulatedMachine = "simulated";

// A port whose adapter the profile chooses: its section and the adapters linked into the program.
struct PortChoice {
  std::string section;
  std::string chosen;
  std::vector<std::string> linked;
};

// The profile MACHINE names (see above), not yet in force.
MachineProfile LoadMachine(const std::string& machine);
// What PROFILE chooses for every port.
std::vector<PortChoice> PortChoices(const MachineProfile& profile);
// Loads, checks and installs the machine (see above).
void StartMachine(const std::string& machine);
// Checks and installs PROFILE (ORIGIN names it in errors).
void StartMachine(MachineProfile profile, const std::string& origin);

}  // namespace platform
