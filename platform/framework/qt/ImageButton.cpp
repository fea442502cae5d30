/*
 * Draws one of four pixmaps for the button's state (normal, pushed, under the pointer, disabled),
 * with the transparent colour masked out. SetImages reloads the pixmaps only when the file list or
 * colour changes. paintEvent picks a pixmap, falling back to the normal one for any slot that is
 * empty. The enter and leave overrides repaint, so the hover image follows the pointer.
 */
#include "platform/framework/qt/ImageButton.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>

namespace platform::qt {
namespace {

// TRANSPARENT is 0x00BBGGRR: the low byte is red, then green, then blue, so 0x00FF00FF becomes
// qRgb(255, 0, 255). An empty path or a failed load gives a null pixmap.
QPixmap LoadWithTransparentColor(const std::string& file, std::uint32_t transparent) {
  QImage image;
  if (file.empty() || !image.load(QString::fromStdString(file))) return {};
  const QRgb key = qRgb(static_cast<int>(transparent & 0xFF), static_cast<int>((transparent >> 8) & 0xFF),
                        static_cast<int>((transparent >> 16) & 0xFF));
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(key, Qt::MaskInColor)));
  return pixmap;
}

}  // namespace

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
}

void ImageButton::SetImages(const std::vector<std::string>& files, std::uint32_t transparent) {
  // An identical call keeps the loaded pixmaps and skips the repaint.
  if (files == m_files && transparent == m_transparent) return;
  m_files = files;
  m_transparent = transparent;
  // Walks all four slots rather than the given files, so slots past files.size() are reset to
  // null.
  for (std::size_t i = 0; i < m_images.size(); ++i)
    m_images[i] = i < files.size() ? LoadWithTransparentColor(files[i], transparent) : QPixmap();
  update();
}

void ImageButton::paintEvent(QPaintEvent* /*event*/) {
  enum { kNormal, kPushed, kHover, kDisabled };
  int shown = kNormal;
  if (!isEnabled())
    shown = kDisabled;
  else if (isDown())
    shown = kPushed;
  else if (underMouse())
    shown = m_images[kHover].isNull() ? kPushed : kHover;
  const QPixmap& image = m_images[static_cast<std::size_t>(shown)].isNull() ? m_images[kNormal]
                                                                             : m_images[static_cast<std::size_t>(shown)];
  QPainter painter(this);
  // A disabled button without its own image draws the normal image at 45% opacity.
  if (!isEnabled() && m_images[kDisabled].isNull()) painter.setOpacity(0.45);
  painter.drawPixmap(0, 0, image);
}

// underMouse() has just changed, so repaint to switch between the hover and normal images.
void ImageButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void ImageButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

}  // namespace platform::qt
