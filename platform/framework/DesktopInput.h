#pragma once
// A person's input on a view, as actions on the desktop: the same steps the tester's commands
// take (a button's Click, an edit box's typing, a slider's drag, a page element's click, value or
// choice, keys in a window, its close box, a message box's answer). Each action is queued to the UI thread in
// order with the program's own messages, and looks for its window again when it runs: a window
// that has gone or is disabled by then takes nothing.
//
// Threading: any thread (views call it from the UI thread, between the program's messages).

#include <string>

#include "platform/base/WinTypes.h"

namespace platform {

class Desktop;

class DesktopInput {
public:
  explicit DesktopInput(Desktop& desktop) : m_desktop(desktop) {}

  void ClickControl(WindowHandle control);
  void TypeInControl(WindowHandle control, const std::string& text);
  void MoveSlider(WindowHandle control, int position);
  void ClickElement(WindowHandle window, const std::string& id);
  void SetElementValue(WindowHandle window, const std::string& id, const std::string& value);
  void PressKeys(WindowHandle window, const std::string& keys);
  void CloseWindow(WindowHandle window);
  void AnswerMessageBox(WindowHandle box, int result);

private:
  Desktop& m_desktop;
};

}  // namespace platform
