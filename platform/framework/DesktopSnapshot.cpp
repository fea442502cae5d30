/*
 * Answers lookups and text queries over a snapshot's flat window list. Find scans by handle, and
 * FindControl follows each window's child handles back through Find. The screen queries first
 * order the shown top-level windows with the active one first, then pick a message box or gather
 * texts from them. ShowsText runs both the wanted text and each shown text through CollapseSpaces,
 * so differences in whitespace never decide a match.
 */
#include "platform/framework/DesktopSnapshot.h"

#include <algorithm>
#include <cctype>

namespace platform {

const WindowInfo* DesktopSnapshot::Find(WindowHandle handle) const {
  // kNoWindow never matches, even if some entry carries it as its handle.
  if (handle == kNoWindow) return nullptr;
  for (const auto& window : windows)
    if (window.handle == handle) return &window;
  return nullptr;
}

const WindowInfo* DesktopSnapshot::FindControl(WindowHandle root, int id) const {
  const WindowInfo* start = Find(root);
  if (start == nullptr) return nullptr;
  // Depth-first search on an explicit stack. Each child's id is checked as soon as its parent is
  // popped, so a matching child wins over any grandchild. Among siblings that share the id, the
  // last one wins, because they are scanned in reverse. Pushing in reverse makes the first child
  // pop first. A child handle missing from the snapshot is skipped together with its subtree.
  std::vector<const WindowInfo*> pending{start};
  while (!pending.empty()) {
    const WindowInfo* window = pending.back();
    pending.pop_back();
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
      const WindowInfo* child = Find(*it);
      if (child == nullptr) continue;
      if (child->id == id) return child;
      pending.push_back(child);
    }
  }
  return nullptr;
}

std::vector<const WindowInfo*> DesktopSnapshot::ShownTopLevel() const {
  std::vector<const WindowInfo*> result;
  // The active window is added first, and the loop below leaves it out so it is not listed twice.
  if (const WindowInfo* activeWindow = Active(); activeWindow != nullptr && activeWindow->shown)
    result.push_back(activeWindow);
  for (const auto& window : windows)
    if (window.IsTopLevel() && window.shown && window.handle != active) result.push_back(&window);
  return result;
}

const WindowInfo* DesktopSnapshot::MessageBoxOnScreen() const {
  for (const WindowInfo* window : ShownTopLevel())
    if (window->kind == WindowKind::MessageBox) return window;
  return nullptr;
}

std::vector<std::string> DesktopSnapshot::VisibleTexts() const {
  std::vector<std::string> texts;
  for (const auto& window : windows) {
    if (!window.shown) continue;
    if (!window.ReadableText().empty()) texts.push_back(window.ReadableText());
    if (window.kind == WindowKind::MessageBox && !window.plainText.empty()) texts.push_back(window.plainText);
    for (const auto& element : window.elements)
      if (element.visible && !element.value.empty()) texts.push_back(element.value);
  }
  return texts;
}

bool DesktopSnapshot::ShowsText(std::string_view text) const {
  const std::string wanted = CollapseSpaces(text);
  // An empty or all-whitespace text always counts as shown.
  if (wanted.empty()) return true;
  for (const auto& shown : VisibleTexts())
    if (CollapseSpaces(shown).find(wanted) != std::string::npos) return true;
  return false;
}

std::string DesktopSnapshot::CollapseSpaces(std::string_view text) {
  std::string result;
  bool space = false;
  for (char c : text) {
    // The cast to unsigned char keeps isspace defined for bytes above 127. For example, "  a \n b
    // " becomes "a b".
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A space is only pending once something has been written, so leading runs are dropped. A
      // pending space at the end is never emitted, which trims the tail.
      space = !result.empty();
      continue;
    }
    if (space) result += ' ';
    space = false;
    result += c;
  }
  return result;
}

}  // namespace platform
