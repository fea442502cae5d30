/*
 * Stores an RTF document in the window state together with the plain text RtfText makes from it.
 * SetRtf computes the plain text once, before taking the lock, and the getters only read both
 * back.
 */
#include "platform/framework/RichEdit.h"

#include "platform/framework/RtfText.h"

namespace platform {

void RichEdit::SetRtf(const std::string& rtf) {
  const std::string plain = RtfText::ToPlainText(rtf);
  UpdateState([&](WindowInfo& state) {
    state.rtf = rtf;
    state.plainText = plain;
  });
}

std::string RichEdit::GetRtf() const {
  return ReadState([](const WindowInfo& state) { return state.rtf; });
}

std::string RichEdit::GetPlainText() const {
  return ReadState([](const WindowInfo& state) { return state.plainText; });
}

}  // namespace platform
