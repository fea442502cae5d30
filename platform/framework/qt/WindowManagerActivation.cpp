/*
 * Finds the _NET_ACTIVE_WINDOW atom over the X connection that Qt already holds, then sends a
 * client message naming the window to the root window of the first screen, where a window manager
 * picks it up. It returns early without sending anything when the application is not on X11, when
 * the atom cannot be obtained, or when no screen is found.
 */
#include "platform/framework/qt/WindowManagerActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform::qt {
namespace {

// Interns NAME with only_if_exists set to 0, so the server creates the atom if it is missing. The
// reply is waited for, released with free, and gives XCB_ATOM_NONE when the request failed.
xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data());
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                       &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

void RequestActivation(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // On a platform other than X11 the native interface is null, so the call does nothing.
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t activeWindow = Atom(connection, "_NET_ACTIVE_WINDOW");
  if (activeWindow == XCB_ATOM_NONE) return;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return;

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  // Qt's winId() gives the native X window id, creating the native window first if the widget does
  // not have one yet.
  message.window = static_cast<xcb_window_t>(window.winId());
  message.type = activeWindow;
  message.data.data32[0] = 2;  // source indication: a task bar or pager, on the person's behalf
  message.data.data32[1] = XCB_CURRENT_TIME;
  message.data.data32[2] = XCB_NONE;
  // Propagate is 0 and the event is sent to the root window with the substructure masks, which a
  // window manager selects to receive requests like this one.
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  // Flushed here so the request leaves at once rather than with Qt's next flush.
  xcb_flush(connection);
}

}  // namespace platform::qt
