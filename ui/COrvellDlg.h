#pragma once
// The main window: the always-on-top bar that conducts one test run. Closing it ends the program.

#include "platform/framework/Dialog.h"

class COrvellDlg : public platform::Dialog {
public:
  COrvellDlg();

protected:
  bool OnInitDialog() override;
};
