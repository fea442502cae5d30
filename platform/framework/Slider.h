#pragma once
// A slider (trackbar): a range (default 0...100), a position clamped into it, and a tick frequency
// kept for looks. Threading: any thread.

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
  void SetTicFreq(int frequency);
  int GetTicFreq() const;

private:
  int m_ticFrequency{1};  // under the desktop's lock
};

}  // namespace platform
