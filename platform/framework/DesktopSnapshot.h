#pragma once
// A copy of everything on the headless desktop at one moment: every window and control with its
// text, visibility, enabled state, geometry and kind-specific values (range and position, RTF,
// check state, message-box buttons, page and page elements). The tester and tests read snapshots;
// nothing in a snapshot refers back to live windows, so it may be kept and read on any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform {

enum class WindowKind { Window, Dialog, MessageBox, Static, Button, Edit, RichEdit, Progress, Slider };

// One element of a page shown by an HTML window (input, button, radio, text...).
struct ElementInfo {
  std::string id;
  std::string kind;  // "button", "input", "radio", "text", ...
  std::string value;  // value of an input, text of anything else
  std::string html;   // inner HTML of anything but an input
  bool checked{false};
  bool enabled{true};
  bool visible{true};
};

// What an owner-drawn control painted last, for views that draw real windows: a fill, an image
// (a file) at its top-left corner, and texts, each in its rectangle (the control's own
// coordinates), format (DT_ flags), colour and font.
struct DrawnText {
  std::string text;
  Rect rect;
  UINT format{0};
  std::uint32_t color{0};  // 0x00BBGGRR
  int fontHeight{0};       // tenths of a point; 0: the control's own font
  int fontWeight{400};
  std::string fontFace;
  bool operator==(const DrawnText&) const = default;
};
struct Drawing {
  bool painted{false};   // the control has painted itself (views draw this instead of a face)
  std::int64_t fill{-1};  // 0x00BBGGRR; -1: none
  std::string image;      // image file; empty: none
  std::vector<DrawnText> texts;
  bool operator==(const Drawing&) const = default;
};

struct WindowInfo {
  WindowHandle handle{kNoWindow};
  WindowHandle parent{kNoWindow};
  WindowKind kind{WindowKind::Window};
  int id{0};
  std::string text;     // caption, label or edit text
  bool visible{false};  // its own visibility flag
  bool shown{false};    // visible, and so are all its ancestors
  bool enabled{true};   // its own enabled flag
  bool usable{false};   // shown, and enabled together with all its ancestors
  Rect rect;            // relative to the parent (top-level windows: to the screen)
  bool topMost{false};
  bool modal{false};    // a dialog or message box running its modal loop
  std::vector<WindowHandle> children;

  // Kind-specific state.
  std::string rtf;        // rich edit: the RTF held
  std::string plainText;  // rich edit: what a reader sees of it
  int rangeMin{0};        // progress bar, slider
  int rangeMax{0};
  int position{0};
  bool checked{false};          // check box, radio button
  UINT messageBoxFlags{0};      // message box: its MB_ flags
  int page{-1};                 // HTML window: the page shown (-1: none)
  std::string pageFile;         // HTML window: the file of the page shown (empty: none, or a URL)
  std::string pageUrl;          // HTML window navigated to an address: that address (else empty)
  // Image buttons: the image files shown normally, pushed, under the pointer and disabled
  // (empty: none), and the colour (0x00BBGGRR) that stays transparent.
  std::vector<std::string> images;
  std::uint32_t transparentColor{0xFFFFFF};
  int textColor{-1};            // a static drawn in a colour of its own (0x00BBGGRR; -1: the default)
  std::vector<ElementInfo> elements;
  Drawing drawing;              // owner-drawn controls: their last paint

  bool IsTopLevel() const { return parent == kNoWindow; }
  // The text a person reads on this window itself (rich edits: their plain text).
  const std::string& ReadableText() const { return kind == WindowKind::RichEdit ? plainText : text; }
};

class DesktopSnapshot {
public:
  std::vector<WindowInfo> windows;  // top-level windows most recently activated first, then children
  WindowHandle active{kNoWindow};
  std::uint64_t generation{0};  // grows with every change of the desktop

  const WindowInfo* Find(WindowHandle handle) const;
  const WindowInfo* Active() const { return Find(active); }
  // Control ID among the descendants of ROOT (depth first), or null.
  const WindowInfo* FindControl(WindowHandle root, int id) const;
  // Shown top-level windows, the active one first, then by recency of activation.
  std::vector<const WindowInfo*> ShownTopLevel() const;
  // The message box on screen that would take an answer: the active one, else the most recent.
  const WindowInfo* MessageBoxOnScreen() const;
  // True when TEXT appears on a shown window (whitespace runs compare as one space).
  bool ShowsText(std::string_view text) const;
  // Every text visible on shown windows, one entry per window or element.
  std::vector<std::string> VisibleTexts() const;

  // TEXT with every run of white space made one space and the ends trimmed.
  static std::string CollapseSpaces(std::string_view text);
};

}  // namespace platform
