/*
 * Builds dialogs from their templates and runs them modal or modeless. CreateDialogWindow makes
 * the top-level window and then one control per template entry, each owned by m_controls. DoModal
 * wraps creation with disabling the owner, sending WM_INITDIALOG and running the desktop's modal
 * loop. EndDialog stops that loop by setting m_endRequested and waking the desktop. OnOK and
 * OnCancel consult m_inModalLoop to choose between ending the loop and destroying the window.
 * Enter and Esc become IDOK and IDCANCEL commands sent through WindowProc, so a command map can
 * claim them before OnOK or OnCancel runs.
 */
#include "platform/framework/Dialog.h"

#include "platform/framework/Application.h"
#include "platform/framework/Button.h"
#include "platform/framework/Desktop.h"
#include "platform/framework/EditBox.h"
#include "platform/framework/ProgressBar.h"
#include "platform/framework/RichEdit.h"
#include "platform/framework/Slider.h"
#include "platform/framework/StaticText.h"

namespace platform {
namespace {

std::unique_ptr<Window> MakeControl(ControlKind kind) {
  switch (kind) {
    case ControlKind::Static: return std::make_unique<StaticText>();
    case ControlKind::Button: return std::make_unique<Button>(Button::Style::Push);
    case ControlKind::CheckBox: return std::make_unique<Button>(Button::Style::CheckBox);
    case ControlKind::RadioButton: return std::make_unique<Button>(Button::Style::RadioButton);
    case ControlKind::Edit: return std::make_unique<EditBox>();
    case ControlKind::RichEdit: return std::make_unique<RichEdit>();
    case ControlKind::Progress: return std::make_unique<ProgressBar>();
    case ControlKind::Slider: return std::make_unique<Slider>();
  }
  // Falls back to a static for a kind value that no case names.
  return std::make_unique<StaticText>();
}

}  // namespace

Dialog::Dialog(DialogTemplate dialogTemplate, Window* parent)
    : Window(WindowKind::Dialog), m_template(std::move(dialogTemplate)), m_parentWindow(parent) {}

Dialog::~Dialog() = default;

bool Dialog::CreateDialogWindow(Window* parent) {
  m_parentWindow = parent;
  // Clearing first means a second creation does not keep the controls of the first.
  m_controls.clear();
  // The dialog is created hidden and with no parent, so it is top-level whatever PARENT is.
  // DoModal or CreateModeless shows it after WM_INITDIALOG.
  if (!Create(CreateParams{m_template.caption, m_template.rect, nullptr, m_template.id, false, true})) return false;
  for (const auto& control : m_template.controls) {
    auto window = MakeControl(control.kind);
    if (!window->Create(CreateParams{control.text, control.rect, this, control.id, control.visible, control.enabled})) {
      // One failed control destroys the whole dialog window and reports failure.
      DestroyWindow();
      return false;
    }
    m_controls.push_back(std::move(window));
  }
  return true;
}

INT_PTR Dialog::DoModal() {
  auto& desktop = Desktop::Instance();
  Window* owner = m_parentWindow;
  // Without an explicit parent, the application's main window becomes the owner, unless this
  // dialog is itself the main window.
  if (owner == nullptr) {
    if (Application* app = Application::Current(); app != nullptr && app->MainWindow() != this) owner = app->MainWindow();
  }
  // An owner that is not created cannot be disabled or re-enabled, so it is dropped.
  if (owner != nullptr && !owner->IsCreated()) owner = nullptr;
  if (desktop.QuitRequested() || !CreateDialogWindow(owner)) return -1;

  // The owner is only disabled if it was enabled, so the later re-enable never enables an owner
  // that was disabled beforehand.
  const bool disableOwner = owner != nullptr && owner->IsWindowEnabled();
  if (disableOwner) owner->EnableWindow(false);
  m_inModalLoop = true;
  m_endRequested = false;
  m_result = -1;
  // Publishes the modal flag into the desktop state the tester reads.
  UpdateState([](WindowInfo& state) { state.modal = true; });

  WindowProc(WM_INITDIALOG, 0, 0);
  // OnInitDialog may already have called EndDialog or destroyed the window. In that case the
  // dialog is never shown, and the loop predicate is false from the start.
  if (!m_endRequested && IsCreated()) ShowWindow(SW_SHOW);
  // The loop runs while no end was requested and the window exists. A dialog destroyed without
  // EndDialog, or a quit, returns -1. For example, EndDialog(IDOK) returns IDOK.
  const bool ended = desktop.RunModalLoop([this] { return !m_endRequested && IsCreated(); });

  m_inModalLoop = false;
  // A handler may have destroyed the owner during the loop, so it is checked before re-enabling.
  if (disableOwner && owner->IsCreated()) owner->EnableWindow(true);
  DestroyWindow();
  return ended && m_endRequested ? m_result : -1;
}

bool Dialog::CreateModeless(Window* parent) {
  if (!CreateDialogWindow(parent != nullptr ? parent : m_parentWindow)) return false;
  m_inModalLoop = false;
  WindowProc(WM_INITDIALOG, 0, 0);
  // A modeless dialog shows only when its template says visible.
  if (m_template.visible && IsCreated()) ShowWindow(SW_SHOW);
  // OnInitDialog may have destroyed the window, so success is read from IsCreated rather than
  // assumed.
  return IsCreated();
}

void Dialog::EndDialog(int result) {
  m_result = result;
  m_endRequested = true;
  // Hiding at once removes the dialog from the screen before DoModal destroys it. Wake makes the
  // modal loop re-check its predicate.
  if (IsCreated()) ShowWindow(SW_HIDE);
  Desktop::Instance().Wake();
}

LRESULT Dialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // OnInitDialog's bool becomes the message result, 1 or 0.
  if (message == WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
  return Window::DefWindowProc(message, wParam, lParam);
}

bool Dialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word of wParam is the command id, as sent by the key handling below.
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    default:
      return Window::OnCommand(wParam, lParam);
  }
}

void Dialog::OnOK() {
  if (m_inModalLoop)
    EndDialog(IDOK);
  else
    DestroyWindow();
}

void Dialog::OnCancel() {
  if (m_inModalLoop)
    EndDialog(IDCANCEL);
  else
    DestroyWindow();
}

void Dialog::OnClose() { OnCancel(); }

bool Dialog::OnKeys(const std::string& keys) {
  // The base class gets the keys first. Only keys it does not handle fall through to Enter and
  // Esc.
  if (Window::OnKeys(keys)) return true;
  const std::string chord = NormaliseKeys(keys);
  if (chord == "enter") {
    // Sending a command through WindowProc, rather than calling OnOK, lets a command map that
    // handles IDOK take it first.
    WindowProc(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }
  if (chord == "esc") {
    WindowProc(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  }
  return false;
}

}  // namespace platform
