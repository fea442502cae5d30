#include "ui/CMediaButton.h"

using namespace platform;

namespace {

constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;

}  // namespace

// The button is owner-drawn and clips its siblings: it has no face of its own, the panel paints it.

bool CMediaButton::LoadBitmaps(int normal, int selected, int focus, int disabled) {
  const bool ok = m_normal.LoadBitmap(normal);
  if (selected) m_selected.LoadBitmap(selected);
  if (focus) m_focus.LoadBitmap(focus);
  if (disabled) m_disabled.LoadBitmap(disabled);
  // Views that draw real windows show the same images from their files.
  const auto file = [](int id, const CBLBitmap& bitmap) { return id && !bitmap.IsEmpty() ? CBLBitmap::ResourcePath(id) : std::string(); };
  std::vector<std::string> images{file(normal, m_normal), file(selected, m_selected), file(focus, m_focus),
                                  file(disabled, m_disabled)};
  const COLORREF transparent = m_normal.GetTransparentColor();
  UpdateState([&](WindowInfo& state) {
    state.images = std::move(images);
    state.transparentColor = transparent;
  });
  return ok;
}

const CBLBitmap& CMediaButton::CurrentBitmap() const {
  if (!IsWindowEnabled() && !m_disabled.IsEmpty()) return m_disabled;
  if (GetState() && !m_selected.IsEmpty()) return m_selected;
  return m_normal;
}

bool CMediaButton::TrackMouseEvent() {
  // Leave and hover notifications with a hover time of 1 ms; the desktop always grants them.
  return IsCreated();
}

void CMediaButton::OnMouseMove() {
  if (!m_tracking) m_tracking = TrackMouseEvent();
}

void CMediaButton::OnMouseHover() {
  m_hover = true;
  SetState(true);
  Invalidate();
}

void CMediaButton::OnMouseLeave() {
  m_tracking = false;
  m_hover = false;
  SetState(false);
  Invalidate();
}

LRESULT CMediaButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message passes the tooltip first (created, inactive, on first use).
  if (!m_toolTip.created) {
    m_toolTip.created = true;
    m_toolTip.active = false;
  }
  ++m_toolTip.relayed;
  switch (message) {
    case WM_MOUSEMOVE: OnMouseMove(); return 0;
    case WM_MOUSEHOVER: OnMouseHover(); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    default: return Button::WindowProc(message, wParam, lParam);
  }
}
