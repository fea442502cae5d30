#pragma once
// The user's shell folders and environment.
//
// The documents folder is $XDG_DOCUMENTS_DIR, else $HOME/Documents; nullopt when neither variable
// is set (the caller then falls back as it sees fit).

#include <optional>
#include <string>

namespace platform {

std::optional<std::string> DocumentsFolder();
// The value of an environment variable; nullopt when it is not set.
std::optional<std::string> GetEnvironmentVariable(const std::string& name);
// Creates a directory and any missing parents; true when it exists afterwards.
bool CreateDirectory(const std::string& path);

}  // namespace platform
