/*
 * Describes this machine as a profile and checks beforehand that its display and sound server are
 * there. The display counts when DISPLAY is set and an X server opens there. The sound server
 * counts when a socket connects at the path PULSE_SERVER or the runtime directory gives.
 */
#include "platform/machine/RealMachine.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/audio/AudioSystem.h"
#include "platform/components/ComponentRegistry.h"
#include "platform/framework/View.h"
#include "platform/system/x11/X11Windows.h"

namespace platform {
namespace {

// An unset variable reads as empty, so callers test one case.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool UnixSocketAnswers(const std::string& path) {
  sockaddr_un address{};
  // sun_path must hold the path and its NUL, so a path of sizeof sun_path bytes or more is
  // refused.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A successful connect means a server accepts there; the socket is closed right away.
  const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answers;
}

// Where the sound server should be, and whether it answers there.
std::optional<std::string> MissingSoundServer() {
  std::string server = Env("PULSE_SERVER");
  if (!server.empty()) {
    // A list of servers; the first in the "unix:PATH" or "PATH" form is checked, others (TCP) are
    // taken on trust.
    const std::size_t start = server.find_first_not_of(' ');
    // Example: " unix:/tmp/p tcp:h" gives first "unix:/tmp/p" and checks "/tmp/p". A variable of
    // blanks gives an empty first entry, and nothing is checked.
    const std::string first =
        start == std::string::npos ? std::string() : server.substr(start, server.find(' ', start) - start);
    if (first.rfind("unix:", 0) == 0 || (!first.empty() && first.front() == '/')) {
      const std::string path = first.rfind("unix:", 0) == 0 ? first.substr(5) : first;
      if (!UnixSocketAnswers(path)) return "no sound server: nothing answers at " + path + " ($PULSE_SERVER)";
    }
    return std::nullopt;
  }
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  // Without XDG_RUNTIME_DIR, the per-user directory /run/user/UID is assumed.
  const std::string path = (runtime.empty() ? "/run/user/" + std::to_string(::getuid()) : runtime) + "/pulse/native";
  if (!UnixSocketAnswers(path)) return "no sound server: nothing answers at " + path;
  return std::nullopt;
}

}  // namespace

MachineProfile ThisMachine() {
  // The view section names "screen", so StartMachine accepts this profile only when a "screen"
  // view has been added to ViewAdapters.
  const nlohmann::json doc = {{"classesRoot", "system"},
                              {"screen", "system"},
                              {kAudioSection, "system"},
                              {kComponentsSection, "system"},
                              {kViewSection, "screen"}};
  return MachineProfile::fromJson(doc, "this machine");
}

// The display is checked before the sound server, and only the first missing part is named.
std::optional<std::string> MissingRealPart() {
  const std::string display = Env("DISPLAY");
  if (display.empty()) return std::string("no display: $DISPLAY is not set");
  if (!X11Windows::Open(display.c_str())) return "no display: no X server answers at " + display;
  return MissingSoundServer();
}

}  // namespace platform
