#pragma once
// A progress bar: a range (default 0...100) and a position clamped into it, with a step for
// StepIt. Threading: any thread (the upload progress handler sets it from its worker).

#include "platform/framework/Window.h"

namespace platform {

class ProgressBar : public Window {
public:
  ProgressBar();

  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Returns the previous position.
  int SetPos(int position);
  int GetPos() const;
  void SetStep(int step);
  // Advances by the step, wrapping to the lower bound past the upper one; returns the previous position.
  int StepIt();

private:
  int m_step{10};  // under the desktop's lock
};

}  // namespace platform
