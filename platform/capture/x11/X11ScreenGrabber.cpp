/*
 * Grabs the root window of an X display through an MIT-SHM segment and draws the pointer image
 * onto it. Open builds a Connection (the xcb link, the screen size, a System V segment attached to
 * the server, and whether XFixes can give the cursor) and keeps it only if every step succeeds.
 * Take has the server write the root window into the segment, copies it into the caller's Picture
 * and draws the cursor. The Connection's destructor releases whatever was made.
 */
#include "platform/capture/x11/X11ScreenGrabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform {

struct X11ScreenGrabber::Connection {
  xcb_connection_t* xcb{nullptr};
  xcb_window_t root{0};
  int width{0};
  int height{0};
  int shmId{-1};
  void* shmData{nullptr};
  xcb_shm_seg_t segment{0};
  bool attached{false};
  bool cursor{false};

  // Each step runs only if its resource was made, so a half-built connection left by a failed Open
  // is torn down too; the flush sends the queued detach before the link closes.
  ~Connection() {
    if (attached) xcb_shm_detach(xcb, segment);
    if (xcb) xcb_flush(xcb);
    if (shmData) shmdt(shmData);
    if (shmId >= 0) shmctl(shmId, IPC_RMID, nullptr);
    if (xcb) xcb_disconnect(xcb);
  }
};

namespace {

template <typename T>
struct FreeReply {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Draws the pointer image (premultiplied ARGB) with its top-left at X, Y.
void DrawCursor(Picture& picture, const std::uint32_t* argb, int width, int height, int x, int y) {
  // Both loops start at the first row and column that lie inside the picture and stop at its
  // edges, so a pointer partly off screen is clipped.
  for (int cy = std::max(0, -y); cy < height && y + cy < picture.height; ++cy) {
    std::uint32_t* row = picture.Row(y + cy);
    for (int cx = std::max(0, -x); cx < width && x + cx < picture.width; ++cx) {
      const std::uint32_t over = argb[cy * width + cx];
      const std::uint32_t alpha = over >> 24;
      if (alpha == 0) continue;
      const std::uint32_t under = row[x + cx];
      std::uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        // This is the premultiplied "over" blend applied to blue, green and red, leaving the
        // result's top byte 0. For example, with alpha 128, a pointer channel of 100 and a
        // background of 200, the result is 100 + 200*127/255 = 199. The min clamps a sum above
        // 255.
        const std::uint32_t c = ((over >> shift) & 0xFF) + ((under >> shift) & 0xFF) * (255 - alpha) / 255;
        out |= std::min<std::uint32_t>(c, 255) << shift;
      }
      row[x + cx] = out;
    }
  }
}

}  // namespace

X11ScreenGrabber::X11ScreenGrabber(std::string display) : m_display(std::move(display)) {}

X11ScreenGrabber::~X11ScreenGrabber() = default;

ScreenSourceFactory X11ScreenGrabber::Factory(std::string display) {
  return [display] { return std::make_unique<X11ScreenGrabber>(display); };
}

bool X11ScreenGrabber::Open(std::string* why) {
  m_connection.reset();
  auto c = std::make_unique<Connection>();
  const char* name = m_display.empty() ? nullptr : m_display.c_str();
  const std::string shown = name ? name : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(DISPLAY not set)");
  int screenNumber = 0;
  c->xcb = xcb_connect(name, &screenNumber);
  if (xcb_connection_has_error(c->xcb)) return Fail(why, "cannot open the X display " + shown);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c->xcb));
  // xcb_connect reports the screen number taken from the display name, and the roots iterator is
  // stepped forward to that screen.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return Fail(why, "the X display " + shown + " has no screen " + std::to_string(screenNumber));
  const xcb_screen_t* screen = screens.data;
  c->root = screen->root;
  c->width = screen->width_in_pixels;
  c->height = screen->height_in_pixels;
  if (screen->root_depth != 24 && screen->root_depth != 32)
    return Fail(why, "the X display " + shown + " is " + std::to_string(screen->root_depth) + " bits deep; grabbing needs 24 or 32");

  Reply<xcb_shm_query_version_reply_t> shm(xcb_shm_query_version_reply(c->xcb, xcb_shm_query_version(c->xcb), nullptr));
  if (!shm) return Fail(why, "the X display " + shown + " has no shared-memory extension (MIT-SHM)");
  // Four bytes per pixel, matching the 32-bit pixels that the depth check above requires.
  const std::size_t bytes = static_cast<std::size_t>(c->width) * static_cast<std::size_t>(c->height) * 4;
  c->shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (c->shmId < 0) return Fail(why, std::string("cannot make a shared-memory segment: ") + std::strerror(errno));
  c->shmData = shmat(c->shmId, nullptr, 0);
  if (c->shmData == reinterpret_cast<void*>(-1)) {
    c->shmData = nullptr;
    return Fail(why, std::string("cannot map the shared-memory segment: ") + std::strerror(errno));
  }
  c->segment = xcb_generate_id(c->xcb);
  xcb_generic_error_t* error = xcb_request_check(c->xcb, xcb_shm_attach_checked(c->xcb, c->segment, static_cast<std::uint32_t>(c->shmId), 0));
  if (error) {
    std::free(error);
    return Fail(why, "the X display " + shown + " cannot attach shared memory (is it on another machine?)");
  }
  c->attached = true;
  // Gone once both sides have detached.
  shmctl(c->shmId, IPC_RMID, nullptr);
  // Cleared so that the destructor does not call shmctl again.
  c->shmId = -1;

  Reply<xcb_xfixes_query_version_reply_t> fixes(
      xcb_xfixes_query_version_reply(c->xcb, xcb_xfixes_query_version(c->xcb, 4, 0), nullptr));
  // Cursor drawing needs XFixes 1 or later; without it, Take grabs the screen alone.
  c->cursor = fixes && fixes->major_version >= 1;
  m_connection = std::move(c);
  if (why) why->clear();
  return true;
}

ScreenSource::Grab X11ScreenGrabber::Take(Picture& picture) {
  Connection* c = m_connection.get();
  if (!c) return Grab::Failed;
  const auto imageCookie = xcb_shm_get_image(c->xcb, c->root, 0, 0, static_cast<std::uint16_t>(c->width),
                                             static_cast<std::uint16_t>(c->height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, c->segment, 0);
  // Both requests are sent before either reply is awaited, so the two share one round trip.
  const auto cursorCookie = c->cursor ? xcb_xfixes_get_cursor_image(c->xcb) : xcb_xfixes_get_cursor_image_cookie_t{};
  Reply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(c->xcb, imageCookie, nullptr));
  Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(c->cursor ? xcb_xfixes_get_cursor_image_reply(c->xcb, cursorCookie, nullptr) : nullptr);
  if (!image) return Grab::Failed;
  // The picture is reallocated only when its size differs, so a picture reused across grabs keeps
  // its buffer.
  if (picture.width != c->width || picture.height != c->height) picture = Picture(c->width, c->height);
  const auto* in = static_cast<const std::uint32_t*>(c->shmData);
  std::uint32_t* out = picture.pixels.data();
  const std::size_t count = picture.pixels.size();
  // Keeps the low 24 bits as RGB and zeroes the top byte, whatever the server put there.
  for (std::size_t i = 0; i < count; ++i) out[i] = in[i] & 0x00FFFFFFu;
  if (cursor) {
    const std::uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    // Subtracting the hotspot places the image's top-left corner so that the hotspot lands on the
    // pointer position.
    DrawCursor(picture, argb, cursor->width, cursor->height, cursor->x - cursor->xhot, cursor->y - cursor->yhot);
  }
  return Grab::Changed;
}

}  // namespace platform
