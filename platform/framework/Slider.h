#pragma once
// A slider (trackbar): a range, a position clamped into it, and a tick frequency kept for looks.
// Threading: any thread.

#include "platform/framework/Window.h"

namespace platform {

class Slider : public Window {
public:
  void SetRange(int minimum, int maximum);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int position);
  int GetPos() const;
  void SetTicFreq(int frequency);
  int GetTicFreq() const;

protected:
  WindowKind Kind() const override { return WindowKind::Slider; }
  void Describe(WindowInfo& info) const override;

private:
  int m_minimum{0};
  int m_maximum{100};
  int m_position{0};
  int m_ticFrequency{1};
};

}  // namespace platform
