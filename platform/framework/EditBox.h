#pragma once
// An edit box: its text is the window text. SetTextByUser is what typing does: the text changes
// and the parent receives WM_COMMAND with EN_CHANGE. Threading: as Window; SetTextByUser on the UI
// thread.

#include "platform/framework/Window.h"

namespace platform {

class EditBox : public Window {
public:
  EditBox() : Window(WindowKind::Edit) {}

  void SetTextByUser(const std::string& text);
};

}  // namespace platform
