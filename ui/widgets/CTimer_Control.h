#pragma once
// The elapsed-time display of the recording panel: an owner-drawn static that shows the time as
// "MM:SS" (or "HH:MM:SS" with hours within the day) in black on white, and can blink in red.
// The owner sets the seconds and repaints. Its window text is the time shown, so the tester reads
// it; the blinking shows on the drawn surface only. UI thread.

#include <string>

#include "platform/framework/StaticText.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DeviceContext.h"

class CTimer_Control : public platform::StaticText {
public:
  static constexpr platform::UINT_PTR kBlinkTimer = 1;
  static constexpr unsigned kBlinkMilliseconds = 500;
  static constexpr platform::COLORREF kAlertColor = platform::RGB(221, 23, 16);

  void SetSeconds(int seconds);
  int GetSeconds() const { return m_seconds; }
  bool IsAlert() const { return m_alert; }
  bool IsBlinkPhaseVisible() const { return m_blinkPhase; }

  void StartBlinking();
  void StopBlinking();

  // The text for SECONDS: negative is "00:00"; hours are taken within the day.
  static std::string FormatTime(int seconds);
  // Paints the item into DC over RECT.
  void DrawItem(platform::DeviceContext& dc, const platform::Rect& rect);
  // What the last paint drew: the surface and its text run (none in the invisible blink phase).
  const platform::Bitmap& Surface() const { return m_surface; }
  const std::vector<platform::TextRun>& DrawnText() const { return m_drawn; }

protected:
  void OnTimer(platform::UINT_PTR id) override;
  void OnPaint() override;

private:
  void RepaintNow();
  void Publish(platform::Drawing drawing);

  int m_seconds{0};
  bool m_alert{false};
  bool m_blinkPhase{true};
  platform::Bitmap m_surface;
  std::vector<platform::TextRun> m_drawn;
};
