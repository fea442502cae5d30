/*
 * Picks the resource folder on each call and derives the HTML page folder from it.
 */
#include "ui/widgets/ProgramResources.h"

#include "platform/system/ProgramPath.h"

std::filesystem::path ProgramResourceFolder() {
  // With an error code, a missing or unreadable folder counts as not installed instead of
  // throwing.
  std::error_code ec;
  const std::filesystem::path installed = std::filesystem::path(platform::ProgramFolder()) / "res";
  if (std::filesystem::is_directory(installed / "html", ec)) return installed;
  return std::filesystem::path(ORVELL_SOURCE_DIR) / "res";
}

std::filesystem::path HtmlPageFolder() { return ProgramResourceFolder() / "html"; }
