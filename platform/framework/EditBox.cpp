/*
 * Sets the text as a person typing would: the window text changes first, then the parent hears
 * EN_CHANGE with this control's id and handle.
 */
#include "platform/framework/EditBox.h"

namespace platform {

void EditBox::SetTextByUser(const std::string& text) {
  SetWindowText(text);
  if (Window* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(GetDlgCtrlID()), EN_CHANGE),
                        static_cast<LPARAM>(Handle()));
}

}  // namespace platform
