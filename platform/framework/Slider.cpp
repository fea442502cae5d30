/*
 * A trackbar whose range, position and tick frequency are all read and written inside ReadState
 * and UpdateState callbacks. Positions are kept inside the range by clamping, and a move by the
 * user also notifies the parent.
 */
#include "platform/framework/Slider.h"

#include <algorithm>

namespace platform {

Slider::Slider() : Window(WindowKind::Slider) {
  UpdateState([](WindowInfo& state) {
    state.rangeMin = 0;
    state.rangeMax = 100;
  });
}

void Slider::SetRange(int minimum, int maximum) {
  UpdateState([&](WindowInfo& state) {
    state.rangeMin = minimum;
    state.rangeMax = maximum;
    // min and max let a reversed range work, since std::clamp needs its low bound first:
    // SetRange(50, 10) with position 70 leaves 50.
    state.position = std::clamp(state.position, std::min(minimum, maximum), std::max(minimum, maximum));
  });
}

int Slider::GetRangeMin() const {
  return ReadState([](const WindowInfo& state) { return state.rangeMin; });
}

int Slider::GetRangeMax() const {
  return ReadState([](const WindowInfo& state) { return state.rangeMax; });
}

void Slider::SetPos(int position) {
  UpdateState([&](WindowInfo& state) {
    state.position = std::clamp(position, std::min(state.rangeMin, state.rangeMax), std::max(state.rangeMin, state.rangeMax));
  });
}

int Slider::GetPos() const {
  return ReadState([](const WindowInfo& state) { return state.position; });
}

void Slider::SetPosByUser(int position) {
  SetPos(position);
  constexpr WPARAM kEndTrack = 8;  // TB_ENDTRACK
  const Rect rect = GetWindowRect();
  if (Window* parent = GetParent())
    parent->SendMessage(rect.Height() > rect.Width() ? WM_VSCROLL : WM_HSCROLL, kEndTrack,
                        static_cast<LPARAM>(Handle()));
}

void Slider::SetTicFreq(int frequency) {
  // The member is written inside UpdateState only so that the desktop's lock is held while
  // writing.
  UpdateState([&](WindowInfo&) { m_ticFrequency = frequency; });
}

int Slider::GetTicFreq() const {
  return ReadState([this](const WindowInfo&) { return m_ticFrequency; });
}

}  // namespace platform
