#pragma once
// A static text control: a label or status line. Changes of its text while it is shown are told
// to the tester's narrator. Threading: as Window (text readable and settable from any thread).

#include "platform/framework/Window.h"

namespace platform {

class StaticText : public Window {
public:
  StaticText() : Window(WindowKind::Static) {}
};

}  // namespace platform
