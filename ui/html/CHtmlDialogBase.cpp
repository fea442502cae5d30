/*
 * Runs a question dialog that shows one HTML page at a time. Every page change loads the page,
 * then resizes the dialog and places it under its parent. When the new document completes, the
 * text and yes/no choice read from the previous page are written back into it. OK reads the page
 * first, and the page number then decides between going to another page and ending the dialog with
 * a result.
 */
#include "ui/html/CHtmlDialogBase.h"

#include "app/core/COrvellAppBase.h"
#include "logging/Log.h"
#include "platform/system/SystemMetrics.h"
#include "ui/widgets/DialogUnits.h"
#include "ui/widgets/ProgramResources.h"

namespace {

platform::DialogTemplate QuestionTemplate() {
  platform::DialogTemplate t;
  t.id = 127;
  t.caption = "Vorevu Vuvuradi";
  t.rect = DialogUnitsToPixels(0, 0, 336, 175);
  return t;
}

// WINDOW's rectangle on the screen; FALLBACK when there is no window. Children are placed relative
// to their parent's client area, and a top-level window's client area lies inside its caption and
// borders.
platform::Rect ScreenRectOf(const platform::Window* window, platform::Rect fallback) {
  if (window == nullptr || !window->IsCreated()) return fallback;
  platform::Rect rect = window->GetWindowRect();
  // Each ancestor adds its own left and top, and only the outermost also adds its caption and
  // frame sizes. A child at 10 inside a top-level window at 100 lands at 110 plus those metrics.
  for (const platform::Window* up = window->GetParent(); up != nullptr; up = up->GetParent()) {
    const platform::Rect outer = up->GetWindowRect();
    int dx = outer.left;
    int dy = outer.top;
    if (up->GetParent() == nullptr) {
      using namespace platform;
      dx += GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXDLGFRAME);
      dy += GetSystemMetrics(SM_CYSMCAPTION) + GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYDLGFRAME);
    }
    rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
  }
  return rect;
}

}  // namespace

CHtmlDialogBase::CHtmlDialogBase(int pageId, platform::Window* parent)
    : platform::HtmlDialog(QuestionTemplate(), HtmlPageFolder(), parent), m_pageId(pageId), m_pParent(parent) {
  MapElementClick("ButtonOK", [this] { OnButtonOK(); });
  MapElementClick("ButtonCancel", [this] { OnButtonCancel(); });
}

bool CHtmlDialogBase::OnInitDialog() {
  platform::HtmlDialog::OnInitDialog();
  // There is no choice before the first page, so OnDocumentComplete preselects no radio button;
  // later pages keep what ReadPage stored.
  m_yesNo = -1;
  LoadFromResource(m_pageId);
  PlaceForPage();
  return true;
}

void CHtmlDialogBase::PlaceForPage() {
  const platform::Rect own = GetWindowRect();
  // The size is captured on the first placement only, so the extra height for pages 130 and 218
  // never accumulates over page changes. A saved height of 300 gives 445 on those pages and 300
  // again on the others.
  if (m_savedWidth == 0 && m_savedHeight == 0) {
    m_savedWidth = own.Width();
    m_savedHeight = own.Height();
  }
  const int height = m_pageId == 130 || m_pageId == 218 ? m_savedHeight + kExtraHeight : m_savedHeight;
  // With no parent the fallback is the dialog's own rectangle, so it keeps its left and moves its
  // top to 16 above its own bottom.
  const platform::Rect parent = ScreenRectOf(m_pParent, own);
  // The dialog is centred horizontally on the parent and overlaps its bottom edge by 16. A parent
  // at 100 that is 800 wide, with a dialog 400 wide, gives a left of 300.
  const int left = parent.left + (parent.Width() - m_savedWidth) / 2;
  const int top = parent.bottom - 16;
  MoveWindow(left, top, m_savedWidth, height);
  ShowWindow(platform::SW_SHOW);
}

void CHtmlDialogBase::GoToPage(int pageId) {
  m_pageId = pageId;
  LoadFromResource(pageId);
  PlaceForPage();
}

void CHtmlDialogBase::ReadPage() {
  m_text = GetElementValue("TextInput");
  m_yesNo = GetRadioIndex("YesNo");
  // An index of 0 or below, including no choice at all, counts as No.
  m_bNo = m_yesNo <= 0;
  m_bYes = m_yesNo == 1;
  m_errorMessage = GetElementText("ErrorMessage");
}

// The page shows what was read from the one before (the tester's choice and message carry over
// from page 130 to 218).
void CHtmlDialogBase::OnDocumentComplete(const std::string& /*url*/) {
  if (HasElement("TextInput")) SetElementValue("TextInput", m_text);
  if (m_yesNo == 0) ChooseElement("RadioNo");
  if (m_yesNo == 1) ChooseElement("RadioYes");
}

void CHtmlDialogBase::OnButtonOK() {
  Log(LOG_INFO, "CHtmlDialogBase::OnButtonOK");
  ReadPage();
  switch (m_pageId) {
    case 130:
    case 218:
      // Yes with an empty message sends the tester to page 218 (or keeps them there). The report
      // is made only once there is a message or the answer is No.
      if (m_bYes && m_text.empty()) {
        GoToPage(218);
        return;
      }
      ReportMovieTooShort(m_bYes, m_text);
      if (m_bYes)
        GoToPage(219);
      else
        EndDialog(platform::IDOK);
      return;
    case 219:
      EndDialog(kProblemReported);
      return;
    case 211:
    case 216:
      EndDialog(platform::IDYES);
      return;
    default:
      EndDialog(platform::IDOK);
  }
}

void CHtmlDialogBase::OnButtonCancel() {
  Log(LOG_INFO, "CHtmlDialogBase::OnButtonCancel");
  // Cancel on the two yes/no questions, 211 and 216, means No.
  EndDialog(m_pageId == 211 || m_pageId == 216 ? platform::IDNO : platform::IDCANCEL);
}

bool CHtmlDialogBase::AnswersKeys(int pageId) {
  return pageId == 130 || pageId == 210 || pageId == 217 || pageId == 218 || pageId == 219;
}

// Enter and Esc answer only the pages that have nothing to decide; the questions need their buttons.
void CHtmlDialogBase::OnOK() {
  if (AnswersKeys(m_pageId)) OnButtonOK();
}

void CHtmlDialogBase::OnCancel() {
  if (AnswersKeys(m_pageId)) OnButtonCancel();
}

void CHtmlDialogBase::ReportMovieTooShort(bool problem, const std::string& text) {
  GetOrvellApp().LogMovieTooShortText(problem, text);
}
