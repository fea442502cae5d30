#pragma once
// A dialog: a top-level window built from a template (caption, rectangle, controls), run modally
// with DoModal or created modeless with CreateModeless.
//
// DoModal creates the dialog, disables its owner, calls OnInitDialog, shows the dialog and runs a
// modal loop on the UI thread until EndDialog; it then re-enables the owner, destroys the window
// and returns the result. Loops nest: a dialog opened from a handler of another dialog runs its
// own loop and returns into the outer one. A quit message (PostQuitMessage or WM_QUIT) ends every
// loop, and DoModal returns -1, as it does when the dialog cannot be created.
//
// Keys: Enter sends command IDOK, Esc command IDCANCEL; IDOK calls OnOK and IDCANCEL OnCancel
// unless the command map claims them. The close box (WM_CLOSE) calls OnClose, which cancels.
// OnOK and OnCancel end a modal dialog with IDOK / IDCANCEL and destroy a modeless one.
//
// Threading: UI thread only (see Window for reading state from other threads).

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Window.h"

namespace platform {

enum class ControlKind { Static, Button, CheckBox, RadioButton, Edit, RichEdit, Progress, Slider };

struct ControlTemplate {
  ControlKind kind{ControlKind::Static};
  int id{0};
  std::string text;
  Rect rect;
  bool visible{true};
  bool enabled{true};
};

struct DialogTemplate {
  int id{0};  // resource number, for logs and narration only
  std::string caption;
  Rect rect;
  std::vector<ControlTemplate> controls;
  bool visible{true};  // a modeless dialog shows itself after OnInitDialog (modal ones always do)
};

class Dialog : public Window {
public:
  explicit Dialog(DialogTemplate dialogTemplate = {}, Window* parent = nullptr);
  ~Dialog() override;

  // Runs the dialog modally; returns the EndDialog result, or -1 (quit, or creation failed).
  INT_PTR DoModal();
  // Creates the dialog modeless (shown when the template says so); false when creation failed.
  bool CreateModeless(Window* parent = nullptr);
  // Ends the modal loop with RESULT (the dialog is hidden at once, destroyed by DoModal).
  void EndDialog(int result);
  bool IsRunningModal() const { return m_inModalLoop; }

  // The control made from the template with ID, as its class; null if absent or of another class.
  template <class T>
  T* Control(int id) const {
    return dynamic_cast<T*>(FindDescendant(id));
  }

  const DialogTemplate& Template() const { return m_template; }
  void SetParentWindow(Window* parent) { m_parentWindow = parent; }

  bool OnKeys(const std::string& keys) override;

protected:
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK();
  virtual void OnCancel();
  void OnClose() override;  // default: OnCancel
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  bool CreateDialogWindow(Window* parent);

  DialogTemplate m_template;
  Window* m_parentWindow{nullptr};
  std::vector<std::unique_ptr<Window>> m_controls;
  bool m_inModalLoop{false};
  bool m_endRequested{false};
  int m_result{-1};
};

}  // namespace platform
