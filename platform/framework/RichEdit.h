#pragma once
// A rich edit control holding an RTF document. SetRtf replaces the whole contents (what streaming
// RTF in does); the tester reads and narrates the plain text a person would see. SetWindowText
// sets plain text (and an RTF document made of it). Threading: any thread.

#include <string>

#include "platform/framework/Window.h"

namespace platform {

class RichEdit : public Window {
public:
  RichEdit() : Window(WindowKind::RichEdit) {}

  void SetRtf(const std::string& rtf);
  std::string GetRtf() const;
  std::string GetPlainText() const;
};

}  // namespace platform
