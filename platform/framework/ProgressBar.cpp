/*
 * Keeps a progress bar's range and position in the shared window state and its step in m_step, and
 * makes each change inside one UpdateState so readers on other threads see it whole. Every setter
 * clamps the position between the smaller and the larger bound, so a reversed range such as
 * 100...0 works too.
 */
#include "platform/framework/ProgressBar.h"

#include <algorithm>
#include <utility>

namespace platform {

ProgressBar::ProgressBar() : Window(WindowKind::Progress) {
  UpdateState([](WindowInfo& state) {
    state.rangeMin = 0;
    state.rangeMax = 100;
  });
}

void ProgressBar::SetRange(int lower, int upper) {
  UpdateState([&](WindowInfo& state) {
    state.rangeMin = lower;
    state.rangeMax = upper;
    // Narrowing the range pulls the position in: 0...50 turns a position of 80 into 50.
    state.position = std::clamp(state.position, std::min(lower, upper), std::max(lower, upper));
  });
}

void ProgressBar::GetRange(int& lower, int& upper) const {
  const auto range = ReadState([](const WindowInfo& state) { return std::pair{state.rangeMin, state.rangeMax}; });
  lower = range.first;
  upper = range.second;
}

int ProgressBar::SetPos(int position) {
  int previous = 0;
  UpdateState([&](WindowInfo& state) {
    previous = state.position;
    state.position = std::clamp(position, std::min(state.rangeMin, state.rangeMax), std::max(state.rangeMin, state.rangeMax));
  });
  return previous;
}

int ProgressBar::GetPos() const {
  return ReadState([](const WindowInfo& state) { return state.position; });
}

void ProgressBar::SetStep(int step) {
  UpdateState([&](WindowInfo&) { m_step = step; });
}

int ProgressBar::StepIt() {
  int previous = 0;
  UpdateState([&](WindowInfo& state) {
    previous = state.position;
    int next = state.position + m_step;
    // Example: range 0...100, position 95, step 10. Next is 105, which wraps to 0 + 5 = 5.
    if (next > state.rangeMax) next = state.rangeMin + (next - state.rangeMax);
    state.position = std::clamp(next, std::min(state.rangeMin, state.rangeMax), std::max(state.rangeMin, state.rangeMax));
  });
  return previous;
}

}  // namespace platform
