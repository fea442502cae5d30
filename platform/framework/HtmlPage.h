#pragma once
// An HTML page as an HTML window holds it: parsed by a real HTML5 parser (gumbo) into a small tree
// of elements and text, with what a dialog needs from it: elements by id, input values, radio
// groups, inner text and inner HTML, and the list of elements a tester sees.
//
// Not a browser: no scripts, no styles, no layout. What a person reads of the page is its body
// text (white space runs folded); what a person can act on are the elements with an id.
//
//   HtmlPage page = HtmlPage::Parse(html);
//   page.SetValue("TextInput", "The page would not load.");
//   page.Choose("RadioYes");
//   int selected = page.RadioIndex("YesNo");  // 1
//
// Threading: a plain value; callers guard it as they guard their own data.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/framework/DesktopSnapshot.h"

namespace platform {

class HtmlPage {
public:
  struct Node {
    bool isText{false};
    std::string text;  // text nodes
    std::string tag;   // elements, lower case
    std::vector<std::pair<std::string, std::string>> attributes;  // names lower case, in order
    std::vector<std::unique_ptr<Node>> children;
    bool checked{false};  // inputs: the live checked state
    std::string value;    // inputs and text areas: the live value

    const std::string* Attribute(std::string_view name) const;
  };

  HtmlPage();
  HtmlPage(HtmlPage&&) noexcept;
  HtmlPage& operator=(HtmlPage&&) noexcept;
  ~HtmlPage();

  static HtmlPage Parse(std::string_view html);
  // TEXT with "&", "<" and ">" written as entities, to stand as text in a page.
  static std::string EscapeText(std::string_view text);

  bool HasElement(std::string_view id) const;
  // The kind a tester sees: "button", "input", "radio", "checkbox", "link", "text"; empty when
  // there is no element with ID.
  std::string Kind(std::string_view id) const;
  // An input's or text area's value, else the element's text. Empty when there is no such element.
  std::string Value(std::string_view id) const;
  // Sets an input's or text area's value; false when ID is no such element.
  bool SetValue(std::string_view id, std::string_view value);
  // The element's text content (white space kept as written).
  std::string InnerText(std::string_view id) const;
  bool SetInnerText(std::string_view id, std::string_view text);
  std::string InnerHtml(std::string_view id) const;
  bool SetInnerHtml(std::string_view id, std::string_view html);

  // Checks the radio button or check box ID (radio buttons of its group are unchecked); false when
  // ID is neither.
  bool Choose(std::string_view id);
  bool IsChecked(std::string_view id) const;
  // Index of the checked radio button among the radio buttons named GROUP, in page order; -1 when
  // none is checked or there is no such group.
  int RadioIndex(std::string_view group) const;

  std::string Title() const;
  // What a person reads: the body's text, white space runs made one space.
  std::string BodyText() const;
  // The page as a tester sees it: one entry for the body text (id empty, kind "page"), then every
  // element with an id.
  std::vector<ElementInfo> Elements() const;

private:
  Node* Find(std::string_view id) const;
  std::unique_ptr<Node> m_root;
};

}  // namespace platform
