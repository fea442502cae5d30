#pragma once
// The recording panel's question dialog: one HTML page at a time (130 recording shorter than
// expected, 218 the same asking for a message, 219 thanks for the report, 210 running long,
// 211 really done?, 216 start over?, 217 new session), whose buttons decide the result:
// IDOK, IDCANCEL, IDYES, IDNO, or kProblemReported when the tester reported a problem.
//
// Run modally: CHtmlDialogBase dialog(130, &panel); INT_PTR result = dialog.DoModal();

#include <string>

#include "platform/framework/HtmlDialog.h"

class CHtmlDialogBase : public platform::HtmlDialog {
public:
  static constexpr int kProblemReported = -2;
  static constexpr int kExtraHeight = 145;  // pages 130 and 218 show a message box

  CHtmlDialogBase(int pageId, platform::Window* parent);

  int m_pageId;
  std::string m_text;
  std::string m_errorMessage;
  int m_yesNo{-1};
  bool m_bNo{false};
  bool m_bYes{false};

  void OnButtonOK();
  void OnButtonCancel();

protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnDocumentComplete(const std::string& url) override;
  // Tells the service why the recording is short: a technical problem (PROBLEM) or the tester's
  // explanation, with TEXT.
  virtual void ReportMovieTooShort(bool problem, const std::string& text);

private:
  void GoToPage(int pageId);
  void PlaceForPage();
  void ReadPage();
  static bool AnswersKeys(int pageId);

  platform::Window* m_pParent;
  int m_savedWidth{0};
  int m_savedHeight{0};
};
