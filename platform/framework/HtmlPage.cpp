/*
 * Parses HTML with gumbo into a tree of Nodes it owns, then answers reads and writes by element
 * id. Convert copies text and elements, with lowercase tags and attribute names, and seeds an
 * input's value and checked from its attributes. Later edits change only those Node fields, never
 * the attributes, so serialised HTML shows the attributes the page was parsed with. Every accessor
 * locates its element through Find, which returns the first element with the id in document order.
 * Elements flattens the tree for the desktop: body text first, then each element with an id.
 */
#include "platform/framework/HtmlPage.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>

#include "platform/base/Text.h"

namespace platform {
namespace {

using Node = HtmlPage::Node;

// Known tags take gumbo's normalised name. Unknown ones take the original tag text, cut down to
// the bare name by gumbo_tag_from_original_text, then lowercased.
std::string TagName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  GumboStringPiece piece = element.original_tag;
  gumbo_tag_from_original_text(&piece);
  return Lower(std::string_view(piece.data, piece.length));
}

std::unique_ptr<Node> Convert(const GumboNode& source) {
  auto node = std::make_unique<Node>();
  switch (source.type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
      // Whitespace and CDATA nodes are kept as text, so inner text keeps the spaces between words.
      node->isText = true;
      node->text = source.v.text.text;
      return node;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
      const GumboElement& element = source.v.element;
      node->tag = TagName(element);
      for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        node->attributes.emplace_back(Lower(attribute->name), attribute->value);
      }
      for (unsigned i = 0; i < element.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
        // Children that convert to null, such as comments, are dropped.
        if (auto converted = Convert(*child)) node->children.push_back(std::move(converted));
      }
      if (node->tag == "input") {
        if (const std::string* value = node->Attribute("value")) node->value = *value;
        // Checked means the attribute is present, whatever its value: checked="false" still starts
        // checked.
        node->checked = node->Attribute("checked") != nullptr;
      }
      return node;
    }
    default:
      // The null result is skipped by the caller.
      return nullptr;  // comments, the document node's doctype
  }
}

std::unique_ptr<Node> ParseDocument(std::string_view html) {
  const std::string text(html);
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
  // The gumbo output is freed right after conversion, so the Node tree holds its own copies of
  // every string.
  auto root = Convert(*output->root);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  return root;
}

void ForEach(const Node& node, const std::function<bool(const Node&)>& visit) {
  // Depth first in document order; VISIT returns false to skip the node's children.
  if (!visit(node)) return;
  for (const auto& child : node.children) ForEach(*child, visit);
}

std::string InputType(const Node& node) {
  const std::string* type = node.Attribute("type");
  // A missing type counts as "text", as in HTML.
  return type ? Lower(*type) : std::string("text");
}

bool HasValue(const Node& node) {
  if (node.tag == "textarea") return true;
  if (node.tag != "input") return false;
  const std::string type = InputType(node);
  // Only text-like inputs and textareas hold an editable value; choice and button inputs do not.
  return type != "radio" && type != "checkbox" && type != "button" && type != "submit" && type != "reset";
}

void AppendText(const Node& node, std::string& out) {
  if (node.isText) {
    out += node.text;
    return;
  }
  // Script, style and head content never counts as readable text.
  if (node.tag == "script" || node.tag == "style" || node.tag == "head") return;
  for (const auto& child : node.children) AppendText(*child, out);
}

// Uses the snapshot's folding, so page text compares the same way ShowsText does.
std::string FoldSpaces(std::string_view text) { return DesktopSnapshot::CollapseSpaces(text); }

std::string Escape(std::string_view text, bool attribute) {
  std::string out;
  for (char c : text) {
    // Escaping goes character by character, so an already escaped "&amp;" becomes "&amp;amp;".
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (attribute && c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

bool IsVoid(const std::string& tag) {
  static const std::array<const char*, 14> kVoid{"area", "base", "br", "col", "embed", "hr", "img",
                                                 "input", "link", "meta", "param", "source", "track", "wbr"};
  return std::any_of(kVoid.begin(), kVoid.end(), [&](const char* name) { return tag == name; });
}

void Serialise(const Node& node, std::string& out) {
  if (node.isText) {
    out += Escape(node.text, false);
    return;
  }
  out += "<" + node.tag;
  for (const auto& [name, value] : node.attributes) out += " " + name + "=\"" + Escape(value, true) + "\"";
  out += ">";
  // Void elements get no closing tag, and any children they hold are not written.
  if (IsVoid(node.tag)) return;
  for (const auto& child : node.children) Serialise(*child, out);
  out += "</" + node.tag + ">";
}

const Node* Body(const Node& root) {
  const Node* body = nullptr;
  ForEach(root, [&](const Node& node) {
    // Once the body is found, descent stops everywhere.
    if (body != nullptr) return false;
    if (!node.isText && node.tag == "body") body = &node;
    return true;
  });
  return body;
}

}  // namespace

const std::string* HtmlPage::Node::Attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes)
    if (key == name) return &value;
  return nullptr;
}

// A page starts with an empty root, so lookups on a page never parsed simply find nothing.
HtmlPage::HtmlPage() : m_root(std::make_unique<Node>()) {}
HtmlPage::HtmlPage(HtmlPage&&) noexcept = default;
HtmlPage& HtmlPage::operator=(HtmlPage&&) noexcept = default;
HtmlPage::~HtmlPage() = default;

std::string HtmlPage::EscapeText(std::string_view text) { return Escape(text, false); }

HtmlPage HtmlPage::Parse(std::string_view html) {
  HtmlPage page;
  // A null parse result leaves the empty root in place.
  if (auto root = ParseDocument(html)) page.m_root = std::move(root);
  return page;
}

Node* HtmlPage::Find(std::string_view id) const {
  const Node* found = nullptr;
  // An empty id never matches, not even an element whose id attribute is empty.
  if (id.empty()) return nullptr;
  ForEach(*m_root, [&](const Node& node) {
    if (found != nullptr) return false;
    // Text nodes have no attributes, and their children are not searched.
    if (node.isText) return false;
    if (const std::string* own = node.Attribute("id"); own && *own == id) found = &node;
    // After a match, returning false stops descent, and the check above stops every later sibling.
    return found == nullptr;
  });
  // The const_cast lets the setters edit the node they find; the tree is owned by m_root.
  return const_cast<Node*>(found);
}

bool HtmlPage::HasElement(std::string_view id) const { return Find(id) != nullptr; }

std::string HtmlPage::Kind(std::string_view id) const {
  const Node* node = Find(id);
  // An unknown id has an empty kind.
  if (node == nullptr) return {};
  if (node->tag == "button") return "button";
  if (node->tag == "a") return "link";
  if (node->tag == "textarea") return "input";
  if (node->tag == "input") {
    const std::string type = InputType(*node);
    if (type == "radio") return "radio";
    if (type == "checkbox") return "checkbox";
    if (type == "button" || type == "submit" || type == "reset") return "button";
    return "input";
  }
  // Every other element, such as a div, span or td, reads as "text".
  return "text";
}

std::string HtmlPage::Value(std::string_view id) const {
  const Node* node = Find(id);
  if (node == nullptr) return {};
  if (HasValue(*node)) {
    // An empty textarea value falls back to its content, so "<textarea id=t>hi</textarea>" reads
    // "hi" before any edit.
    if (node->tag == "textarea" && node->value.empty()) return InnerText(id);
    return node->value;
  }
  // Button-type inputs report their value attribute, which is their label.
  if (node->tag == "input") return node->value;  // buttons show their value as their label
  // Other elements report their inner text with whitespace folded.
  return FoldSpaces(InnerText(id));
}

bool HtmlPage::SetValue(std::string_view id, std::string_view value) {
  Node* node = Find(id);
  // Choice and button inputs reject values; they are changed through Choose.
  if (node == nullptr || !HasValue(*node)) return false;
  node->value = value;
  // A textarea's content is replaced as well, so its inner text and HTML match the new value.
  if (node->tag == "textarea") {
    node->children.clear();
    auto text = std::make_unique<Node>();
    text->isText = true;
    text->text = value;
    node->children.push_back(std::move(text));
  }
  return true;
}

std::string HtmlPage::InnerText(std::string_view id) const {
  const Node* node = Find(id);
  if (node == nullptr) return {};
  std::string out;
  AppendText(*node, out);
  return out;
}

bool HtmlPage::SetInnerText(std::string_view id, std::string_view text) {
  Node* node = Find(id);
  if (node == nullptr) return false;
  // All children are replaced by one text node. The text is not parsed, so "<b>" stays literal and
  // is escaped on serialisation.
  node->children.clear();
  auto child = std::make_unique<Node>();
  child->isText = true;
  child->text = text;
  node->children.push_back(std::move(child));
  return true;
}

std::string HtmlPage::InnerHtml(std::string_view id) const {
  const Node* node = Find(id);
  if (node == nullptr) return {};
  std::string out;
  for (const auto& child : node->children) Serialise(*child, out);
  return out;
}

bool HtmlPage::SetInnerHtml(std::string_view id, std::string_view html) {
  Node* node = Find(id);
  if (node == nullptr) return false;
  // The fragment is parsed as the body of a whole document, and the children of that body are
  // moved in.
  auto fragment = ParseDocument("<!DOCTYPE html><html><head></head><body>" + std::string(html) + "</body></html>");
  node->children.clear();
  if (fragment) {
    if (const Node* body = Body(*fragment)) {
      // Moving out of the fragment is allowed because the fragment is thrown away afterwards.
      for (auto& child : const_cast<Node*>(body)->children) node->children.push_back(std::move(child));
    }
  }
  // Returns true even when HTML yields no nodes; the element is then left empty.
  return true;
}

bool HtmlPage::Choose(std::string_view id) {
  Node* node = Find(id);
  if (node == nullptr || node->tag != "input") return false;
  const std::string type = InputType(*node);
  if (type == "checkbox") {
    // A checkbox toggles on each call, whereas a radio is only ever set.
    node->checked = !node->checked;
    return true;
  }
  if (type != "radio") return false;
  // Every radio sharing the name is cleared before this one is set. A radio without a name is set
  // on its own, leaving the others alone.
  if (const std::string* group = node->Attribute("name")) {
    const std::string name = *group;
    ForEach(*m_root, [&](const Node& other) {
      if (!other.isText && other.tag == "input" && InputType(other) == "radio") {
        const std::string* otherGroup = other.Attribute("name");
        if (otherGroup && *otherGroup == name) const_cast<Node&>(other).checked = false;
      }
      return true;
    });
  }
  node->checked = true;
  return true;
}

bool HtmlPage::IsChecked(std::string_view id) const {
  const Node* node = Find(id);
  return node != nullptr && node->checked;
}

int HtmlPage::RadioIndex(std::string_view group) const {
  int index = 0;
  int selected = -1;
  ForEach(*m_root, [&](const Node& node) {
    if (!node.isText && node.tag == "input" && InputType(node) == "radio") {
      const std::string* name = node.Attribute("name");
      if (name && *name == group) {
        // Radios of the group are counted in document order, and the first checked one wins. With
        // three radios and the second checked, the result is 1.
        if (node.checked && selected < 0) selected = index;
        ++index;
      }
    }
    return true;
  });
  return selected;
}

std::string HtmlPage::Title() const {
  std::string title;
  ForEach(*m_root, [&](const Node& node) {
    if (!node.isText && node.tag == "title") {
      AppendText(node, title);
      // Each title's text is appended without looking inside it again. Several titles would run
      // together.
      return false;
    }
    return true;
  });
  return FoldSpaces(title);
}

std::string HtmlPage::BodyText() const {
  const Node* body = Body(*m_root);
  if (body == nullptr) return {};
  std::string out;
  AppendText(*body, out);
  return FoldSpaces(out);
}

std::vector<ElementInfo> HtmlPage::Elements() const {
  std::vector<ElementInfo> elements;
  // The first entry has no id and kind "page"; its value is the folded body text.
  ElementInfo page;
  page.kind = "page";
  page.value = BodyText();
  elements.push_back(std::move(page));
  ForEach(*m_root, [&](const Node& node) {
    if (node.isText) return false;
    const std::string* id = node.Attribute("id");
    // Elements without an id are not listed, but their descendants are still searched. The html
    // and body elements are never listed.
    if (id == nullptr || id->empty() || node.tag == "body" || node.tag == "html") return true;
    ElementInfo info;
    info.id = *id;
    info.kind = Kind(*id);
    info.value = Value(*id);
    info.checked = node.checked;
    // Enabled means the element has no disabled attribute.
    info.enabled = node.Attribute("disabled") == nullptr;
    elements.push_back(std::move(info));
    return true;
  });
  return elements;
}

}  // namespace platform
