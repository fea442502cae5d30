/*
 * Shows the instructions window as a modeless HTML dialog, top-most in the screen's top-left
 * corner. It loads the built-in page and then moves to the configured instructions address when
 * one is set.
 */
#include "ui/CIntroHtmlDialog.h"

#include "app/core/COrvellAppBase.h"
#include "logging/Log.h"
#include "ui/widgets/DialogUnits.h"
#include "ui/widgets/ProgramResources.h"
#include "ui/StatusText.h"

namespace {

platform::DialogTemplate IntroTemplate() {
  platform::DialogTemplate t;
  t.id = 185;
  t.caption = "Usability Test Instructions";
  t.rect = DialogUnitsToPixels(0, 0, 302, 386);
  return t;
}

}  // namespace

CIntroHtmlDialog::CIntroHtmlDialog(platform::Window* parent)
    : platform::HtmlDialog(IntroTemplate(), HtmlPageFolder(), parent) {}

bool CIntroHtmlDialog::OnInitDialog() {
  Log(LOG_INFO, "CIntroHtmlDialog::OnInitDialog");
  platform::HtmlDialog::OnInitDialog();
  LoadFromResource(kPage);
  const platform::Rect own = GetWindowRect();
  MoveWindow(0, 0, own.Width(), own.Height());
  SetTopMost(true);

  // The trim is written back into the shared configuration, so later readers of TesterFAQUrl see
  // the trimmed text.
  std::string& faqUrl = GetOrvellApp().m_config.TesterFAQUrl;
  faqUrl = TrimWhiteSpace(faqUrl);
  if (!faqUrl.empty()) Navigate(faqUrl, true);
  return true;
}

// Left empty so that Enter keeps the window open.
void CIntroHtmlDialog::OnOK() {}

// A modeless dialog is closed by destroying its window.
void CIntroHtmlDialog::OnCancel() { DestroyWindow(); }
