#pragma once
// An X server of the test's own: Xvfb on a free display number, its screen WIDTHxHEIGHTx24, no TCP.
// While the object lives, $DISPLAY names it (the previous value comes back afterwards); the
// destructor stops the server. Use from one thread; one at a time.

#include <memory>
#include <optional>
#include <string>

namespace testsupport {

class ChildProcess;

class XvfbServer {
public:
  XvfbServer(int width = 1280, int height = 800);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return m_display; }  // ":N"

private:
  std::unique_ptr<ChildProcess> m_server;
  std::string m_display;
  std::optional<std::string> m_previous;
};

}  // namespace testsupport
