#pragma once
// Draws a snapshot of the headless desktop as a picture of the screen, the way a person would see
// it: a plain background, then the shown top-level windows from the least recently activated to
// the active one (top-most windows last), each with its frame, caption bar and controls (texts,
// buttons, edit boxes, rich edits, progress bars, sliders, and the elements of a shown HTML page).
// It is a sketch of the windows in the built-in font, not a copy of any toolkit's look: enough to
// watch what happened on the screen during a recording.
//
// Threading: a plain function of the snapshot.

#include "platform/framework/DesktopSnapshot.h"
#include "platform/movie/Picture.h"

namespace platform {

class DesktopPainter {
public:
  static constexpr int kFrame = 4;     // width of a top-level window's frame
  static constexpr int kCaption = 22;  // height of its caption bar

  static Picture Paint(const DesktopSnapshot& snapshot, int width, int height);
};

}  // namespace platform
