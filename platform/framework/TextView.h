#pragma once
// The text view: the desktop told in words on standard error (the narrator set up by the entry
// point), for a person at a terminal or a script's log. Its screenshot is a sketch of the active
// window in the window's own size: the face, the frame of every shown control, the images of
// image buttons, the filled part of progress bars and sliders. It draws no letters (there is no
// font on a desktop without a screen); the words are what the view tells.
//
// Threading: as DesktopView (UI thread).

#include "platform/framework/DesktopView.h"

namespace platform {

class TextView : public DesktopView {
public:
  void Attach(Desktop& desktop) override { m_desktop = &desktop; }
  void Detach(Desktop& /*desktop*/) override { m_desktop = nullptr; }
  std::optional<std::string> SaveScreenshot(const std::filesystem::path& file) override;

private:
  Desktop* m_desktop{nullptr};
};

}  // namespace platform
