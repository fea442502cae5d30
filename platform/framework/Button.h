#pragma once
// A button: push button, check box or radio button. Click() is what a mouse click does: a check box
// toggles, a radio button becomes checked (and the radio buttons beside it unchecked), then the
// parent receives WM_COMMAND with BN_CLICKED. A pushed state (SetState) is kept for buttons drawn by
// their owner. Threading: Click on the UI thread; state readable and settable from any thread.

#include "platform/framework/Window.h"

namespace platform {

class Button : public Window {
public:
  enum class Style { Push, CheckBox, RadioButton };

  explicit Button(Style style = Style::Push) : Window(WindowKind::Button), m_style(style) {}

  Style GetStyle() const { return m_style; }
  void Click();
  void SetCheck(bool checked);
  bool GetCheck() const;
  void SetState(bool pushed);
  bool GetState() const;

private:
  const Style m_style;
  bool m_pushed{false};  // under the desktop's lock
};

}  // namespace platform
