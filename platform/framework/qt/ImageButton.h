#pragma once
// An image button on the screen: draws the images of an image button of the desktop (normal,
// pushed, under the pointer, disabled) with its transparent colour left out, and reports clicks.
// Threading: Qt's GUI thread (the desktop's UI thread).

#include <QAbstractButton>
#include <QPixmap>
#include <array>
#include <string>
#include <vector>

namespace platform::qt {

class ImageButton : public QAbstractButton {
public:
  explicit ImageButton(QWidget* parent);

  // FILES: normal, pushed, under the pointer, disabled (empty: none); TRANSPARENT is 0x00BBGGRR.
  void SetImages(const std::vector<std::string>& files, std::uint32_t transparent);

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  std::vector<std::string> m_files;
  std::uint32_t m_transparent{0};
  std::array<QPixmap, 4> m_images;
};

}  // namespace platform::qt
