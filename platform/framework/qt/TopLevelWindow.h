#pragma once
// One top-level window of the desktop on the screen: a real window with the caption, position,
// size, always-on-top flag and modality of its model, its controls as Qt widgets (statics, buttons
// and image buttons, edit boxes, rich edits showing their RTF, progress bars, sliders), the text
// and buttons of a message box, and the page of an HTML window. Update brings it in line with a
// snapshot; a person's clicks, typing, keys and the close box go to DesktopInput.
// Threading: Qt's GUI thread (the desktop's UI thread).

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/framework/DesktopInput.h"
#include "platform/framework/DesktopSnapshot.h"

namespace platform::qt {

class PageView;

class TopLevelWindow : public QWidget {
public:
  TopLevelWindow(const WindowInfo& info, DesktopInput& input);
  ~TopLevelWindow() override;

  // PAGES_READY: the web engine may start (it takes a while, so the first windows come without it).
  void Update(const WindowInfo& info, const DesktopSnapshot& snapshot, bool pagesReady = true);
  WindowHandle Handle() const { return m_handle; }
  // Makes this the window that takes the keys: now, and again once it is first shown.
  void Activate();
  // Another window is the active one now: no activation is pending here any more.
  void ForgetActivation() { m_activateWhenShown = false; }
  // Drawn on the screen, its page (if any) included.
  bool IsDrawn() const;

  // Called when the window is first drawn (its caption), and when a page has been drawn.
  std::function<void(const std::string&)> onMapped;
  std::function<void(int)> onPageDrawn;
  // Called when the window system has mapped the window (a window manager may then focus it).
  std::function<void()> onExposed;
  // Called when the window manager has made this window the active one.
  std::function<void()> onActivated;
  bool IsExposed() const { return m_exposed; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  struct Control {
    QPointer<QWidget> widget;
    WindowKind kind{WindowKind::Window};
    bool images{false};
    bool painted{false};
    std::string rtf;
  };
  void UpdateControl(const WindowInfo& control, QWidget* parent, const DesktopSnapshot& snapshot,
                     std::set<WindowHandle>& seen);
  QWidget* CreateControl(const WindowInfo& control, QWidget* parent);
  void BuildMessageBox(const WindowInfo& info);

  WindowHandle m_handle;
  DesktopInput& m_input;
  WindowKind m_kind;
  UINT m_boxFlags{0};
  bool m_mapped{false};
  bool m_topMost{false};
  bool m_activateWhenShown{false};
  bool m_exposed{false};
  bool m_pageWaiting{false};  // a page to show once the web engine may start  // the window system has mapped the window
  Rect m_rect;
  std::map<WindowHandle, Control> m_controls;
  PageView* m_pageView{nullptr};  // child widget, owned by Qt's parent chain
};

}  // namespace platform::qt
