/*
 * Paints a Drawing: an optional fill colour, an image at the top-left corner, then each text item
 * in its rectangle. Mouse events pass through to the widgets below. SetDrawing ignores a drawing
 * equal to the current one and reloads the pixmap only when the image path changes.
 */
#include "platform/framework/qt/PaintedControl.h"

#include <QPainter>

#include "platform/graphics/DeviceContext.h"

namespace platform::qt {
namespace {

// The colour is 0x00BBGGRR, so 0x000000FF is pure red.
QColor FromColorRef(std::uint32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

}  // namespace

PaintedControl::PaintedControl(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void PaintedControl::SetDrawing(const Drawing& drawing) {
  if (drawing == m_drawing) return;
  // An empty image path gives a null pixmap, which paintEvent skips.
  if (drawing.image != m_drawing.image)
    m_image = drawing.image.empty() ? QPixmap() : QPixmap(QString::fromStdString(drawing.image));
  m_drawing = drawing;
  update();
}

void PaintedControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A negative fill means no background is painted.
  if (m_drawing.fill >= 0) painter.fillRect(rect(), FromColorRef(static_cast<std::uint32_t>(m_drawing.fill)));
  if (!m_image.isNull()) painter.drawPixmap(0, 0, m_image);
  for (const DrawnText& text : m_drawing.texts) {
    QFont font = this->font();
    if (!text.fontFace.empty()) font.setFamily(QString::fromStdString(text.fontFace));
    // fontHeight is in tenths of a point: 120 gives 12.0 pt. A value of zero or less keeps the
    // widget's font size.
    if (text.fontHeight > 0) font.setPointSizeF(text.fontHeight / 10.0);
    // Only two weights result: 600 and above is bold (700 yes, 400 no).
    font.setBold(text.fontWeight >= 600);
    painter.setFont(font);
    painter.setPen(FromColorRef(text.color));
    // Only DT_CENTER and DT_VCENTER are read; without them text sits at the left and top, and it
    // is always one line.
    const int flags = ((text.format & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft) |
                      ((text.format & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextSingleLine;
    const QRect area(text.rect.left, text.rect.top, text.rect.Width(), text.rect.Height());
    painter.drawText(area, flags, QString::fromStdString(text.text));
  }
}

}  // namespace platform::qt
