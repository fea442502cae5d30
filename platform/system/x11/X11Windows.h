#pragma once
// The top-level windows of other programs on a real X server (the browser's, above all): listed
// with the process that owns each (_NET_WM_PID), moved and sized, and asked to close.
//
// The list is the window manager's client list (_NET_CLIENT_LIST) when one runs, else the root's
// children. A window that does not name its process has process id 0. Windows are identified by
// their X ids; a window that has gone meanwhile makes the call return false, never an error that
// ends the program. Closing asks politely (WM_DELETE_WINDOW); a window that does not take part in
// that protocol is left alone.
//
// Threading: one object per thread (each holds a connection of its own); open one where needed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace platform {

class X11Windows {
public:
  struct TopLevel {
    std::uint32_t window{0};
    std::uint32_t processId{0};
    bool viewable{false};
  };
  struct Geometry {
    int x{0}, y{0}, width{0}, height{0};
  };

  // Connects to DISPLAY (nullptr: $DISPLAY); nullopt when no X server answers there.
  static std::unique_ptr<X11Windows> Open(const char* display = nullptr);
  ~X11Windows();
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  // The top-level windows, in the window manager's order (oldest first) or stacking order.
  std::vector<TopLevel> TopLevels() const;
  // Moves WINDOW to (X, Y) with size WIDTH by HEIGHT, mapping it when SHOW; false when it is gone.
  bool MoveResize(std::uint32_t window, int x, int y, int width, int height, bool show) const;
  // WINDOW's position on the screen and size; nullopt when it is gone.
  std::optional<Geometry> GeometryOf(std::uint32_t window) const;
  // Asks WINDOW to close; false when it is gone or does not take the request.
  bool RequestClose(std::uint32_t window) const;
  // The size of the screen.
  Geometry Screen() const;

private:
  X11Windows(xcb_connection_t* connection, std::uint32_t root, int width, int height);
  std::uint32_t Atom(const char* name) const;

  xcb_connection_t* m_connection;
  std::uint32_t m_root;
  int m_width;
  int m_height;
};

}  // namespace platform
