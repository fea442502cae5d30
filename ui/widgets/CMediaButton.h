#pragma once
// The recording panel's bitmap push button: owner-drawn, it draws no face of its own (the panel
// paints the images), puts itself into the pushed state while the mouse hovers over it, and relays
// every message that passes through it to its tooltip. UI thread.

#include "platform/framework/Button.h"
#include "ui/widgets/CBLBitmap.h"

class CMediaButton : public platform::Button {
public:
  CMediaButton() = default;

  // Loads the normal, selected, focus and disabled images by resource number (0: none); false when
  // the normal image cannot be loaded.
  bool LoadBitmaps(int normal, int selected = 0, int focus = 0, int disabled = 0);
  // The image the button shows now: selected while pushed, disabled when disabled (if loaded),
  // else normal.
  const CBLBitmap& CurrentBitmap() const;
  const CBLBitmap& NormalBitmap() const { return m_normal; }

  // Mouse notifications (the headless desktop has no pointer; the tester and tests deliver them).
  void OnMouseMove();
  void OnMouseHover();
  void OnMouseLeave();

  bool IsTracking() const { return m_tracking; }
  bool IsHovering() const { return m_hover; }
  bool HasToolTip() const { return m_toolTip.created; }
  int RelayedToToolTip() const { return m_toolTip.relayed; }

  platform::LRESULT WindowProc(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override;

private:
  struct ToolTip {
    bool created{false};
    bool active{true};
    int relayed{0};
  };
  bool TrackMouseEvent();

  CBLBitmap m_normal;
  CBLBitmap m_selected;
  CBLBitmap m_focus;
  CBLBitmap m_disabled;
  ToolTip m_toolTip;
  bool m_tracking{false};
  bool m_hover{false};
};
