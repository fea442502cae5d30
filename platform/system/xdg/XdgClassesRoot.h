#pragma once
// The classes view of the registry on a Linux desktop, answered from the desktop's own settings.
//
// - "HTTP\shell\open\command" and "HTTPS\shell\open\command": the default web browser (the default
//   application for x-scheme-handler/http or https, else for text/html), as the command line of its
//   desktop entry with "%1" where the address goes.
// - ".EXT" (an extension handler): the id of the default application for the extension's type
//   (from /etc/mime.types and a few well-known types); "ID\shell\open\command" its command line.
// Keys of other shapes (class ids, servers) do not exist on this desktop. Parent keys of those above
// exist. Key paths and value names are case-insensitive; only default values ("") are held.
// Pure (reads files every time it is asked, so a changed setting is seen at once); any thread.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/xdg/XdgApplications.h"

namespace platform {

class XdgClassesRoot {
public:
  explicit XdgClassesRoot(XdgApplications::Folders folders,
                          std::filesystem::path mimeTypes = "/etc/mime.types")
      : m_applications(std::move(folders)), m_mimeTypes(std::move(mimeTypes)) {}
  static XdgClassesRoot FromEnvironment() { return XdgClassesRoot(XdgApplications::FromEnvironment()); }

  bool KeyExists(const std::string& path) const;
  std::optional<std::string> Query(const std::string& path, const std::string& name) const;

  // The default browser's desktop entry id; nullopt when the desktop names none that is installed.
  std::optional<std::string> DefaultBrowser(bool secure = false) const;
  // The type of files with extension EXT ("pdf", no dot); empty when unknown.
  std::string MimeTypeOf(const std::string& ext) const;

private:
  std::optional<std::string> CommandOf(const std::string& id) const;
  std::optional<std::string> DefaultValue(const std::string& path) const;

  XdgApplications m_applications;
  std::filesystem::path m_mimeTypes;
};

}  // namespace platform
