#include "XvfbServer.h"

#include <chrono>
#include <cstdlib>

#include "ChildProcess.h"

namespace testsupport {

XvfbServer::XvfbServer(int width, int height) {
  // -displayfd: the server picks a free display and writes its number once it accepts clients.
  m_server = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
      std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"});
  m_display = ":" + m_server->readLine(std::chrono::seconds(20));
  if (const char* previous = std::getenv("DISPLAY")) m_previous = previous;
  ::setenv("DISPLAY", m_display.c_str(), 1);
}

XvfbServer::~XvfbServer() {
  if (m_previous) ::setenv("DISPLAY", m_previous->c_str(), 1);
  else ::unsetenv("DISPLAY");
  m_server->stop();
}

}  // namespace testsupport
