/*
 * Mirrors one top-level window of the desktop model as a Qt window. The constructor chooses dialog
 * or window flags and builds a message box's fixed contents once. Update runs with each new
 * snapshot and brings the title, the stay-on-top flag, the geometry, an optional page view and the
 * tree of child controls in line with the model. Clicks, typing, slider moves, keys and close
 * requests go to DesktopInput instead of changing the widgets, so the next snapshot shows their
 * effect. Paint, expose and activation events report through the on* callbacks, and an activation
 * asked for before the window is exposed is repeated once it is.
 */
#include "platform/framework/qt/TopLevelWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/framework/MessageBoxWindow.h"
#include "platform/framework/qt/ImageButton.h"
#include "platform/framework/qt/PageView.h"
#include "platform/framework/qt/PaintedControl.h"
#include "platform/framework/qt/RtfHtml.h"
#include "platform/framework/qt/WindowManagerActivation.h"
#include "platform/system/SystemMetrics.h"

namespace platform::qt {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Rect keeps edges, while QRect takes a corner and a size.
QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

// The client size of a top-level window of the desktop whose whole rectangle is RECT: less the
// caption and the borders the desktop measures its windows with.
QSize ClientSize(const Rect& rect) {
  // If the edge measured 2, the dialog frame 3 and the small caption 15, a 300x200 rectangle would
  // give 290x175. Neither side goes below 1.
  const int frameX = GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXDLGFRAME);
  const int frameY = GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYDLGFRAME);
  return QSize(std::max(1, rect.Width() - 2 * frameX),
               std::max(1, rect.Height() - GetSystemMetrics(SM_CYSMCAPTION) - 2 * frameY));
}

// The '&' marks Qt's mnemonic letter. Results other than those listed show as "?".
QString ButtonLabel(int result) {
  switch (result) {
    case IDOK: return QStringLiteral("OK");
    case IDCANCEL: return QStringLiteral("Cancel");
    case IDABORT: return QStringLiteral("&Abort");
    case IDRETRY: return QStringLiteral("&Retry");
    case IDIGNORE: return QStringLiteral("&Ignore");
    case IDYES: return QStringLiteral("&Yes");
    case IDNO: return QStringLiteral("&No");
    default: return QStringLiteral("?");
  }
}

// The key chord of EVENT as the desktop names it ("enter", "esc", "ctrl+r"), or empty.
std::string Chord(const QKeyEvent& event) {
  // Return and keypad Enter both give "enter". Ctrl with a letter gives "ctrl+" and the lowercase
  // letter, so Ctrl+R gives "ctrl+r".
  const int key = event.key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return "enter";
  if (key == Qt::Key_Escape) return "esc";
  if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
    return std::string("ctrl+") + static_cast<char>('a' + (key - Qt::Key_A));
  return {};
}

}  // namespace

TopLevelWindow::TopLevelWindow(const WindowInfo& info, DesktopInput& input)
    : QWidget(nullptr), m_handle(info.handle), m_input(input), m_kind(info.kind) {
  // The object is owned by the view, so a close must not delete it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  m_topMost = info.topMost;
  // Message boxes and modal windows become dialogs. The stay-on-top hint is set here before any
  // native window exists; Update changes it later.
  Qt::WindowFlags flags = info.kind == WindowKind::MessageBox || info.modal ? Qt::Dialog : Qt::Window;
  if (m_topMost) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  if (info.modal) setWindowModality(Qt::WindowModal);
  if (info.kind == WindowKind::MessageBox) BuildMessageBox(info);
}

TopLevelWindow::~TopLevelWindow() = default;

void TopLevelWindow::BuildMessageBox(const WindowInfo& info) {
  m_boxFlags = info.messageBoxFlags;
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
  // Only the four values listed pick an icon; SP_CustomBase stands for none.
  switch (info.messageBoxFlags & 0xF0) {
    case 0x10: icon = QStyle::SP_MessageBoxCritical; break;
    case 0x20: icon = QStyle::SP_MessageBoxQuestion; break;
    case 0x30: icon = QStyle::SP_MessageBoxWarning; break;
    case 0x40: icon = QStyle::SP_MessageBoxInformation; break;
    default: break;
  }
  if (icon != QStyle::SP_CustomBase) {
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    iconLabel->setAlignment(Qt::AlignTop);
    row->addWidget(iconLabel);
  }
  auto* text = new QLabel(Q(info.plainText), this);
  text->setWordWrap(true);
  text->setMinimumWidth(260);
  text->setMaximumWidth(520);
  row->addWidget(text, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  bool first = true;
  // The first button ButtonsFor gives is the default, the same answer Enter sends in
  // keyPressEvent.
  for (const int result : MessageBoxWindow::ButtonsFor(info.messageBoxFlags)) {
    auto* button = new QPushButton(ButtonLabel(result), this);
    button->setObjectName(Q(MessageBoxWindow::AnswerName(result)));
    if (first) button->setDefault(true);
    first = false;
    const WindowHandle box = m_handle;
    // A click only answers through the desktop; the box goes when a snapshot no longer shows it.
    connect(button, &QPushButton::clicked, this, [this, box, result] { m_input.AnswerMessageBox(box, result); });
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // Sized to its contents and centred on the primary screen once. Update never moves or resizes a
  // message box.
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TopLevelWindow::Update(const WindowInfo& info, const DesktopSnapshot& snapshot, bool pagesReady) {
  // Comparing first avoids setting an unchanged title on every snapshot.
  if (windowTitle() != Q(info.text)) setWindowTitle(Q(info.text));
  if (info.topMost != m_topMost) {
    m_topMost = info.topMost;
    // On a window that exists already the flag goes to the window system as a state change;
    // QWidget::setWindowFlag would make a new native window.
    if (QWindow* native = windowHandle())
      native->setFlag(Qt::WindowStaysOnTopHint, m_topMost);
    else
      setWindowFlag(Qt::WindowStaysOnTopHint, m_topMost);
  }
  // The model's rectangle is the whole window's, measured with the desktop's own frame (caption
  // and borders). The real frame's corner goes to the model's corner and the client area gets the
  // model's client size, whatever frame the window manager draws: a taller title bar then makes the
  // window longer, never moves its contents onto another window's place.
  if (m_kind != WindowKind::MessageBox && info.rect.Width() > 0 && info.rect.Height() > 0 && info.rect != m_rect) {
    // m_rect keeps the last applied rectangle, so an unchanged or empty model rectangle leaves a
    // size set by the window manager alone.
    m_rect = info.rect;
    move(info.rect.left, info.rect.top);
    resize(ClientSize(info.rect));
  }

  const bool isPage = info.page >= 0 || !info.elements.empty();
  // m_pageWaiting keeps IsDrawn false while a page is due but the web engine may not start yet.
  m_pageWaiting = isPage && m_pageView == nullptr && !pagesReady;
  // The page view is made once pagesReady arrives, and from then on it keeps being updated
  // whatever pagesReady says.
  if (isPage && (m_pageView != nullptr || pagesReady)) {
    if (m_pageView == nullptr) {
      m_pageView = new PageView(this, m_handle, m_input);
      m_pageView->onDrawn = [this](int page) {
        if (!m_mapped) {
          m_mapped = true;
          if (onMapped) onMapped(windowTitle().toStdString());
        }
        if (onPageDrawn) onPageDrawn(page);
      };
      // The page covers the whole client area; resizeEvent keeps it that way.
      m_pageView->setGeometry(rect());
      m_pageView->show();
      if (isActiveWindow()) m_pageView->setFocus();
    }
    std::string text;
    // When several elements have an empty id, the last one's value becomes the page's text.
    for (const auto& element : info.elements)
      if (element.id.empty()) text = element.value;
    m_pageView->Show(info.pageFile, info.pageUrl, info.page, text, info.elements);
  }

  // seen collects every handle reached through the whole child tree. A control not reached this
  // time is deleted along with its entry.
  std::set<WindowHandle> seen;
  for (const WindowHandle child : info.children)
    if (const WindowInfo* control = snapshot.Find(child)) UpdateControl(*control, this, snapshot, seen);
  for (auto it = m_controls.begin(); it != m_controls.end();) {
    if (seen.count(it->first) == 0) {
      delete it->second.widget.data();  // null when its parent went first
      it = m_controls.erase(it);
    } else {
      ++it;
    }
  }
  // The window is shown only after its controls are in place. The filter on its native window then
  // catches the first expose.
  if (!isVisible()) {
    show();
    if (QWindow* native = windowHandle(); native != nullptr && !m_exposed) native->installEventFilter(this);
  }
}

QWidget* TopLevelWindow::CreateControl(const WindowInfo& control, QWidget* parent) {
  const WindowHandle handle = control.handle;
  if (control.drawing.painted) {
    // Siblings made earlier lie above it, as on the desktop it models (the time display must not
    // cover the record button beside it).
    auto* painted = new PaintedControl(parent);
    // lower() puts each new painted control below the siblings made before it.
    painted->lower();
    return painted;
  }
  switch (control.kind) {
    case WindowKind::Static: {
      auto* label = new QLabel(parent);
      label->setWordWrap(true);
      return label;
    }
    case WindowKind::Button: {
      if (!control.images.empty() && !control.images.front().empty()) {
        auto* button = new ImageButton(parent);
        connect(button, &QAbstractButton::clicked, this, [this, handle] { m_input.ClickControl(handle); });
        return button;
      }
      auto* button = new QPushButton(parent);
      button->setFocusPolicy(Qt::NoFocus);
      connect(button, &QPushButton::clicked, this, [this, handle] { m_input.ClickControl(handle); });
      return button;
    }
    case WindowKind::Edit: {
      auto* edit = new QLineEdit(parent);
      // textEdited fires only for a person's edits, not for setText, so text taken from the model
      // is not sent back.
      connect(edit, &QLineEdit::textEdited, this,
              [this, handle](const QString& text) { m_input.TypeInControl(handle, text.toStdString()); });
      return edit;
    }
    case WindowKind::RichEdit: {
      auto* edit = new QTextEdit(parent);
      edit->setReadOnly(true);
      edit->setFrameShape(QFrame::NoFrame);
      // The control looks like transparent, read-only text with no scroll bars, focus or
      // selection.
      edit->document()->setDocumentMargin(1);  // the control's own text inset is small
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setTextInteractionFlags(Qt::NoTextInteraction);
      edit->setFocusPolicy(Qt::NoFocus);
      edit->viewport()->setAutoFillBackground(false);
      edit->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
      return edit;
    }
    case WindowKind::Progress: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      // A bar taller than wide fills upwards.
      if (control.rect.Height() > control.rect.Width()) bar->setOrientation(Qt::Vertical);
      return bar;
    }
    case WindowKind::Slider: {
      // Upright when taller than wide, its least value at the top, as a trackbar has it. A person's
      // drag (or a click beside the thumb, or a key) moves the desktop's slider.
      const bool upright = control.rect.Height() > control.rect.Width();
      auto* slider = new QSlider(upright ? Qt::Vertical : Qt::Horizontal, parent);
      // Inverting both the look and the keys puts the least value at the top for an upright
      // slider.
      slider->setInvertedAppearance(upright);
      slider->setInvertedControls(upright);
      connect(slider, &QAbstractSlider::actionTriggered, this,
              [this, handle, slider](int) { m_input.MoveSlider(handle, slider->sliderPosition()); });
      return slider;
    }
    default:
      return new QWidget(parent);
  }
}

void TopLevelWindow::UpdateControl(const WindowInfo& control, QWidget* parent, const DesktopSnapshot& snapshot,
                                   std::set<WindowHandle>& seen) {
  seen.insert(control.handle);
  Control& entry = m_controls[control.handle];
  const bool images = !control.images.empty() && !control.images.front().empty();
  const bool painted = control.drawing.painted;
  // A widget is remade when it is gone (deleted with an earlier parent), or when the kind, image
  // mode or painted mode changed. Otherwise it is updated in place.
  if (entry.widget.isNull() || entry.kind != control.kind || entry.images != images || entry.painted != painted) {
    delete entry.widget.data();
    // The empty rtf in the new entry makes a new rich edit load its text below.
    entry = Control{CreateControl(control, parent), control.kind, images, painted, {}};
  }
  QWidget* widget = entry.widget.data();
  // Geometry is relative to the parent widget, which for a grandchild is its control's widget.
  if (widget->geometry() != ToQRect(control.rect)) widget->setGeometry(ToQRect(control.rect));
  widget->setEnabled(control.enabled);

  if (painted) static_cast<PaintedControl*>(widget)->SetDrawing(control.drawing);
  // A painted control switches on Window, which falls to default, so no kind-specific update
  // touches it.
  switch (painted ? WindowKind::Window : control.kind) {
    case WindowKind::Static: {
      auto* label = static_cast<QLabel*>(widget);
      if (label->text() != Q(control.text)) label->setText(Q(control.text));
      // The low byte is red: a textColor of 0x0000FF gives "color: #ff0000;". A negative value
      // clears the style sheet.
      const QString color = control.textColor >= 0
                                ? QStringLiteral("color: #%1%2%3;")
                                      .arg(control.textColor & 0xFF, 2, 16, QLatin1Char('0'))
                                      .arg((control.textColor >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                      .arg((control.textColor >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                : QString();
      if (label->styleSheet() != color) label->setStyleSheet(color);
      break;
    }
    case WindowKind::Button:
      if (images)
        static_cast<ImageButton*>(widget)->SetImages(control.images, control.transparentColor);
      else if (auto* button = static_cast<QPushButton*>(widget); button->text() != Q(control.text))
        button->setText(Q(control.text));
      break;
    case WindowKind::Edit: {
      auto* edit = static_cast<QLineEdit*>(widget);
      // Text in a focused edit is not replaced, so the model does not overwrite what a person is
      // typing.
      if (!edit->hasFocus() && edit->text() != Q(control.text)) edit->setText(Q(control.text));
      break;
    }
    case WindowKind::RichEdit:
      // entry.rtf holds the last converted RTF, so the HTML is rebuilt only when the RTF changes.
      if (entry.rtf != control.rtf) {
        entry.rtf = control.rtf;
        static_cast<QTextEdit*>(widget)->setHtml(Q(RtfHtml::ToHtml(control.rtf)));
      }
      break;
    case WindowKind::Progress: {
      auto* bar = static_cast<QProgressBar*>(widget);
      // A maximum below the minimum is raised to it: min 10 and max 5 give a range of 10..10.
      bar->setRange(control.rangeMin, std::max(control.rangeMin, control.rangeMax));
      bar->setValue(control.position);
      break;
    }
    case WindowKind::Slider: {
      auto* slider = static_cast<QSlider*>(widget);
      slider->setRange(control.rangeMin, std::max(control.rangeMin, control.rangeMax));
      if (!slider->isSliderDown()) slider->setValue(control.position);  // a person's drag goes on
      break;
    }
    default:
      break;
  }
  // Children are made inside this control's widget and are handled before its visibility is set.
  for (const WindowHandle child : control.children)
    if (const WindowInfo* grandChild = snapshot.Find(child)) UpdateControl(*grandChild, widget, snapshot, seen);
  widget->setVisible(control.visible);
}

// A page covers the whole window, which then paints nothing of its own: the page's drawing counts.
bool TopLevelWindow::IsDrawn() const { return m_pageView != nullptr ? m_pageView->IsDrawn() : m_mapped && !m_pageWaiting; }

void TopLevelWindow::keyPressEvent(QKeyEvent* event) {
  const std::string chord = Chord(*event);
  if (chord.empty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (m_kind == WindowKind::MessageBox) {
    // Esc sends the cancel answer, and Enter sends the first button's answer. Ctrl chords, or a
    // box with no cancel answer (0), send nothing.
    const int result = chord == "esc"     ? MessageBoxWindow::CancelResultFor(m_boxFlags)
                       : chord == "enter" ? MessageBoxWindow::ButtonsFor(m_boxFlags).front()
                                          : 0;
    if (result != 0) m_input.AnswerMessageBox(m_handle, result);
    return;
  }
  // Any other window sends its chords to the desktop as key presses.
  m_input.PressKeys(m_handle, chord);
}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
  // The desktop decides whether the window goes; the next update shows what it decided.
  event->ignore();
  if (m_kind == WindowKind::MessageBox) {
    if (const int result = MessageBoxWindow::CancelResultFor(m_boxFlags); result != 0)
      m_input.AnswerMessageBox(m_handle, result);
    return;
  }
  m_input.CloseWindow(m_handle);
}

// The first paint counts as mapped for windows without a page; a page view reports through onDrawn
// instead.
void TopLevelWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!m_mapped) {
    m_mapped = true;
    if (onMapped) onMapped(windowTitle().toStdString());
  }
}

void TopLevelWindow::Activate() {
  raise();
  activateWindow();
  // raise and activateWindow alone may not win the focus from the window manager, so an activation
  // request follows.
  RequestActivation(*this);
  if (m_pageView != nullptr) m_pageView->setFocus();
  // A window that is not mapped yet cannot take the focus: ask again once it is.
  m_activateWhenShown = !m_exposed;
}

bool TopLevelWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only the first expose of this window's own native window is handled; later exposes pass
  // through.
  if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed() && !m_exposed) {
    m_exposed = true;
      if (m_activateWhenShown) {
      m_activateWhenShown = false;
      raise();
      activateWindow();
      RequestActivation(*this);
      if (m_pageView != nullptr) m_pageView->setFocus();
    }
    // Each window's first exposure lets the view re-activate the desktop's active window, since a
    // window manager may focus newly mapped windows.
    if (onExposed) onExposed();
  }
  return QWidget::eventFilter(watched, event);
}

void TopLevelWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Only becoming active matters here; losing activation is ignored.
  if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
  // The keys of an active page window go to its page.
  if (m_pageView != nullptr) m_pageView->setFocus();
  if (onActivated) onActivated();
}

void TopLevelWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the page covering the client area after the window manager or Update resizes the window.
  if (m_pageView != nullptr) m_pageView->setGeometry(rect());
}

}  // namespace platform::qt
