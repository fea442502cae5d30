#pragma once
// A window on the headless desktop: identity (handle, control id), text, visibility, enabled state,
// geometry, parent and child controls, an always-on-top flag, a message map, timers and keys.
//
// Messages reach a window through WindowProc: a handler registered for the message number wins,
// otherwise DefWindowProc gives the standard behaviour (WM_COMMAND goes to the command map by
// control id, WM_CLOSE calls OnClose, WM_TIMER calls OnTimer, ...). Derived classes either override
// the virtual hooks or register handlers, whichever reads better:
//
//   MapMessage(WM_START_WIZARD, [this](WPARAM, LPARAM) { OnStartWizard(); return LRESULT{0}; });
//   MapCommand(1064, [this] { OnBnClickedButtonexit(); });
//
// Threading: windows are created, destroyed and dispatched to on the UI thread only. Their state
// (text, visibility, position, control values) may be read and written from any thread: it lives
// under the desktop's lock, and every change wakes whoever waits for the desktop to change.
// PostMessage and SendMessage work from any thread (see Desktop). Register handlers on the UI
// thread. The destructor destroys a live window without sending it WM_DESTROY (the derived part is
// already gone then): call DestroyWindow yourself when OnDestroy must run.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/DesktopSnapshot.h"
#include "platform/base/WinTypes.h"

namespace platform {

class Desktop;

class Window {
public:
  using MessageHandler = std::function<LRESULT(WPARAM, LPARAM)>;
  using CommandHandler = std::function<void()>;
  using TimerProc = std::function<void(UINT_PTR)>;

  struct CreateParams {
    std::string text;
    Rect rect;
    Window* parent{nullptr};  // null: a top-level window
    int id{0};                // control id (children)
    bool visible{true};
    bool enabled{true};
  };

  explicit Window(WindowKind kind = WindowKind::Window);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Creation runs WM_CREATE (OnCreate; -1 refuses creation) and then WM_SIZE. False when the
  // window exists already, the parent is not created, or creation was refused.
  bool Create(const CreateParams& params);
  bool Create(std::string text, Rect rect, Window* parent, int id, bool visible = true);
  // Destroys the window and its children (WM_DESTROY to this window, then to the children);
  // sends still waiting for it return 0, posted messages and timers for it are dropped.
  void DestroyWindow();
  bool IsCreated() const { return m_handle.load() != kNoWindow; }
  WindowHandle Handle() const { return m_handle.load(); }

  int GetDlgCtrlID() const;
  Window* GetParent() const { return m_parent; }
  // A direct child by control id, or null.
  Window* GetDlgItem(int id) const;
  // A child at any depth by control id, or null.
  Window* FindDescendant(int id) const;
  std::vector<Window*> Children() const;

  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  // SW_HIDE hides; SW_SHOW and the other commands show (a top-level window becomes active).
  void ShowWindow(int command);
  // Visible, and so are all ancestors.
  bool IsWindowVisible() const;
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const;
  void MoveWindow(const Rect& rect);
  void MoveWindow(int x, int y, int width, int height) { MoveWindow(Rect{x, y, x + width, y + height}); }
  Rect GetWindowRect() const;
  void SetTopMost(bool topMost);
  bool IsTopMost() const;

  // Queued to the UI thread; false when the window does not exist or the desktop has shut down.
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // On the UI thread: calls WindowProc at once. From another thread: waits until the UI thread
  // has handled it and returns the result; 0 without waiting when the window is gone or going,
  // or the desktop has ended its loops.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Message map (UI thread).
  void MapMessage(UINT message, MessageHandler handler);
  // Command from control ID with notification code BN_CLICKED (0), or from a menu/accelerator.
  void MapCommand(int id, CommandHandler handler);
  // Command from control ID with another notification code (EN_CHANGE, ...).
  void MapNotify(int id, UINT code, CommandHandler handler);
  // KEYS ("ctrl+r") pressed while this window is active sends command COMMAND_ID to it.
  void AddAccelerator(const std::string& keys, int commandId);

  // Timers fire on the UI thread while a loop runs, as WM_TIMER (or by calling PROC when given).
  // Setting an existing id restarts it. Periods count in clock time (see Clock.h). UI thread.
  UINT_PTR SetTimer(UINT_PTR id, unsigned milliseconds, TimerProc proc = {});
  bool KillTimer(UINT_PTR id);

  // Asks for a WM_PAINT (coalesced, delivered when the queue is otherwise idle); UpdateWindow
  // delivers a pending one at once.
  void Invalidate();
  void UpdateWindow();

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // Keys pressed while this window is active ("enter", "esc", "ctrl+r"). True when handled.
  virtual bool OnKeys(const std::string& keys);
  // Page elements by string id (HTML windows). False: no such element here.
  virtual bool ClickElement(const std::string& elementId);
  virtual bool SetElementValue(const std::string& elementId, const std::string& value);
  virtual bool ChooseElement(const std::string& elementId);

  // Normalises a key chord: lower case, modifiers first in the order ctrl, alt, shift;
  // "return" is "enter", "escape" is "esc".
  static std::string NormaliseKeys(const std::string& keys);

protected:
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual int OnCreate() { return 0; }
  virtual void OnSize(int /*width*/, int /*height*/) {}
  virtual void OnClose();  // default: DestroyWindow
  virtual void OnDestroy() {}
  virtual void OnTimer(UINT_PTR /*id*/) {}
  virtual void OnPaint() {}
  // WM_COMMAND not claimed by the command map; true when handled.
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);

  // The window's state as snapshots show it (handle, parent, children, shown and usable are
  // filled in by the desktop). UpdateState runs CHANGE under the desktop's lock, then wakes
  // everyone waiting for the desktop to change and narrates what a person would notice.
  void UpdateState(const std::function<void(WindowInfo&)>& change);
  template <class F>
  auto ReadState(F&& read) const {
    std::unique_lock lock(StateMutex());
    return read(static_cast<const WindowInfo&>(m_state));
  }
  std::mutex& StateMutex() const;
  // Marks a message box of a worker thread: the UI thread never dispatches to it.
  void SetWorkerOwned() { m_workerOwned = true; }

private:
  friend class Desktop;
  void Unregister();
  void UnregisterTree();
  void DispatchTimer(UINT_PTR id);
  void DeliverPaint();
  bool IsWindowVisibleLocked() const;
  bool IsWindowEnabledLocked() const;

  std::atomic<WindowHandle> m_handle{kNoWindow};
  Window* m_parent{nullptr};
  std::vector<Window*> m_children;
  bool m_destroying{false};
  bool m_workerOwned{false};

  // Under the desktop's lock; kind-specific values live here too, so that readers on other
  // threads never call into a window (which may be half destroyed).
  WindowInfo m_state;

  // UI-thread state.
  std::map<UINT, MessageHandler> m_messageMap;
  std::map<std::pair<int, UINT>, CommandHandler> m_commandMap;
  std::map<std::string, int> m_accelerators;
  std::map<UINT_PTR, TimerProc> m_timerProcs;
};

}  // namespace platform
