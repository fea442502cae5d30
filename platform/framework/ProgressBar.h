#pragma once
// A progress bar: a range and a position (clamped into the range), with a step for StepIt.
// Threading: any thread (the upload progress handler sets it from its worker).

#include "platform/framework/Window.h"

namespace platform {

class ProgressBar : public Window {
public:
  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Returns the previous position.
  int SetPos(int position);
  int GetPos() const;
  void SetStep(int step);
  int StepIt();

protected:
  WindowKind Kind() const override { return WindowKind::Progress; }
  void Describe(WindowInfo& info) const override;

private:
  int m_lower{0};
  int m_upper{100};
  int m_position{0};
  int m_step{10};
};

}  // namespace platform
