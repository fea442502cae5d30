/*
 * Formats seconds as a clock text and keeps the window text equal to it. The time is painted black
 * on white, or, while blinking, red in alternating half-second phases.
 */
#include "ui/widgets/CTimer_Control.h"

#include <cstdio>

#include "ui/widgets/PaintedDrawing.h"

using namespace platform;

std::string CTimer_Control::FormatTime(int seconds) {
  if (seconds < 0) return "00:00";
  const int hours = seconds / 3600;
  // Whole days are dropped from the hours. 3725 gives "01:02:05"; 90000 gives 25 hours less 24,
  // "01:00:00"; 86400 gives "00:00".
  const int hoursInDay = hours - 24 * (seconds / 86400);
  const int minutes = (seconds / 60) % 60;
  const int secs = seconds % 60;
  char text[16];
  if (hoursInDay == 0)
    std::snprintf(text, sizeof text, "%02d:%02d", minutes, secs);
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hoursInDay, minutes, secs);
  return text;
}

void CTimer_Control::SetSeconds(int seconds) {
  m_seconds = seconds;
  const std::string text = FormatTime(seconds);
  // The text is set only when it changes.
  if (GetWindowText() != text) SetWindowText(text);
}

void CTimer_Control::DrawItem(DeviceContext& dc, const Rect& rect) {
  dc.FillSolidRect(rect, RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  // In the hidden blink phase only the white fill is drawn.
  if (m_alert && !m_blinkPhase) return;
  const COLORREF old = dc.SetTextColor(m_alert ? kAlertColor : RGB(0, 0, 0));
  dc.DrawText(FormatTime(m_seconds), rect, DT_VCENTER | DT_SINGLELINE);
  dc.SetTextColor(old);
}

void CTimer_Control::OnPaint() {
  const Rect window = GetWindowRect();
  const Rect client{0, 0, window.Width(), window.Height()};
  if (m_surface.Width() != client.right || m_surface.Height() != client.bottom)
    m_surface = Bitmap(client.right, client.bottom);
  DeviceContext dc;
  dc.SelectObject(&m_surface);
  DrawItem(dc, client);
  m_drawn = dc.TextRuns();
  // Views that draw real windows show the same: white, and the time unless the blink hides it.
  Publish(PaintedDrawing(RGB(255, 255, 255), {}, m_drawn));
}

void CTimer_Control::Publish(platform::Drawing drawing) {
  UpdateState([&](WindowInfo& state) {
    if (state.drawing != drawing) state.drawing = std::move(drawing);
  });
}

void CTimer_Control::RepaintNow() {
  if (IsCreated()) {
    Invalidate();
    UpdateWindow();
  } else {
    // Without a window, the surface and the published drawing are still updated directly.
    OnPaint();
  }
}

void CTimer_Control::StartBlinking() {
  if (IsCreated()) KillTimer(kBlinkTimer);
  m_alert = false;
  m_blinkPhase = true;
  // Paints once in the normal state, then switches to red in the hidden phase, so the first timer
  // tick 500 ms later shows the red time.
  RepaintNow();
  if (IsCreated()) SetTimer(kBlinkTimer, kBlinkMilliseconds);
  m_alert = true;
  m_blinkPhase = false;
  RepaintNow();
}

void CTimer_Control::StopBlinking() {
  if (IsCreated()) KillTimer(kBlinkTimer);
  m_alert = false;
  m_blinkPhase = true;
  RepaintNow();
}

void CTimer_Control::OnTimer(UINT_PTR id) {
  if (id != kBlinkTimer) return;
  m_blinkPhase = !m_blinkPhase;
  Invalidate();
}
