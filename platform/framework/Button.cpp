/*
 * Implements button clicks and state: the check mark lives in the window's WindowInfo and the
 * pushed state in a member, both written through UpdateState and read through ReadState.
 */
#include "platform/framework/Button.h"

namespace platform {

void Button::Click() {
  if (m_style == Style::CheckBox) {
    SetCheck(!GetCheck());
  } else if (m_style == Style::RadioButton) {
    if (Window* parent = GetParent()) {
      for (Window* sibling : parent->Children()) {
        auto* radio = dynamic_cast<Button*>(sibling);
        // Unchecks every other radio-style Button among the parent's children; children that are
        // not Buttons, and push or check buttons, are left alone.
        if (radio != nullptr && radio != this && radio->GetStyle() == Style::RadioButton) radio->SetCheck(false);
      }
    }
    SetCheck(true);
  }
  // wParam packs the control ID into its low word and BN_CLICKED into its high word.
  if (Window* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(GetDlgCtrlID()), BN_CLICKED),
                        static_cast<LPARAM>(Handle()));
}

void Button::SetCheck(bool checked) {
  UpdateState([&](WindowInfo& state) { state.checked = checked; });
}

bool Button::GetCheck() const {
  return ReadState([](const WindowInfo& state) { return state.checked; });
}

void Button::SetState(bool pushed) {
  UpdateState([&](WindowInfo&) { m_pushed = pushed; });
}

bool Button::GetState() const {
  return ReadState([this](const WindowInfo&) { return m_pushed; });
}

}  // namespace platform
