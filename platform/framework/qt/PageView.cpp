/*
 * Shows an HTML window's page in a web view and links its elements to the desktop by id. A script
 * injected into every page reports clicks, typed values, keys and the moment of drawing as
 * prefixed console messages. BridgePage passes their JSON to OnMessage, which forwards input to
 * DesktopInput under this window's handle. In the other direction, Show turns the elements into
 * JSON and reloads only when the source changes. Apply then writes that JSON into the page once it
 * has loaded, skipping text already written. After each load the script waits two animation frames
 * and then reports "drawn".
 */
#include "platform/framework/qt/PageView.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <nlohmann/json.hpp>

#include "platform/framework/HtmlPage.h"

namespace platform::qt {
namespace {

// Installed in every page before its own scripts run.
constexpr const char* kBridgeScript = R"JS(
(function () {
  if (window.orvellApply) return;
  function send(message) { console.log('orvell:' + JSON.stringify(message)); }
  document.addEventListener('click', function (event) {
    var element = event.target.closest ? event.target.closest('[id]') : null;
    if (!element || element === document.body || element === document.documentElement) return;
    if (element.tagName === 'A') event.preventDefault();
    send({event: 'click', id: element.id});
  }, true);
  document.addEventListener('input', function (event) {
    var element = event.target;
    if (!element.id || (element.type === 'radio' || element.type === 'checkbox')) return;
    element.dataset.orvellTyped = '1';
    send({event: 'value', id: element.id, value: element.value});
  }, true);
  document.addEventListener('focusout', function (event) {
    if (event.target.dataset) delete event.target.dataset.orvellTyped;
  }, true);
  document.addEventListener('keydown', function (event) {
    var keys = null;
    if (event.key === 'Enter') keys = 'enter';
    else if (event.key === 'Escape') keys = 'esc';
    else if (event.ctrlKey && /^[a-zA-Z]$/.test(event.key)) keys = 'ctrl+' + event.key.toLowerCase();
    if (!keys) return;
    event.preventDefault();
    event.stopPropagation();
    send({event: 'keys', keys: keys});
  }, true);
  function fold(text) { return (text || '').replace(/\s+/g, ' ').trim(); }
  window.orvellApply = function (elements) {
    elements.forEach(function (model) {
      if (!model.id) return;
      var element = document.getElementById(model.id);
      if (!element) return;
      var isInput = element.tagName === 'INPUT' || element.tagName === 'TEXTAREA';
      if (model.kind === 'radio' || model.kind === 'checkbox') {
        if (element.checked !== model.checked) element.checked = model.checked;
      } else if (isInput) {
        var typing = element === document.activeElement && element.dataset.orvellTyped;
        if (!typing && element.value !== model.value) element.value = model.value;
      } else if (fold(element.textContent) !== fold(model.value)) {
        element.innerHTML = model.html;
      }
      if ('disabled' in element && element.disabled === model.enabled) element.disabled = !model.enabled;
      if (!model.visible && element.style.display !== 'none') element.style.display = 'none';
      else if (model.visible && element.style.display === 'none') element.style.display = '';
    });
  };
  window.orvellDrawn = function () {
    requestAnimationFrame(function () { requestAnimationFrame(function () { send({event: 'drawn'}); }); });
  };
})();
)JS";

}  // namespace

class BridgePage : public QWebEnginePage {
public:
  BridgePage(QObject* parent, std::function<void(const std::string&)> onMessage)
      : QWebEnginePage(parent), m_onMessage(std::move(onMessage)) {}

protected:
  // Only console lines with the prefix are bridge messages; the text after it is JSON, and every
  // other console line is ignored.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel /*level*/, const QString& message, int /*line*/,
                                const QString& /*source*/) override {
    static const QString kPrefix = QStringLiteral("orvell:");
    if (message.startsWith(kPrefix)) m_onMessage(message.mid(kPrefix.size()).toStdString());
  }
  // Links never take the window elsewhere: the program decides what the window shows.
  bool acceptNavigationRequest(const QUrl& /*url*/, NavigationType type, bool /*isMainFrame*/) override {
    // Only link clicks are refused; loads started by Show through load() and setHtml() still go
    // through.
    return type != NavigationType::NavigationTypeLinkClicked;
  }

private:
  std::function<void(const std::string&)> m_onMessage;
};

PageView::PageView(QWidget* parent, WindowHandle window, DesktopInput& input)
    : QWebEngineView(parent), m_window(window), m_input(input) {
  // The page has no Qt parent and is owned by m_page, so the destructor controls when it is
  // deleted.
  m_page = std::make_unique<BridgePage>(nullptr, [this](const std::string& json) { OnMessage(json); });
  QWebEngineScript bridge;
  bridge.setName(QStringLiteral("orvell-bridge"));
  bridge.setSourceCode(QString::fromUtf8(kBridgeScript));
  // Installing the script at document creation in the main world adds its capturing listeners
  // before the page's own scripts run. It also lets runJavaScript calls reach orvellApply and
  // orvellDrawn.
  bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
  bridge.setWorldId(QWebEngineScript::MainWorld);
  bridge.setRunsOnSubFrames(false);
  m_page->scripts().insert(bridge);
  setPage(m_page.get());
  setContextMenuPolicy(Qt::NoContextMenu);
  // Runs whether or not the load succeeded. m_applied is cleared because the new document shows
  // none of the earlier values, so Apply must write everything again even when the JSON is
  // unchanged.
  connect(m_page.get(), &QWebEnginePage::loadFinished, this, [this](bool) {
    m_loaded = true;
    m_applied.clear();
    if (this->window()->isActiveWindow()) setFocus();  // the page's own widget exists now
    Apply();
    // The drawn report comes back through OnMessage, which sets m_drawn and calls onDrawn.
    m_page->runJavaScript(QStringLiteral("window.orvellDrawn && window.orvellDrawn();"));
  });
}

PageView::~PageView() {
  // The page must go before the view that shows it.
  setPage(nullptr);
  m_page.reset();
}

void PageView::Show(const std::string& file, const std::string& url, int page, const std::string& text,
                    const std::vector<ElementInfo>& elements) {
  // Elements without an id are left out, since the script finds elements with getElementById.
  // Invalid UTF-8 is replaced instead of throwing.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& element : elements)
    if (!element.id.empty())
      list.push_back({{"id", element.id}, {"kind", element.kind}, {"value", element.value}, {"html", element.html},
                      {"checked", element.checked}, {"enabled", element.enabled}, {"visible", element.visible}});
  m_elements = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  const QUrl web(QString::fromStdString(url));
  const bool isWeb = file.empty() && (web.scheme() == QLatin1String("http") || web.scheme() == QLatin1String("https"));
  // TEXT matters only for the page made of text, so new text never reloads a file or web page. A
  // call with the same source and new elements skips the load and goes straight to Apply.
  if (file != m_file || url != m_url || page != m_pageNumber || (file.empty() && !isWeb && text != m_text)) {
    m_file = file;
    m_url = url;
    m_text = text;
    m_pageNumber = page;
    // Until loadFinished, Apply does nothing and IsDrawn is false; the latest element JSON is kept
    // in m_elements for that handler.
    m_loaded = false;
    m_drawn = false;
    if (!file.empty())
      m_page->load(QUrl::fromLocalFile(QString::fromStdString(file)));
    else if (isWeb)
      m_page->load(web);  // the service's page itself (the machine's host map applies, MakeScreenView)
    else
      m_page->setHtml(QString::fromStdString("<html><body style=\"font-family:sans-serif\">" + HtmlPage::EscapeText(text) +
                                             "</body></html>"));
    return;  // the elements follow once the page has loaded
  }
  Apply();
}

void PageView::Apply() {
  // Nothing is written before the page loads or when the JSON equals what was last written.
  if (!m_loaded || m_elements == m_applied) return;
  m_applied = m_elements;
  m_page->runJavaScript(QString::fromStdString("window.orvellApply && window.orvellApply(" + m_elements + ");"));
}

void PageView::OnMessage(const std::string& json) {
  // Parsing without exceptions yields a discarded value on bad JSON, which fails the object check.
  // Missing fields read as empty strings.
  const auto message = nlohmann::json::parse(json, nullptr, false);
  if (!message.is_object()) return;
  const std::string event = message.value("event", "");
  if (event == "click") {
    m_input.ClickElement(m_window, message.value("id", ""));
  } else if (event == "value") {
    m_input.SetElementValue(m_window, message.value("id", ""), message.value("value", ""));
  } else if (event == "keys") {
    m_input.PressKeys(m_window, message.value("keys", ""));
  } else if (event == "drawn") {
    m_drawn = true;
    if (onDrawn) onDrawn(m_pageNumber);
  }
}

}  // namespace platform::qt
