/*
 * Draws a picture of the active window for a screenshot. It takes one desktop snapshot, fills a
 * bitmap of the window's size with the face colour, and adds a caption band for message boxes and
 * windows with page elements. It then draws each shown child control recursively at its parent's
 * offset, outlines the whole and saves it as PNG. Failures come back as a reason, and success as
 * nothing.
 */
#include "platform/framework/TextView.h"

#include <algorithm>

#include "platform/framework/Desktop.h"
#include "platform/graphics/Bitmap.h"

namespace platform {
namespace {

constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kFrame = RGB(100, 100, 100);
constexpr COLORREF kCaption = RGB(0, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFill = RGB(6, 176, 37);

// Clips to the bitmap, so rectangles partly or wholly outside it draw only what fits or nothing.
void Fill(Bitmap& bitmap, const Rect& rect, COLORREF color) {
  for (int y = std::max(rect.top, 0); y < std::min(rect.bottom, bitmap.Height()); ++y)
    for (int x = std::max(rect.left, 0); x < std::min(rect.right, bitmap.Width()); ++x) bitmap.SetPixel(x, y, color);
}

// Four one-pixel edges inside RECT. A rectangle one pixel wide or high becomes a solid line.
void Outline(Bitmap& bitmap, const Rect& rect, COLORREF color) {
  Fill(bitmap, {rect.left, rect.top, rect.right, rect.top + 1}, color);
  Fill(bitmap, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, color);
  Fill(bitmap, {rect.left, rect.top, rect.left + 1, rect.bottom}, color);
  Fill(bitmap, {rect.right - 1, rect.top, rect.right, rect.bottom}, color);
}

// Loads the PNG on every call. An image that cannot be loaded is skipped silently, and pixels
// equal to TRANSPARENT are left as drawn beneath.
void DrawImage(Bitmap& bitmap, const std::string& file, COLORREF transparent, int left, int top) {
  const auto image = Bitmap::LoadPng(file);
  if (!image) return;
  for (int y = 0; y < image->Height(); ++y)
    for (int x = 0; x < image->Width(); ++x)
      if (const COLORREF pixel = image->GetPixel(x, y); pixel != transparent) bitmap.SetPixel(left + x, top + y, pixel);
}

void DrawControl(Bitmap& bitmap, const DesktopSnapshot& snapshot, const WindowInfo& control, int left, int top) {
  if (!control.shown) return;
  // Control rectangles are relative to the parent, so they are shifted by the parent's drawn
  // origin.
  const Rect rect{left + control.rect.left, top + control.rect.top, left + control.rect.right, top + control.rect.bottom};
  // span is at least 1, so an empty or inverted range cannot divide by zero, and part is clamped
  // into 0..span. Example: range 0..100 at 50 on a 102-pixel progress bar fills (102-2)*50/100 =
  // 50 pixels inside the frame.
  const int span = std::max(1, control.rangeMax - control.rangeMin);
  const int part = std::clamp(control.position - control.rangeMin, 0, span);
  switch (control.kind) {
    case WindowKind::Button:
      if (!control.images.empty() && !control.images.front().empty()) {
        // A fourth image, when present and non-empty, stands for the disabled look. Otherwise the
        // first image is used in every state.
        const std::string& disabled = control.images.size() > 3 ? control.images[3] : std::string();
        DrawImage(bitmap, !control.usable && !disabled.empty() ? disabled : control.images.front(),
                  control.transparentColor, rect.left, rect.top);
      } else {
        Outline(bitmap, rect, kFrame);
      }
      break;
    case WindowKind::Edit:
    case WindowKind::RichEdit:
      Fill(bitmap, rect, kWhite);
      break;
    case WindowKind::Progress:
      Outline(bitmap, rect, kFrame);
      Fill(bitmap, {rect.left + 1, rect.top + 1, rect.left + 1 + (rect.Width() - 2) * part / span, rect.bottom - 1}, kFill);
      break;
    case WindowKind::Slider: {
      const int middle = (rect.top + rect.bottom) / 2;
      Fill(bitmap, {rect.left, middle - 1, rect.right, middle + 1}, kFrame);
      // The 8-pixel thumb travels over width minus 8, so at the range maximum it ends flush with
      // the right edge.
      const int x = rect.left + (rect.Width() - 8) * part / span;
      Fill(bitmap, {x, rect.top, x + 8, rect.bottom}, kCaption);
      break;
    }
    default:
      break;
  }
  // Children are drawn after their parent with the parent's origin. A hidden control returns early
  // above, so its whole subtree is left out.
  for (const WindowHandle child : control.children)
    if (const WindowInfo* info = snapshot.Find(child)) DrawControl(bitmap, snapshot, *info, rect.left, rect.top);
}

}  // namespace

std::optional<std::string> TextView::SaveScreenshot(const std::filesystem::path& file) {
  if (m_desktop == nullptr) return std::string("the view is not attached");
  const DesktopSnapshot snapshot = m_desktop->Snapshot();
  const WindowInfo* active = snapshot.Active();
  if (active == nullptr) return std::string("there is no active window");
  // The size is clamped to 1..8192 so an empty or huge window still gives a bitmap of bounded
  // size.
  const int width = std::clamp(active->rect.Width(), 1, 8192);
  const int height = std::clamp(active->rect.Height(), 1, 8192);
  Bitmap bitmap(width, height, false, kFace);
  if (active->kind == WindowKind::MessageBox || !active->elements.empty())
    Fill(bitmap, {0, 0, width, std::min(height, 18)}, kCaption);  // dialogs: a caption band
  for (const WindowHandle child : active->children)
    if (const WindowInfo* info = snapshot.Find(child)) DrawControl(bitmap, snapshot, *info, 0, 0);
  // Drawn last so the window frame lies over any control reaching the edges.
  Outline(bitmap, {0, 0, width, height}, kFrame);
  if (!bitmap.SavePng(file.string())) return "cannot write " + file.string();
  return std::nullopt;
}

}  // namespace platform
