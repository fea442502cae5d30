/*
 * Lists, moves, sizes and closes other programs' top-level windows over one XCB connection, which
 * the object owns from Open until it is destroyed. Open connects, walks the setup's screen list to
 * the screen the display string chose, and keeps that screen's root window and pixel size; Screen
 * reports that stored size without asking the server again. The other methods send requests and
 * then wait for their replies or checked errors, freeing each one through Own. Atom interns a name
 * on each call, so every method that needs an atom pays one round trip for it. TopLevels sends all
 * per-window requests before reading any answer, so the wait is not one round trip per window.
 */
#include "platform/system/x11/X11Windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// XCB hands back replies and errors allocated with malloc, to be released with free; binding free
// to a unique_ptr releases them on every return path.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Own(Reply* reply) {
  // A null reply gives an empty pointer that tests false, which callers read as "no reply" or "no
  // error".
  return ReplyPtr<Reply>(reply, &std::free);
}

}  // namespace

std::unique_ptr<X11Windows> X11Windows::Open(const char* display) {
  int screenNumber = 0;
  // screenNumber receives the screen the display string names: ":0.1" gives 1, ":0" gives 0.
  xcb_connection_t* connection = xcb_connect(display, &screenNumber);
  // xcb_connect returns a connection object even when it fails, so failure is found by the error
  // check, and that object must still be disconnected.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // rem counts the screens left, including the current one; a display naming screen 2 on a server
  // with two screens runs rem down to 0, and Open fails.
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  // Root id and size are copied once here; later screen changes are not seen.
  return std::unique_ptr<X11Windows>(
      new X11Windows(connection, it.data->root, it.data->width_in_pixels, it.data->height_in_pixels));
}

X11Windows::X11Windows(xcb_connection_t* connection, std::uint32_t root, int width, int height)
    : m_connection(connection), m_root(root), m_width(width), m_height(height) {}

X11Windows::~X11Windows() { xcb_disconnect(m_connection); }

std::uint32_t X11Windows::Atom(const char* name) const {
  // only_if_exists is 0, so the server creates an atom it does not know yet.
  auto reply = Own(xcb_intern_atom_reply(
      m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  // Without a reply, XCB_ATOM_NONE is returned, and a later property request with it finds
  // nothing.
  return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

std::vector<X11Windows::TopLevel> X11Windows::TopLevels() const {
  std::vector<xcb_window_t> windows;
  const std::uint32_t clientList = Atom("_NET_CLIENT_LIST");
  // The length is counted in 4-byte units, so at most 8192 ids are read; a missing, empty or
  // non-32-bit list falls through to the tree query.
  if (auto list = Own(xcb_get_property_reply(
          m_connection, xcb_get_property(m_connection, 0, m_root, clientList, XCB_ATOM_WINDOW, 0, 8192), nullptr));
      list && list->format == 32 && xcb_get_property_value_length(list.get()) > 0) {
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    // The value length is in bytes for format 32: 12 bytes give 3 window ids.
    windows.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
  } else if (auto tree = Own(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr))) {
    const auto* ids = xcb_query_tree_children(tree.get());
    windows.assign(ids, ids + xcb_query_tree_children_length(tree.get()));
  }

  // Both questions for every window go out at once; the answers are collected afterwards.
  const std::uint32_t pidAtom = Atom("_NET_WM_PID");
  // Cookies are stored in the order of windows, so index i pairs each answer with its window.
  std::vector<xcb_get_property_cookie_t> pids;
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  for (const xcb_window_t window : windows) {
    pids.push_back(xcb_get_property(m_connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    attributes.push_back(xcb_get_window_attributes(m_connection, window));
  }
  std::vector<TopLevel> result;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    auto pid = Own(xcb_get_property_reply(m_connection, pids[i], nullptr));
    auto attr = Own(xcb_get_window_attributes_reply(m_connection, attributes[i], nullptr));
    if (!attr) continue;  // gone meanwhile
    TopLevel top;
    top.window = windows[i];
    top.viewable = attr->map_state == XCB_MAP_STATE_VIEWABLE;
    // processId stays 0 unless the property holds at least one 32-bit value.
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
      top.processId = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));
    result.push_back(top);
  }
  return result;
}

bool X11Windows::MoveResize(std::uint32_t window, int x, int y, int width, int height, bool show) const {
  // Width and height below 1 are sent as 1, since X refuses zero sizes; negative x and y keep
  // their bit pattern, which the server reads as signed.
  const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                  static_cast<std::uint32_t>(width > 0 ? width : 1),
                                  static_cast<std::uint32_t>(height > 0 ? height : 1)};
  // X takes the values in ascending mask-bit order, and X, Y, WIDTH, HEIGHT are in that order,
  // matching values.
  const auto mask = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
  // The checked request and xcb_request_check wait for the server; a non-null error, for example a
  // window that has gone, means failure.
  if (auto error = Own(xcb_request_check(m_connection, xcb_configure_window_checked(m_connection, window, mask, values))))
    return false;
  // The window is mapped only after the configure succeeded.
  if (show && Own(xcb_request_check(m_connection, xcb_map_window_checked(m_connection, window)))) return false;
  return true;
}

std::optional<X11Windows::Geometry> X11Windows::GeometryOf(std::uint32_t window) const {
  // Only the size is used from this reply; its x and y are relative to the parent, which may be a
  // frame.
  auto geometry = Own(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
  if (!geometry) return std::nullopt;
  // The position relative to the root: a window manager's frame lies between.
  auto translated = Own(xcb_translate_coordinates_reply(
      m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
  if (!translated) return std::nullopt;
  return Geometry{translated->dst_x, translated->dst_y, geometry->width, geometry->height};
}

bool X11Windows::RequestClose(std::uint32_t window) const {
  const std::uint32_t protocols = Atom("WM_PROTOCOLS"), deleteWindow = Atom("WM_DELETE_WINDOW");
  auto list = Own(xcb_get_property_reply(
      m_connection, xcb_get_property(m_connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 64), nullptr));
  if (!list || list->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
  bool takesDelete = false;
  for (int i = 0; i < xcb_get_property_value_length(list.get()) / 4; ++i) takesDelete = takesDelete || atoms[i] == deleteWindow;
  if (!takesDelete) return false;

  // Zero-initialised, because all 32 bytes of the event go to the server as they stand.
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = protocols;
  event.data.data32[0] = deleteWindow;
  // The second data word is the timestamp that the WM_DELETE_WINDOW message carries.
  event.data.data32[1] = XCB_CURRENT_TIME;
  // With propagation off and an empty event mask, X delivers the event to the client that created
  // the window.
  const auto cookie = xcb_send_event_checked(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                             reinterpret_cast<const char*>(&event));
  // True means the server accepted the send, not that the window has closed.
  return !Own(xcb_request_check(m_connection, cookie));
}

X11Windows::Geometry X11Windows::Screen() const { return Geometry{0, 0, m_width, m_height}; }

}  // namespace platform
