#pragma once
// An X server of the test's own: Xvfb on a free display (it picks the number itself and tells it on
// a descriptor), WIDTHxHEIGHTx24, no TCP, never reset (by default Xvfb resets whenever its last
// client leaves, and a program connecting in that moment is refused), and if asked a small window
// manager (openbox) for the always-on-top and focus rules. While the object lives, $DISPLAY names
// it (the previous value comes back afterwards); the destructor stops the window manager and the
// server.
//
// It also reads the server as another program would: the named windows with their geometry
// (xwininfo), and a grab of the whole screen (ImageMagick's import). Use from one thread; one at a
// time.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ChildProcess;

class PrivateXServer {
public:
  struct Options {
    int width{1280};
    int height{800};
    bool windowManager{false};
  };
  struct XWindow {
    std::string name;
    int x{0};  // absolute, on the screen
    int y{0};
    int width{0};
    int height{0};
  };

  PrivateXServer();
  explicit PrivateXServer(Options options);
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& display() const { return m_display; }  // ":N"

  // Every named window of the server (xwininfo -root -tree), mapped or not.
  std::vector<XWindow> Windows() const;
  // The mapped window named NAME, once it is there; nothing when it is not within TIMEOUT.
  std::optional<XWindow> WaitForWindow(const std::string& name, std::chrono::milliseconds timeout) const;
  // Grabs the screen into PNG FILE with a program of its own; false when that failed.
  bool Grab(const std::string& file) const;

private:
  std::unique_ptr<ChildProcess> m_server;
  std::unique_ptr<ChildProcess> m_windowManager;
  std::string m_display;
  std::optional<std::string> m_previous;
};

}  // namespace testsupport
