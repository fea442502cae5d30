#pragma once
// The page of an HTML window on the screen: a web view that renders the page's file and bridges it
// to the desktop by element id, both ways.
//   page -> desktop: clicks on elements with an id, typed input values, and the keys Enter, Esc
//     and Ctrl+letter go to DesktopInput (a script in the page reports them as console messages
//     that carry JSON, which needs no extra channel library);
//   desktop -> page: the program's element values, texts, checks, enabled and visible states are
//     written into the page by id whenever they differ from what the page shows (an input the
//     person is typing in keeps the person's text).
// Threading: Qt's GUI thread (the desktop's UI thread).

#include <QWebEngineView>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/DesktopInput.h"
#include "platform/framework/DesktopSnapshot.h"

namespace platform::qt {

class BridgePage;

class PageView : public QWebEngineView {
public:
  PageView(QWidget* parent, WindowHandle window, DesktopInput& input);
  ~PageView() override;

  // Shows FILE (a page file), else the web page at URL (http or https), else a page made of TEXT,
  // and then ELEMENTS. Loads only when what is shown changed.
  void Show(const std::string& file, const std::string& url, int page, const std::string& text,
            const std::vector<ElementInfo>& elements);
  // True once the page last shown has been loaded and drawn.
  bool IsDrawn() const { return m_drawn; }
  // Called once the page shown has been drawn (page number).
  std::function<void(int)> onDrawn;

private:
  void Apply();
  void OnMessage(const std::string& json);

  WindowHandle m_window;
  DesktopInput& m_input;
  std::unique_ptr<BridgePage> m_page;
  std::string m_file;
  std::string m_url;
  std::string m_text;
  int m_pageNumber{-1};
  bool m_loaded{false};
  bool m_drawn{false};
  std::string m_elements;  // JSON of the desktop's elements to show
  std::string m_applied;   // JSON last written into the page
};

}  // namespace platform::qt
