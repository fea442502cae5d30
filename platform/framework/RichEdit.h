#pragma once
// A rich edit control holding an RTF document. SetRtf replaces the whole contents (what streaming
// RTF in does); the tester reads and narrates the plain text a person would see. SetWindowText
// sets plain text. Threading: any thread.

#include <string>

#include "platform/framework/Window.h"

namespace platform {

class RichEdit : public Window {
public:
  void SetRtf(const std::string& rtf);
  std::string GetRtf() const;
  std::string GetPlainText() const;

protected:
  WindowKind Kind() const override { return WindowKind::RichEdit; }
  void Describe(WindowInfo& info) const override;

private:
  std::string m_rtf;
  std::string m_plain;
};

}  // namespace platform
