#pragma once
// A slider (trackbar): a range (default 0...100), a position clamped into it, and a tick frequency
// kept for looks. Threading: any thread, but SetPosByUser on the UI thread.

#include "platform/framework/Window.h"

namespace platform {

class Slider : public Window {
public:
  Slider();

  void SetRange(int minimum, int maximum);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int position);
  int GetPos() const;
  // A person drags the thumb to POSITION (UI thread): the position is set (clamped into the range)
  // and the parent hears the track's end (WM_VSCROLL for a slider taller than wide, else
  // WM_HSCROLL; wParam TB_ENDTRACK, lParam the slider's handle), as a trackbar tells it.
  void SetPosByUser(int position);
  void SetTicFreq(int frequency);
  int GetTicFreq() const;

private:
  int m_ticFrequency{1};  // under the desktop's lock
};

}  // namespace platform
