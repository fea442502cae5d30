/*
 * Runs a message box as a desktop window. The constructor puts the caption, text and flags into
 * the window state, Run creates and shows the window and then waits until m_answer is set, and
 * Answer, OnKeys and OnClose are the ways an answer arrives. ButtonsFor is the one table of which
 * results a flag set allows: AnswerLocked accepts only those, and the Enter and Esc results are
 * taken from it.
 */
#include "platform/framework/MessageBoxWindow.h"

#include <algorithm>

#include "platform/framework/Desktop.h"

namespace platform {

int MessageBox(const std::string& text, const std::string& caption, UINT flags) {
  MessageBoxWindow box(text, caption, flags);
  return box.Run();
}

// The caption goes into the state's text, which Run reads back as the title when it creates the
// window.
MessageBoxWindow::MessageBoxWindow(std::string text, std::string caption, UINT flags)
    : Window(WindowKind::MessageBox), m_message(std::move(text)), m_flags(flags) {
  UpdateState([&](WindowInfo& state) {
    state.text = std::move(caption);
    state.plainText = m_message;
    state.messageBoxFlags = m_flags;
  });
}

MessageBoxWindow::~MessageBoxWindow() {
  if (IsCreated()) DestroyWindow();
}

std::vector<int> MessageBoxWindow::ButtonsFor(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

int MessageBoxWindow::ResultForAnswer(const std::string& answer) {
  // Matches through AnswerName, so the two stay in step: "retry" gives IDRETRY, and an unknown
  // word gives 0.
  for (int result : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
    if (AnswerName(result) == answer) return result;
  return 0;
}

std::string MessageBoxWindow::AnswerName(int result) {
  switch (result) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    default: return {};
  }
}

int MessageBoxWindow::CancelResultFor(UINT flags) {
  const auto buttons = ButtonsFor(flags);
  if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end()) return IDCANCEL;
  // MB_OK gives {IDOK}, so Esc answers IDOK. MB_YESNO has two buttons and no Cancel, so it gives 0
  // and the box cannot be closed that way.
  if (buttons.size() == 1) return buttons.front();
  return 0;
}

int MessageBoxWindow::Run() {
  auto& desktop = Desktop::Instance();
  if (desktop.IsShutDown() || desktop.QuitRequested()) return 0;
  const bool onUiThread = desktop.IsUiThread();
  if (!onUiThread) SetWorkerOwned();

  // On the UI thread the box is modal to the active window, as a person would expect.
  Window* owner = nullptr;
  if (onUiThread) {
    owner = desktop.FindWindow(desktop.Snapshot().active);
    // A disabled active window is left alone, so re-enabling the owner at the end never enables a
    // window that other code disabled.
    if (owner != nullptr && !owner->IsWindowEnabled()) owner = nullptr;
  }
  if (!Create(CreateParams{ReadState([](const WindowInfo& state) { return state.text; }), Rect{0, 0, 360, 140},
                           nullptr, 0, false, true}))
    return 0;
  UpdateState([](WindowInfo& state) { state.modal = true; });
  if (owner != nullptr) owner->EnableWindow(false);
  ShowWindow(SW_SHOW);

  const auto answered = [this] { return m_answer != 0; };
  if (onUiThread) {
    // The loop's condition stays true until an answer is set, and it reads m_answer through
    // ReadState because m_answer is only written under that lock. The worker path waits on the
    // desktop's own condition variable with the same mutex.
    desktop.RunModalLoop([&] { return !ReadState([&](const WindowInfo&) { return answered(); }); });
  } else {
    std::unique_lock lock(desktop.m_stateMutex);
    desktop.m_stateChanged.wait(lock, [&] {
      return answered() || desktop.QuitRequested() || desktop.IsShutDown();
    });
  }
  const int result = ReadState([this](const WindowInfo&) { return m_answer; });
  // The owner is re-enabled only if it still exists. The result is 0 when the wait ended by quit
  // or shut-down without an answer.
  if (owner != nullptr && owner->IsCreated()) owner->EnableWindow(true);
  DestroyWindow();
  return result;
}

bool MessageBoxWindow::AnswerLocked(int result) {
  const auto buttons = ButtonsFor(m_flags);
  // The first answer wins: a second one, or a result that is not one of this box's buttons, is
  // refused.
  if (m_answer != 0 || std::find(buttons.begin(), buttons.end(), result) == buttons.end()) return false;
  m_answer = result;
  return true;
}

bool MessageBoxWindow::Answer(int result) {
  bool accepted = false;
  UpdateState([&](WindowInfo&) { accepted = AnswerLocked(result); });
  if (accepted) Desktop::Instance().Wake();
  return accepted;
}

bool MessageBoxWindow::OnKeys(const std::string& keys) {
  const std::string chord = NormaliseKeys(keys);
  if (chord == "enter") return Answer(ButtonsFor(m_flags).front());
  if (chord == "esc") {
    const int result = CancelResultFor(m_flags);
    return result != 0 && Answer(result);
  }
  return false;
}

void MessageBoxWindow::OnClose() {
  if (const int result = CancelResultFor(m_flags); result != 0) Answer(result);
}

}  // namespace platform
