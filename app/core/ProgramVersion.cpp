/*
 * Turns the comma-separated program version into the dotted form that users see.
 */
#include "app/core/ProgramVersion.h"

#include <algorithm>

std::string ProgramVersionForDisplay() {
  std::string version = kProgramVersion;
  std::replace(version.begin(), version.end(), ',', '.');
  return version;
}
