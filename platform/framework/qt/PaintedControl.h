#pragma once
// An owner-drawn control of the desktop on the screen (the recording panel's time display and
// countdown): it shows what the control painted last (WindowInfo::drawing): its fill, its image
// and its texts in their colours, fonts and alignment. It takes no input.
// Threading: Qt's GUI thread.

#include <QPixmap>
#include <QWidget>

#include "platform/framework/DesktopSnapshot.h"

namespace platform::qt {

class PaintedControl : public QWidget {
public:
  explicit PaintedControl(QWidget* parent);

  void SetDrawing(const Drawing& drawing);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Drawing m_drawing;
  QPixmap m_image;
};

}  // namespace platform::qt
