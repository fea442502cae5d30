#pragma once
// The five-second countdown shown before a recording starts: a hidden borderless child that, once
// started, counts 5 … 1, one step a second, and hides itself at zero. 5 and 4 show the large-count
// image; 3, 2 and 1 the small-count image with the digit over it. Only one countdown exists at a
// time (Current()). UI thread.

#include <atomic>
#include <string>

#include "platform/framework/Window.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DeviceContext.h"
#include "ui/widgets/CBLBitmap.h"

class CCountdownTimer : public platform::Window {
public:
  static constexpr platform::UINT_PTR kTimerId = 1;
  static constexpr int kLargeCountBitmap = 197;
  static constexpr int kSmallCountBitmap = 195;

  enum class Shown { Nothing, LargeCount, SmallCount };

  // Creates the hidden child "CCountdownTimer" (control id 1) in RECT of PARENT.
  CCountdownTimer(platform::Window* parent, const platform::Rect& rect);
  ~CCountdownTimer() override;

  static CCountdownTimer* Current();

  // If not running: count from the start count, start the timer, show the window.
  void Start();
  bool IsRunning() const { return m_running; }
  int Count() const { return m_count; }
  int StartCount() const { return m_startCount; }
  const platform::LogFont& Font() const { return m_font; }

  // What the last paint showed.
  Shown LastShown() const { return m_shown; }
  std::string LastText() const { return m_lastText; }
  const platform::Bitmap& Surface() const { return m_surface; }

protected:
  int OnCreate() override;
  void OnPaint() override;
  platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;

private:
  void TimerProc();
  void Stop();

  std::string m_fontName{"Arial"};
  int m_pointSize{18};
  platform::COLORREF m_backgroundColor{platform::RGB(0x20, 0x20, 0x20)};
  platform::COLORREF m_textColor{platform::RGB(224, 224, 0)};
  int m_startCount{5};
  int m_threshold{2};
  unsigned m_interval{1000};
  int m_count{5};
  bool m_running{false};
  platform::LogFont m_font;
  CBLBitmap m_largeCount;
  CBLBitmap m_smallCount;

  Shown m_shown{Shown::Nothing};
  std::string m_lastText;
  platform::Bitmap m_surface;
};
