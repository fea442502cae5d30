/*
 * Draws the pre-recording countdown into an off-screen surface and publishes that picture for
 * views, advancing the count from a one-second timer. A process-wide pointer names the live
 * countdown. The timer callback reaches the object through that pointer rather than through a
 * captured one, and the destructor clears the pointer only if it still points at this object.
 */
#include "ui/widgets/CCountdownTimer.h"

#include <algorithm>
#include <atomic>

#include "platform/system/ScreenMetrics.h"
#include "ui/widgets/PaintedDrawing.h"

using namespace platform;

namespace {

std::atomic<CCountdownTimer*> g_currentCountdown{nullptr};

}  // namespace

CCountdownTimer::CCountdownTimer(Window* parent, const Rect& rect) {
  g_currentCountdown = this;
  m_count = m_startCount;
  // With 18 points at 96 dpi the height is 180; the floor of 1 keeps a zero dpi from dividing.
  const int dpi = std::max(QueryScreenMetrics().dpi, 1);
  m_font.height = m_pointSize * 960 / dpi;
  m_font.weight = 700;
  m_font.charSet = 1;
  m_font.faceName = m_fontName.substr(0, 31);
  m_largeCount.LoadBitmap(kLargeCountBitmap);
  m_smallCount.LoadBitmap(kSmallCountBitmap);
  Create(CreateParams{"CCountdownTimer", rect, parent, 1, false, true});
}

CCountdownTimer::~CCountdownTimer() {
  if (m_running) Stop();
  CCountdownTimer* self = this;
  // The pointer is cleared only if no newer countdown has replaced it.
  g_currentCountdown.compare_exchange_strong(self, nullptr);
}

CCountdownTimer* CCountdownTimer::Current() { return g_currentCountdown; }

int CCountdownTimer::OnCreate() {
  ShowWindow(SW_HIDE);
  return 0;
}

LRESULT CCountdownTimer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;  // no background erase: the painting covers it
  return Window::WindowProc(message, wParam, lParam);
}

void CCountdownTimer::Start() {
  if (m_running) return;
  m_count = m_startCount;
  SetTimer(kTimerId, m_interval, [](UINT_PTR) {
    if (CCountdownTimer* countdown = Current()) countdown->TimerProc();
  });
  m_running = true;
  ShowWindow(SW_SHOW);
  Invalidate();
}

void CCountdownTimer::Stop() {
  if (IsCreated()) {
    KillTimer(kTimerId);
    ShowWindow(SW_HIDE);
  }
  m_running = false;
}

void CCountdownTimer::TimerProc() {
  // A count of 5 paints 4, and so on down to 2, which paints 1. The tick that finds 1 leaves 0 and
  // stops, so 0 is never painted.
  const int before = m_count--;
  if (before != 1)
    Invalidate();
  else if (m_running)
    Stop();
}

void CCountdownTimer::OnPaint() {
  if (!m_running) return;
  const Rect window = GetWindowRect();
  const Rect client{0, 0, window.Width(), window.Height()};
  // The surface is remade only when the window size changes.
  if (m_surface.Width() != client.right || m_surface.Height() != client.bottom)
    m_surface = Bitmap(client.right, client.bottom, false, m_backgroundColor);
  DeviceContext dc;
  dc.SelectObject(&m_surface);
  DeviceContext imageDC = DeviceContext::CreateCompatibleDC(dc);
  const std::string text = std::to_string(m_count);
  const LogFont oldFont = dc.SelectFont(m_font);
  const COLORREF oldText = dc.SetTextColor(m_textColor);
  const COLORREF oldBk = dc.SetBkColor(m_backgroundColor);
  // With a start of 5 and a threshold of 2, counts above 3 (5 and 4) show the large image with no
  // text. Counts 3, 2 and 1 show the small image with the digit drawn over it.
  if (m_count > m_startCount - m_threshold) {
    imageDC.SelectObject(&m_largeCount);
    dc.BitBlt(0, 0, m_largeCount.Width(), m_largeCount.Height(), imageDC, 0, 0, SRCCOPY);
    m_shown = Shown::LargeCount;
    m_lastText.clear();
  } else {
    imageDC.SelectObject(&m_smallCount);
    dc.BitBlt(0, 0, m_smallCount.Width(), m_smallCount.Height(), imageDC, 0, 0, SRCCOPY);
    dc.DrawText(text, client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    m_shown = Shown::SmallCount;
    m_lastText = text;
  }
  // The previous colours and font are restored before the text runs are taken for the published
  // drawing.
  dc.SetTextColor(oldText);
  dc.SetBkColor(oldBk);
  dc.SelectFont(oldFont);
  // Views that draw real windows show the same picture and count.
  const int image = m_shown == Shown::LargeCount ? kLargeCountBitmap : kSmallCountBitmap;
  platform::Drawing drawing = PaintedDrawing(m_backgroundColor, CBLBitmap::ResourcePath(image), dc.TextRuns());
  UpdateState([&](WindowInfo& state) {
    // The drawing is stored only when it differs from the current one.
    if (state.drawing != drawing) state.drawing = std::move(drawing);
  });
}
