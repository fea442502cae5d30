#pragma once
// The instructions window shown beside the bar at start-up: page 215 (the tester's reminders), or
// the service's current instructions when TesterFAQUrl names them. Modeless, in the screen's
// top-left corner and on top; Esc or the close box closes it, Enter does nothing.

#include "platform/framework/HtmlDialog.h"

class CIntroHtmlDialog : public platform::HtmlDialog {
public:
  static constexpr int kPage = 215;

  explicit CIntroHtmlDialog(platform::Window* parent);

protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};
