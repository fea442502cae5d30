/*
 * Shows the upload-failure HTML page 123 in a parentless dialog whose OK and Cancel elements close
 * it, and once the page has loaded writes the digits of the loaded job number into its JobNumber
 * element.
 */
#include "ui/UploadingError.h"

#include <cctype>

#include "app/core/COrvellAppBase.h"
#include "logging/Log.h"
#include "ui/widgets/DialogUnits.h"
#include "ui/widgets/ProgramResources.h"

namespace {

platform::DialogTemplate UploadingErrorTemplate() {
  platform::DialogTemplate t;
  t.id = 184;
  t.caption = "Uploading Error";
  t.rect = DialogUnitsToPixels(0, 0, 387, 215);
  return t;
}

}  // namespace

UploadingError::UploadingError() : platform::HtmlDialog(UploadingErrorTemplate(), HtmlPageFolder(), nullptr) {
  MapElementClick("ButtonOK", [this] { OnOK(); });
  MapElementClick("ButtonCancel", [this] { OnCancel(); });
}

bool UploadingError::OnInitDialog() {
  Log(LOG_INFO, "UploadingError::OnInitDialog");
  platform::HtmlDialog::OnInitDialog();
  LoadFromResource(kPage);
  return true;
}

void UploadingError::OnNavigateComplete(const std::string& /*url*/) {
  if (!HasElement("JobNumber")) return;
  std::string digits;
  // Only digits are kept, so a job number "J-0042" shows as "0042". The cast to unsigned char
  // keeps isdigit defined for chars with the top bit set.
  for (char c : GetOrvellApp().m_loadedJobNumber)
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  SetElementText("JobNumber", digits);
}
