#pragma once
// Message boxes on the headless desktop: a modal window with a text, a caption, an icon and one
// set of buttons, answered by the tester ("answer yes") or by a test through Answer().
//
// MessageBox() may be called on the UI thread, where it runs a modal loop (other messages and
// timers keep being served) with its owner, the active window, disabled; or on a worker thread,
// where it blocks that thread until answered. Either way it returns the button's result (IDOK,
// IDCANCEL, IDYES, IDNO, ...), or 0 when the desktop quits or shuts down before an answer.
// Keys: Enter presses the first button; Esc and the close box cancel when there is a Cancel
// button, and answer OK on a box with only OK; a Yes/No box cannot be closed.

#include <string>
#include <vector>

#include "platform/framework/Window.h"

namespace platform {

int MessageBox(const std::string& text, const std::string& caption, UINT flags);

class MessageBoxWindow : public Window {
public:
  MessageBoxWindow(std::string text, std::string caption, UINT flags);
  ~MessageBoxWindow() override;

  // Creates, shows and waits for the answer (see MessageBox).
  int Run();

  // The results its buttons give, in screen order (MB_YESNO: IDYES, IDNO).
  static std::vector<int> ButtonsFor(UINT flags);
  // "yes", "no", "ok", "cancel", "abort", "retry", "ignore" → result; 0 when unknown.
  static int ResultForAnswer(const std::string& answer);
  static std::string AnswerName(int result);
  // What closing the box by Esc or the close box gives; 0 when it cannot be closed that way.
  static int CancelResultFor(UINT flags);

  // Answers the box from any thread; false when it has no such button or is already answered.
  bool Answer(int result);
  bool OnKeys(const std::string& keys) override;

protected:
  void OnClose() override;

private:
  friend class Desktop;
  bool AnswerLocked(int result);

  const std::string m_message;
  const UINT m_flags;
  int m_answer{0};  // under the desktop's lock
};

}  // namespace platform
