#include "ui/COrvellDlg.h"

#include "logging/Log.h"

namespace {

platform::DialogTemplate MainTemplate() {
  platform::DialogTemplate t;
  t.id = 102;
  t.caption = "Vorevu Vuvuradi - Version ";
  t.rect = {0, 0, 594, 42};
  return t;
}

}  // namespace

COrvellDlg::COrvellDlg() : platform::Dialog(MainTemplate()) {}

bool COrvellDlg::OnInitDialog() {
  Log(LOG_INFO, "COrvellDlg::OnInitDialog");
  SetTopMost(true);
  return true;
}
