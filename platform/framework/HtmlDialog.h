#pragma once
// A dialog whose contents are an HTML page: pages come from the program's resources (the file
// "<N>.htm" in the page folder given at construction), or from a URL. The page's elements are read
// and written by id (values, inner text and HTML, radio groups), and clicks on its elements reach
// handlers registered by element id, the way the program binds its page buttons.
//
//   class CQuestionDlg : public platform::HtmlDialog {
//     CQuestionDlg() : HtmlDialog(Template(), PageFolder()) {
//       MapElementClick("ButtonOK", [this] { OnButtonOK(); });
//     }
//     bool OnInitDialog() override { LoadFromResource(130); return true; }
//   };
//
// Navigation is synchronous: LoadFromResource and Navigate replace the page, publish it to the
// desktop and then call OnNavigateComplete and OnDocumentComplete before they return. A resource
// that cannot be read leaves an empty page with its number (and returns false). A URL is not
// fetched: the window shows the address and no elements (no web view on the headless desktop).
//
// The tester sees the page number, the body text and every element with an id; "click ID",
// "type ID TEXT" and "choose ID" act on the elements. Threading: UI thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/framework/Dialog.h"
#include "platform/framework/HtmlPage.h"

namespace platform {

class HtmlDialog : public Dialog {
public:
  HtmlDialog(DialogTemplate dialogTemplate, std::filesystem::path pageFolder, Window* parent = nullptr);
  ~HtmlDialog() override;

  // Shows page NUMBER from the page folder; false when its file cannot be read.
  bool LoadFromResource(int number);
  // Shows URL. NO_CACHE asks for a navigation that neither reads nor writes the cache and leaves
  // no history (kept for the record; nothing is cached here).
  void Navigate(const std::string& url, bool noCache = false);
  int CurrentPage() const { return m_pageNumber; }
  const std::string& CurrentUrl() const { return m_url; }
  bool LastNavigationNoCache() const { return m_noCache; }
  const std::filesystem::path& PageFolder() const { return m_pageFolder; }

  bool HasElement(const std::string& id) const { return m_page.HasElement(id); }
  std::string GetElementValue(const std::string& id) const { return m_page.Value(id); }
  std::string GetElementText(const std::string& id) const { return m_page.InnerText(id); }
  bool SetElementText(const std::string& id, const std::string& text);
  std::string GetElementHtml(const std::string& id) const { return m_page.InnerHtml(id); }
  bool SetElementHtml(const std::string& id, const std::string& html);
  // Index of the checked radio button of GROUP (the buttons' name), -1 when none.
  int GetRadioIndex(const std::string& group) const { return m_page.RadioIndex(group); }

  // Element events: a click on element ID calls HANDLER.
  void MapElementClick(const std::string& id, std::function<void()> handler);

  // The tester's and tests' actions on the page (see Window).
  bool ClickElement(const std::string& elementId) override;
  bool SetElementValue(const std::string& elementId, const std::string& value) override;
  bool ChooseElement(const std::string& elementId) override;

protected:
  virtual void OnNavigateComplete(const std::string& /*url*/) {}
  virtual void OnDocumentComplete(const std::string& /*url*/) {}

private:
  void Show(HtmlPage page, int number, std::string url);
  void Publish();

  std::filesystem::path m_pageFolder;
  HtmlPage m_page;
  int m_pageNumber{-1};
  std::string m_url;
  bool m_noCache{false};
  std::map<std::string, std::function<void()>> m_clickMap;
};

}  // namespace platform
