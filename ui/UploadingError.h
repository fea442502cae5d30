#pragma once
// The notice after a failed movie upload: page 123 asks the tester to upload the movie file from
// the data folder through the service's uploads page, naming the file by the job number's digits.
// Run modally without a parent; its result is not used.

#include "platform/framework/HtmlDialog.h"

class UploadingError : public platform::HtmlDialog {
public:
  static constexpr int kPage = 123;

  UploadingError();

protected:
  bool OnInitDialog() override;
  void OnNavigateComplete(const std::string& url) override;
};
