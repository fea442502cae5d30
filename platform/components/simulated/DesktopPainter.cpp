/*
 * Paints a desktop snapshot into a picture: the background, then each shown top-level window with
 * its frame, caption and client area, then its child controls, recursively. Each child is placed
 * relative to its parent and clipped to it. Later painting covers earlier, so the order of windows
 * decides which one is on top. Clips are set on copies of the painter, leaving the caller's
 * painter as it was. The layout helpers return the next free y, so callers stack their content
 * downward.
 */
#include "platform/components/simulated/DesktopPainter.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DeviceContext.h"
#include "platform/movie/Painter.h"
#include "platform/movie/PixelFont.h"

namespace platform {

namespace {

constexpr std::uint32_t kDesktop = Rgb(0x2f, 0x6f, 0x8f);
constexpr std::uint32_t kFace = Rgb(0xec, 0xe9, 0xd8);
constexpr std::uint32_t kShadow = Rgb(0x80, 0x80, 0x80);
constexpr std::uint32_t kLight = Rgb(0xff, 0xff, 0xff);
constexpr std::uint32_t kInk = Rgb(0x10, 0x10, 0x10);
constexpr std::uint32_t kGreyInk = Rgb(0x90, 0x90, 0x90);
constexpr std::uint32_t kCaptionActive = Rgb(0x1d, 0x4e, 0xc4);
constexpr std::uint32_t kCaptionInactive = Rgb(0x7a, 0x96, 0xdf);
constexpr std::uint32_t kAccent = Rgb(0x3c, 0xb0, 0x43);
constexpr std::uint32_t kPage = Rgb(0xfa, 0xfa, 0xff);
constexpr std::uint32_t kLink = Rgb(0x1a, 0x4a, 0xc0);

// TEXT cut into lines at line breaks and wrapped at WIDTH pixels (at spaces where possible).
std::vector<std::string> Lines(std::string_view text, int width) {
  // Kept at least 1: with 0 characters per line, take would be 0 and the inner loop would never
  // empty REST.
  const auto perLine = static_cast<std::size_t>(std::max(1, width / PixelFont::kWidth));
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Using <= lets the text after the last break, even when empty, make a line: empty text gives
  // one empty line, and "a\n" gives "a" and "".
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view rest = text.substr(start, end - start);
    // CRLF line breaks lose their '\r'.
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    // A do-while, so an empty line still gives one entry and keeps its height.
    do {
      std::size_t take = std::min(rest.size(), perLine);
      if (take < rest.size()) {
        // Breaks after the last space in the cut, keeping the space. With 10 per line, "hello
        // world again" gives "hello ", "world " and "again". A space at position 0 is ignored, so
        // that part is cut at the width instead.
        const std::size_t space = rest.substr(0, take).rfind(' ');
        if (space != std::string_view::npos && space > 0) take = space + 1;
      }
      lines.emplace_back(rest.substr(0, take));
      rest.remove_prefix(take);
    } while (!rest.empty());
    start = end + 1;
  }
  return lines;
}

// Returns the y below the last line; the lines are kHeight + 1 pixels apart.
int TextBlock(Painter& painter, int left, int top, int width, std::string_view text, std::uint32_t colour) {
  int y = top;
  for (const std::string& line : Lines(text, width)) {
    painter.Text(left, y, line, colour);
    y += PixelFont::kHeight + 1;
  }
  return y;
}

// The edges are painted after the fill: one-pixel light top and left edges, and shadow bottom and
// right edges.
void Raised(Painter& p, const Rect& r, std::uint32_t face) {
  p.Fill(r.left, r.top, r.right, r.bottom, face);
  p.Fill(r.left, r.top, r.right, r.top + 1, kLight);
  p.Fill(r.left, r.top, r.left + 1, r.bottom, kLight);
  p.Fill(r.left, r.bottom - 1, r.right, r.bottom, kShadow);
  p.Fill(r.right - 1, r.top, r.right, r.bottom, kShadow);
}

void Sunken(Painter& p, const Rect& r, std::uint32_t face) {
  p.Fill(r.left, r.top, r.right, r.bottom, face);
  p.Outline(r.left, r.top, r.right, r.bottom, kShadow);
}

// The image file FILE at LEFT, TOP, its pixels of colour TRANSPARENT (0x00BBGGRR) left out; false
// when it cannot be read.
bool Image(Painter& p, const std::string& file, std::uint32_t transparent, int left, int top) {
  // The file is loaded on each call. Pixels are compared with TRANSPARENT in their COLORREF form
  // before conversion, and each is painted as a 1x1 fill.
  const auto image = Bitmap::LoadPng(file);
  if (!image) return false;
  for (int y = 0; y < image->Height(); ++y)
    for (int x = 0; x < image->Width(); ++x)
      if (const COLORREF pixel = image->GetPixel(x, y); pixel != transparent)
        p.Fill(left + x, top + y, left + x + 1, top + y + 1, Rgb(GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)));
  return true;
}

// The image a control with images shows now: the disabled one when it is not usable, else the
// normal one; empty when it has none.
const std::string& ShownImage(const WindowInfo& control) {
  // Static, so that a reference to it can be returned.
  static const std::string none;
  if (control.images.empty()) return none;
  // Entry 3 serves as the disabled image only when it exists and is non-empty; otherwise the first
  // entry is used.
  if (!control.usable && control.images.size() > 3 && !control.images[3].empty()) return control.images[3];
  return control.images.front();
}

Rect Offset(const Rect& r, int dx, int dy) { return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

void PaintPage(Painter& p, const WindowInfo& window, const Rect& area) {
  p.Fill(area.left, area.top, area.right, area.bottom, kPage);
  // Elements stack downward from 8 pixels below the top, with 10-pixel side margins. y only grows,
  // so once it passes the bottom every later element is skipped.
  int y = area.top + 8;
  const int left = area.left + 10;
  const int width = area.Width() - 20;
  for (const ElementInfo& element : window.elements) {
    if (!element.visible || y >= area.bottom) continue;
    const std::uint32_t ink = element.enabled ? kInk : kGreyInk;
    if (element.kind == "button") {
      const int w = Painter::TextWidth(element.value) + 24;
      const Rect r{left, y, left + w, y + PixelFont::kHeight + 10};
      Raised(p, r, Rgb(0xdd, 0xe6, 0xf6));
      p.Text(left + 12, y + 5, element.value, ink);
      y = r.bottom + 8;
    } else if (element.kind == "input" || element.kind == "textarea" || element.kind == "select") {
      // Fields are at most 360 pixels wide.
      const Rect r{left, y, left + std::min(width, 360), y + PixelFont::kHeight + 8};
      Sunken(p, r, kLight);
      p.Text(left + 4, y + 4, element.value, ink);
      y = r.bottom + 8;
    } else if (element.kind == "radio" || element.kind == "checkbox") {
      const Rect box{left, y + 2, left + 12, y + 14};
      Sunken(p, box, kLight);
      // The check mark fills the 12-pixel box, inset by 3 pixels on each side.
      if (element.checked) p.Fill(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3, kInk);
      y = TextBlock(p, left + 20, y, width - 20, element.value, ink) + 4;
    } else if (element.kind == "a" || element.kind == "link") {
      y = TextBlock(p, left, y, width, element.value, kLink) + 4;
    } else if (!element.value.empty()) {
      y = TextBlock(p, left, y, width, element.value, ink) + 4;
    }
  }
}

std::uint32_t Ink(std::uint32_t colorref) { return Rgb(GetRValue(colorref), GetGValue(colorref), GetBValue(colorref)); }

// A control that paints itself (the countdown, the time display): its fill, its image and its
// texts, each placed in its own rectangle as the control asked.
void PaintDrawing(Painter& p, const Drawing& drawing, const Rect& r) {
  // A negative fill means no fill.
  if (drawing.fill >= 0) p.Fill(r.left, r.top, r.right, r.bottom, Ink(static_cast<std::uint32_t>(drawing.fill)));
  if (!drawing.image.empty()) Image(p, drawing.image, 0xFFFFFFFF, r.left, r.top);
  for (const DrawnText& text : drawing.texts) {
    const Rect area = Offset(text.rect, r.left, r.top);
    // Centring example: an area 100 wide with a text 40 wide puts x at area.left + 30.
    const int x = (text.format & DT_CENTER) ? area.left + (area.Width() - Painter::TextWidth(text.text)) / 2 : area.left;
    const int y = (text.format & DT_VCENTER) ? area.top + (area.Height() - PixelFont::kHeight) / 2 : area.top;
    p.Text(x, y, text.text, Ink(text.color));
  }
}

void PaintControl(Painter& p, const DesktopSnapshot& snapshot, const WindowInfo& control, int originX, int originY) {
  const Rect r = Offset(control.rect, originX, originY);
  const std::uint32_t ink = control.enabled ? kInk : kGreyInk;
  // A self-painting control replaces all other painting: it gets no frame, page or children.
  if (control.drawing.painted) {
    PaintDrawing(p, control.drawing, r);
    return;
  }
  if (const std::string& image = ShownImage(control); !image.empty()) {
    // Media buttons and the countdown: their image, and a text over it (the countdown's digit),
    // centred, in the control's own colour.
    if (!Image(p, image, control.transparentColor, r.left, r.top)) Raised(p, r, kFace);
    // Image buttons show no text. For other kinds, a negative textColor means the default dark
    // ink.
    if (control.kind != WindowKind::Button && !control.text.empty()) {
      const auto colour = control.textColor >= 0 ? static_cast<COLORREF>(control.textColor) : RGB(0x10, 0x10, 0x10);
      p.Text(r.left + (r.Width() - Painter::TextWidth(control.text)) / 2, r.top + (r.Height() - PixelFont::kHeight) / 2,
             control.text, Rgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    }
    return;
  }
  switch (control.kind) {
    case WindowKind::Button:
      Raised(p, r, kFace);
      p.Text(r.left + std::max(4, (r.Width() - Painter::TextWidth(control.text)) / 2),
             r.top + std::max(2, (r.Height() - PixelFont::kHeight) / 2), control.text, ink);
      break;
    case WindowKind::Edit:
      Sunken(p, r, kLight);
      TextBlock(p, r.left + 3, r.top + 3, r.Width() - 6, control.text, ink);
      break;
    case WindowKind::RichEdit:
      p.Fill(r.left, r.top, r.right, r.bottom, kLight);
      TextBlock(p, r.left + 3, r.top + 2, r.Width() - 6, control.plainText, ink);
      break;
    case WindowKind::Progress: {
      Sunken(p, r, kLight);
      // span is at least 1, so an empty or inverted range does not divide by zero. With range
      // 0..100, position 25 and a width of 104, 25 pixels are filled.
      const int span = std::max(1, control.rangeMax - control.rangeMin);
      const int filled = (r.Width() - 4) * std::clamp(control.position - control.rangeMin, 0, span) / span;
      p.Fill(r.left + 2, r.top + 2, r.left + 2 + filled, r.bottom - 2, kAccent);
      break;
    }
    case WindowKind::Slider: {
      const int mid = (r.top + r.bottom) / 2;
      p.Fill(r.left + 4, mid - 2, r.right - 4, mid + 2, kShadow);
      const int span = std::max(1, control.rangeMax - control.rangeMin);
      // The thumb travels over Width - 16: a 4-pixel margin, an 8-pixel thumb and a 4-pixel
      // margin. With a width of 116, position 50 of 0..100 puts x at left + 54.
      const int x = r.left + 4 + (r.Width() - 16) * std::clamp(control.position - control.rangeMin, 0, span) / span;
      Raised(p, Rect{x, r.top + 2, x + 8, r.bottom - 2}, kFace);
      break;
    }
    default:
      if (!control.text.empty()) TextBlock(p, r.left, r.top, r.Width(), control.text, ink);
      break;
  }
  if (control.page >= 0 || !control.elements.empty()) PaintPage(p, control, r);
  // Children absent from the snapshot or not shown are skipped; the rest are clipped to this
  // control.
  for (const WindowHandle child : control.children)
    if (const WindowInfo* info = snapshot.Find(child); info && info->shown) {
      Painter inner = p;
      inner.Clip(r.left, r.top, r.right, r.bottom);
      PaintControl(inner, snapshot, *info, r.left, r.top);
    }
}

void PaintWindow(Painter& screen, const DesktopSnapshot& snapshot, const WindowInfo& window, bool active) {
  const Rect& r = window.rect;
  Painter p = screen;
  Raised(p, r, kFace);
  p.Outline(r.left, r.top, r.right, r.bottom, Rgb(0x40, 0x40, 0x40));
  // The frame is kFrame thick on each side; the caption sits inside it, kCaption tall.
  const int f = DesktopPainter::kFrame;
  const Rect caption{r.left + f, r.top + f, r.right - f, r.top + f + DesktopPainter::kCaption};
  p.Fill(caption.left, caption.top, caption.right, caption.bottom, active ? kCaptionActive : kCaptionInactive);
  {
    Painter title = p;
    // The title is clipped 6 pixels inside the caption and vertically centred.
    title.Clip(caption.left + 6, caption.top, caption.right - 6, caption.bottom);
    title.Text(caption.left + 6, caption.top + (DesktopPainter::kCaption - PixelFont::kHeight) / 2, window.ReadableText(), kLight);
  }
  const Rect client{r.left + f, caption.bottom, r.right - f, r.bottom - f};
  p.Clip(client.left, client.top, client.right, client.bottom);
  // A message box with no child controls has its text drawn directly in the client area.
  if (window.kind == WindowKind::MessageBox && window.children.empty())
    TextBlock(p, client.left + 12, client.top + 12, client.Width() - 24, window.text, kInk);
  if (window.page >= 0 || !window.elements.empty()) PaintPage(p, window, client);
  for (const WindowHandle child : window.children)
    if (const WindowInfo* info = snapshot.Find(child); info && info->shown) PaintControl(p, snapshot, *info, client.left, client.top);
}

}  // namespace

Picture DesktopPainter::Paint(const DesktopSnapshot& snapshot, int width, int height) {
  // Starts fully filled with the desktop colour.
  Picture picture(width, height, kDesktop);
  Painter painter(picture);
  std::vector<const WindowInfo*> order = snapshot.ShownTopLevel();
  std::reverse(order.begin(), order.end());  // least recently activated first
  // stable_partition keeps the activation order within each group and puts topmost windows last,
  // so they are painted over the rest.
  std::stable_partition(order.begin(), order.end(), [](const WindowInfo* w) { return !w->topMost; });
  for (const WindowInfo* window : order) PaintWindow(painter, snapshot, *window, window->handle == snapshot.active);
  return picture;
}

}  // namespace platform
