/*
 * Keeps the HtmlPage behind an HTML dialog and mirrors it into the desktop state. Every change
 * goes through the page and then Publish: a page load, a text, HTML or value set, or a choice.
 * Publish copies the elements, page number, file and URL into the window's state. Publish does
 * nothing before the window exists, so a page loaded earlier shows only at the next change. Show
 * is the one path for loads: replace the page, publish it, then run the navigation callbacks.
 * Clicks on choices update and publish before the handler mapped to the id runs.
 */
#include "platform/framework/HtmlDialog.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace platform {
namespace {

std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives nullopt, while an empty file gives an empty string, so the
  // caller can tell them apart.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

HtmlDialog::HtmlDialog(DialogTemplate dialogTemplate, std::filesystem::path pageFolder, Window* parent)
    : Dialog(std::move(dialogTemplate), parent), m_pageFolder(std::move(pageFolder)) {}

HtmlDialog::~HtmlDialog() = default;

bool HtmlDialog::LoadFromResource(int number) {
  const auto file = m_pageFolder / (std::to_string(number) + ".htm");
  const auto html = ReadWhole(file);
  m_noCache = false;
  // A missing file still shows an empty page under its number. For example, number 130 reads
  // "130.htm" and records the URL "res:130".
  Show(HtmlPage::Parse(html.value_or(std::string())), number, "res:" + std::to_string(number));
  return html.has_value();
}

void HtmlDialog::Navigate(const std::string& url, bool noCache) {
  m_noCache = noCache;
  // The escaped address becomes both the title and the body, so the page's text is the URL itself.
  const std::string shown = HtmlPage::EscapeText(url);
  Show(HtmlPage::Parse("<html><head><title>" + shown + "</title></head><body>" + shown + "</body></html>"), -1, url);
}

void HtmlDialog::Show(HtmlPage page, int number, std::string url) {
  m_page = std::move(page);
  m_pageNumber = number;
  m_url = std::move(url);
  Publish();
  // A copy is taken because a callback may navigate again and replace m_url while it is still
  // being passed on.
  const std::string navigated = m_url;
  OnNavigateComplete(navigated);
  // OnNavigateComplete always runs; OnDocumentComplete runs only once the window exists.
  if (IsCreated()) OnDocumentComplete(navigated);
}

void HtmlDialog::Publish() {
  if (!IsCreated()) return;
  auto elements = m_page.Elements();
  for (auto& element : elements)
    if (!element.id.empty() && (element.kind == "text" || element.kind == "button" || element.kind == "link")) element.html = m_page.InnerHtml(element.id);
  const int number = m_pageNumber;
  // A resource page records its absolute file and an empty URL. A URL page (number -1) records the
  // address and an empty file.
  const std::string file = number >= 0 ? std::filesystem::absolute(m_pageFolder / (std::to_string(number) + ".htm")).string()
                                       : std::string();
  const std::string url = number < 0 ? m_url : std::string();
  // The lambda captures by reference, and the element list is moved into the state rather than
  // copied.
  UpdateState([&](WindowInfo& state) {
    state.page = number;
    state.pageFile = file;
    state.pageUrl = url;
    state.elements = std::move(elements);
  });
}

bool HtmlDialog::SetElementText(const std::string& id, const std::string& text) {
  if (!m_page.SetInnerText(id, text)) return false;
  Publish();
  return true;
}

bool HtmlDialog::SetElementHtml(const std::string& id, const std::string& html) {
  if (!m_page.SetInnerHtml(id, html)) return false;
  Publish();
  return true;
}

void HtmlDialog::MapElementClick(const std::string& id, std::function<void()> handler) {
  // Mapping the same id again replaces the earlier handler.
  m_clickMap[id] = std::move(handler);
}

bool HtmlDialog::ClickElement(const std::string& elementId) {
  // An unknown id returns false and runs no handler. A known id returns true even when no handler
  // is mapped.
  if (!m_page.HasElement(elementId)) return false;
  const std::string kind = m_page.Kind(elementId);
  if (kind == "radio" || kind == "checkbox") {
    // The choice is applied and published before the handler, so the handler reads the new checked
    // state.
    m_page.Choose(elementId);
    Publish();
  }
  // The handler may end the dialog or load another page: take a copy first.
  if (auto it = m_clickMap.find(elementId); it != m_clickMap.end()) {
    auto handler = it->second;
    handler();
  }
  return true;
}

bool HtmlDialog::SetElementValue(const std::string& elementId, const std::string& value) {
  if (!m_page.SetValue(elementId, value)) return false;
  Publish();
  return true;
}

bool HtmlDialog::ChooseElement(const std::string& elementId) {
  if (!m_page.Choose(elementId)) return false;
  Publish();
  return true;
}

}  // namespace platform
