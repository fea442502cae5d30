/*
 * Turns tester input into actions on the UI thread. Most calls post a task and return at once, and
 * the task looks up its target again when it runs. If the window by then is gone, hidden, disabled
 * or owned by a worker, or is not of the expected kind, the input is dropped without a word.
 * Answering a message box is the one call that acts directly.
 */
#include "platform/framework/DesktopInput.h"

#include "platform/framework/Button.h"
#include "platform/framework/Desktop.h"
#include "platform/framework/EditBox.h"
#include "platform/framework/Slider.h"
#include "platform/framework/Window.h"

namespace platform {
namespace {

// The live window HANDLE when a person could still use it (UI thread).
Window* Usable(Desktop& desktop, WindowHandle handle) {
  // Usability comes from the computed shown-and-enabled flag of a fresh snapshot; FindWindow then
  // gives the live object.
  const DesktopSnapshot snapshot = desktop.Snapshot();
  const WindowInfo* info = snapshot.Find(handle);
  if (info == nullptr || !info->usable) return nullptr;
  return desktop.FindWindow(handle);
}

}  // namespace

void DesktopInput::ClickControl(WindowHandle control) {
  m_desktop.PostTask([&desktop = m_desktop, control] {
    // The dynamic_cast also drops the click when the window is not a Button.
    if (auto* button = dynamic_cast<Button*>(Usable(desktop, control))) button->Click();
  });
}

void DesktopInput::TypeInControl(WindowHandle control, const std::string& text) {
  m_desktop.PostTask([&desktop = m_desktop, control, text] {
    if (auto* edit = dynamic_cast<EditBox*>(Usable(desktop, control))) edit->SetTextByUser(text);
  });
}

void DesktopInput::MoveSlider(WindowHandle control, int position) {
  m_desktop.PostTask([&desktop = m_desktop, control, position] {
    if (auto* slider = dynamic_cast<Slider*>(Usable(desktop, control))) slider->SetPosByUser(position);
  });
}

void DesktopInput::ClickElement(WindowHandle window, const std::string& id) {
  m_desktop.PostTask([&desktop = m_desktop, window, id] {
    if (Window* target = Usable(desktop, window)) target->ClickElement(id);
  });
}

void DesktopInput::SetElementValue(WindowHandle window, const std::string& id, const std::string& value) {
  m_desktop.PostTask([&desktop = m_desktop, window, id, value] {
    if (Window* target = Usable(desktop, window)) target->SetElementValue(id, value);
  });
}

void DesktopInput::PressKeys(WindowHandle window, const std::string& keys) {
  m_desktop.PostTask([&desktop = m_desktop, window, keys] {
    if (Window* target = Usable(desktop, window)) target->OnKeys(keys);
  });
}

void DesktopInput::CloseWindow(WindowHandle window) {
  m_desktop.PostTask([&desktop = m_desktop, window] {
    if (Window* target = Usable(desktop, window)) target->SendMessage(WM_CLOSE);
  });
}

// Not queued: the desktop answers under its own lock, since the box may belong to a worker thread
// rather than the UI thread.
void DesktopInput::AnswerMessageBox(WindowHandle box, int result) { m_desktop.AnswerMessageBox(box, result); }

}  // namespace platform
