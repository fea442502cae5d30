/*
 * Implements the desktop's windows. Create registers a window under the desktop's state mutex with
 * a fresh handle, then delivers WM_CREATE and WM_SIZE and shows it on request. Every message goes
 * through WindowProc, which tries the message map and otherwise DefWindowProc, which routes to the
 * virtual On* hooks or the command map. State changes run through UpdateState, which turns
 * before-and-after states into narration lines and wakes waiters on the desktop. DestroyWindow
 * delivers WM_DESTROY, destroys the children and unregisters. The desktop's mutex guards every
 * window's state and the parent/child links.
 */
#include "platform/framework/Window.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/framework/Desktop.h"

namespace platform {
namespace {

Desktop& TheDesktop() { return Desktop::Instance(); }

}  // namespace

Window::Window(WindowKind kind) { m_state.kind = kind; }

// Unregisters the children before this window, so the desktop's map keeps no handle of this tree
// once the object is gone.
Window::~Window() {
  // No WM_DESTROY here: the derived part of the object is already gone.
  if (IsCreated()) UnregisterTree();
}

// One mutex shared by every window, so tree links and states of different windows are read
// consistently.
std::mutex& Window::StateMutex() const { return TheDesktop().m_stateMutex; }

bool Window::Create(std::string text, Rect rect, Window* parent, int id, bool visible) {
  return Create(CreateParams{std::move(text), rect, parent, id, visible, true});
}

bool Window::Create(const CreateParams& params) {
  // A window is created at most once, and only under a parent that already is.
  if (IsCreated()) return false;
  if (params.parent != nullptr && !params.parent->IsCreated()) return false;
  auto& desktop = TheDesktop();
  {
    std::lock_guard lock(desktop.m_stateMutex);
    // Kind-specific values set before creation (ranges, checks) are kept.
    m_state.text = params.text;
    m_state.rect = params.rect;
    m_state.id = params.id;
    m_state.enabled = params.enabled;
    // Starts hidden; ShowWindow below makes it visible through UpdateState, so showing is narrated
    // and activates top-level windows.
    m_state.visible = false;
    m_state.modal = false;
    if (m_state.kind == WindowKind::RichEdit) m_state.plainText = params.text;
    m_parent = params.parent;
    if (m_parent != nullptr) m_parent->m_children.push_back(this);
    // Handles come from the desktop's counter, so a new window never reuses a live handle.
    const WindowHandle handle = desktop.m_nextHandle++;
    desktop.m_windows[handle] = this;
    m_handle = handle;
    desktop.StateChangedLocked();
  }
  // Waiters are woken after the lock is released so they can take it at once.
  desktop.m_stateChanged.notify_all();

  // A WM_CREATE result of -1 refuses creation: the window is destroyed and Create reports false.
  if (WindowProc(WM_CREATE, 0, 0) == -1) {
    DestroyWindow();
    return false;
  }
  // Width in the low word, height in the high word: a 300 by 200 window sends MAKELPARAM(300,
  // 200).
  WindowProc(WM_SIZE, 0, MAKELPARAM(static_cast<UINT>(params.rect.Width()), static_cast<UINT>(params.rect.Height())));
  // The WM_CREATE or WM_SIZE handlers may already have destroyed the window, hence the check.
  if (params.visible && IsCreated()) ShowWindow(SW_SHOW);
  return IsCreated();
}

void Window::DestroyWindow() {
  if (!IsCreated()) return;
  {
    std::lock_guard lock(StateMutex());
    // Makes nested calls return at once, such as a WM_DESTROY handler or a child destroying its
    // parent again.
    if (m_destroying) return;
    m_destroying = true;
  }
  // Sends still waiting for this window return now; later ones are refused.
  TheDesktop().m_queue.ForgetWindow(Handle());
  WindowProc(WM_DESTROY, 0, 0);
  // Children() returns a copy, so children unlinking themselves during the loop do not disturb it.
  for (Window* child : Children()) child->DestroyWindow();
  if (IsCreated()) Unregister();
}

void Window::UnregisterTree() {
  for (Window* child : Children()) child->UnregisterTree();
  if (IsCreated()) Unregister();
}

// Records the state before, then clears visible and modal, so the narration tells the window
// disappearing. The lines are narrated only after the lock is released.
void Window::Unregister() {
  auto& desktop = TheDesktop();
  const WindowHandle handle = Handle();
  std::vector<std::string> lines;
  {
    std::lock_guard lock(desktop.m_stateMutex);
    const bool shownBefore = IsWindowVisibleLocked();
    const WindowInfo before = m_state;
    m_state.visible = false;
    m_state.modal = false;
    lines = desktop.NarrationLocked(*this, before, shownBefore);
    desktop.m_windows.erase(handle);
    std::erase(desktop.m_activation, handle);
    if (m_parent != nullptr) std::erase(m_parent->m_children, this);
    // Children stay as objects but lose their parent, so no child keeps a pointer to this window.
    for (Window* child : m_children) child->m_parent = nullptr;
    m_children.clear();
    m_parent = nullptr;
    m_destroying = false;
    m_handle = kNoWindow;
    desktop.StateChangedLocked();
  }
  desktop.m_stateChanged.notify_all();
  desktop.m_queue.ForgetWindow(handle);
  m_timerProcs.clear();
  for (const auto& line : lines) desktop.Narrate(line);
}

int Window::GetDlgCtrlID() const {
  return ReadState([](const WindowInfo& state) { return state.id; });
}

// Looks only at direct children and returns the first with the id in creation order.
Window* Window::GetDlgItem(int id) const {
  std::lock_guard lock(StateMutex());
  for (Window* child : m_children)
    if (child->m_state.id == id) return child;
  return nullptr;
}

// Each window's children are compared before any of their descendants, last child first. The
// search then goes down the first child's subtree before later ones. The window itself is not
// compared.
Window* Window::FindDescendant(int id) const {
  std::lock_guard lock(StateMutex());
  std::vector<const Window*> pending{this};
  while (!pending.empty()) {
    const Window* window = pending.back();
    pending.pop_back();
    for (auto it = window->m_children.rbegin(); it != window->m_children.rend(); ++it) {
      if ((*it)->m_state.id == id) return *it;
      pending.push_back(*it);
    }
  }
  return nullptr;
}

// A copy, so callers can iterate while windows are added or removed.
std::vector<Window*> Window::Children() const {
  std::lock_guard lock(StateMutex());
  return m_children;
}

// CHANGE runs under the state mutex, so it must not call members that lock it, such as
// IsWindowVisible or Children; std::mutex is not recursive. Narration is computed only for created
// windows.
void Window::UpdateState(const std::function<void(WindowInfo&)>& change) {
  auto& desktop = TheDesktop();
  std::vector<std::string> lines;
  {
    std::lock_guard lock(desktop.m_stateMutex);
    const bool shownBefore = IsCreated() && IsWindowVisibleLocked();
    const WindowInfo before = m_state;
    change(m_state);
    if (IsCreated()) lines = desktop.NarrationLocked(*this, before, shownBefore);
    desktop.StateChangedLocked();
  }
  desktop.m_stateChanged.notify_all();
  for (const auto& line : lines) desktop.Narrate(line);
}

void Window::SetWindowText(const std::string& text) {
  UpdateState([&](WindowInfo& state) {
    state.text = text;
    // A rich edit keeps the new text as its plain text and drops its formatted text, which no
    // longer matches.
    if (state.kind == WindowKind::RichEdit) {
      state.plainText = text;
      state.rtf.clear();
    }
  });
}

std::string Window::GetWindowText() const {
  return ReadState([](const WindowInfo& state) {
    return state.kind == WindowKind::RichEdit ? state.plainText : state.text;
  });
}

void Window::ShowWindow(int command) {
  // Every command except SW_HIDE shows the window, SW_SHOWMAXIMIZED included.
  const bool show = command != SW_HIDE;
  UpdateState([&](WindowInfo& state) {
    state.visible = show;
    if (show && m_parent == nullptr && IsCreated()) TheDesktop().Activate(*this);
  });
}

bool Window::IsWindowVisible() const {
  std::lock_guard lock(StateMutex());
  return IsCreated() && IsWindowVisibleLocked();
}

// True only when this window and every ancestor are visible: a shown button in a hidden dialog is
// not visible. The caller holds the state mutex.
bool Window::IsWindowVisibleLocked() const {
  for (const Window* window = this; window != nullptr; window = window->m_parent)
    if (!window->m_state.visible) return false;
  return true;
}

bool Window::IsWindowEnabledLocked() const {
  for (const Window* window = this; window != nullptr; window = window->m_parent)
    if (!window->m_state.enabled) return false;
  return true;
}

void Window::EnableWindow(bool enable) {
  UpdateState([&](WindowInfo& state) { state.enabled = enable; });
}

// Reports only this window's own flag; IsWindowEnabledLocked also accounts for ancestors.
bool Window::IsWindowEnabled() const {
  return ReadState([](const WindowInfo& state) { return state.enabled; });
}

void Window::MoveWindow(const Rect& rect) {
  Rect before;
  UpdateState([&](WindowInfo& state) {
    before = state.rect;
    state.rect = rect;
  });
  // WM_SIZE follows only a change of size made on the UI thread. Moving (0,0,100,50) to
  // (10,10,110,60) keeps the size and sends nothing.
  const bool resized = before.Width() != rect.Width() || before.Height() != rect.Height();
  if (resized && IsCreated() && TheDesktop().IsUiThread())
    WindowProc(WM_SIZE, 0, MAKELPARAM(static_cast<UINT>(rect.Width()), static_cast<UINT>(rect.Height())));
}

Rect Window::GetWindowRect() const {
  return ReadState([](const WindowInfo& state) { return state.rect; });
}

void Window::SetTopMost(bool topMost) {
  UpdateState([&](WindowInfo& state) { state.topMost = topMost; });
}

bool Window::IsTopMost() const {
  return ReadState([](const WindowInfo& state) { return state.topMost; });
}

bool Window::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return TheDesktop().Post(Handle(), message, wParam, lParam);
}

LRESULT Window::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return TheDesktop().Send(Handle(), message, wParam, lParam);
}

void Window::MapMessage(UINT message, MessageHandler handler) { m_messageMap[message] = std::move(handler); }

// A command entry answers only the BN_CLICKED code; MapNotify registers any other code for the
// same id.
void Window::MapCommand(int id, CommandHandler handler) { m_commandMap[{id, BN_CLICKED}] = std::move(handler); }

void Window::MapNotify(int id, UINT code, CommandHandler handler) { m_commandMap[{id, code}] = std::move(handler); }

void Window::AddAccelerator(const std::string& keys, int commandId) {
  // Stored normalised, so "Ctrl+R" and "r + control" name the same accelerator.
  m_accelerators[NormaliseKeys(keys)] = commandId;
}

UINT_PTR Window::SetTimer(UINT_PTR id, unsigned milliseconds, TimerProc proc) {
  // Returns 0 before creation. A null PROC removes a stored procedure, so the timer then arrives
  // as WM_TIMER; setting the same id again replaces it.
  if (!IsCreated()) return 0;
  if (proc)
    m_timerProcs[id] = std::move(proc);
  else
    m_timerProcs.erase(id);
  TheDesktop().m_queue.SetTimer(Handle(), id, Clock::Duration{milliseconds});
  return id;
}

bool Window::KillTimer(UINT_PTR id) {
  // The procedure is dropped even when the window is not created; the result is the queue's.
  m_timerProcs.erase(id);
  return IsCreated() && TheDesktop().m_queue.KillTimer(Handle(), id);
}

void Window::DispatchTimer(UINT_PTR id) {
  if (auto it = m_timerProcs.find(id); it != m_timerProcs.end()) {
    const TimerProc proc = it->second;  // the procedure may kill its own timer
    proc(id);
  } else {
    WindowProc(WM_TIMER, id, 0);
  }
}

void Window::Invalidate() {
  if (IsCreated()) TheDesktop().m_queue.RequestPaint(Handle());
}

void Window::UpdateWindow() {
  // Paints now only when the queue hands over a pending paint request.
  if (IsCreated() && TheDesktop().m_queue.TakePaint(Handle())) DeliverPaint();
}

void Window::DeliverPaint() { WindowProc(WM_PAINT, 0, 0); }

// A mapped handler replaces the default entirely: mapping WM_CLOSE means OnClose, and so
// DestroyWindow, is not called.
LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto it = m_messageMap.find(message); it != m_messageMap.end()) {
    const MessageHandler handler = it->second;  // the handler may change the map or destroy us
    return handler(wParam, lParam);
  }
  return DefWindowProc(message, wParam, lParam);
}

LRESULT Window::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_SIZE:
      OnSize(static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lParam))),
             static_cast<int>(HIWORD(static_cast<std::uintptr_t>(lParam))));
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_COMMAND: {
      // The control id is in the low word and the notification code in the high word; a pair
      // without an entry goes to OnCommand.
      const int id = static_cast<int>(LOWORD(wParam));
      const UINT code = HIWORD(wParam);
      if (auto it = m_commandMap.find({id, code}); it != m_commandMap.end()) {
        const CommandHandler handler = it->second;
        handler();
        return 0;
      }
      OnCommand(wParam, lParam);
      return 0;
    }
    default:
      return 0;
  }
}

void Window::OnClose() { DestroyWindow(); }

bool Window::OnCommand(WPARAM, LPARAM) { return false; }

bool Window::OnKeys(const std::string& keys) {
  if (auto it = m_accelerators.find(NormaliseKeys(keys)); it != m_accelerators.end()) {
    // Sent with notification code 0, so only a command mapped with that code, or OnCommand, sees
    // it.
    WindowProc(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(it->second), 0), 0);
    return true;
  }
  return false;
}

bool Window::ClickElement(const std::string&) { return false; }
bool Window::SetElementValue(const std::string&, const std::string&) { return false; }
bool Window::ChooseElement(const std::string&) { return false; }

// Splits on '+', drops blanks, lowercases and maps aliases. It puts the modifiers present first,
// in the order ctrl, alt, shift, then the other keys as written. "Shift + Control + R" gives
// "ctrl+shift+r"; a repeated modifier appears once and empty parts vanish. '+' itself cannot be
// named as a key.
std::string Window::NormaliseKeys(const std::string& keys) {
  std::vector<std::string> parts;
  std::stringstream stream(keys);
  for (std::string part; std::getline(stream, part, '+');) {
    std::string lower;
    for (char c : part)
      if (!std::isspace(static_cast<unsigned char>(c))) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "return") lower = "enter";
    if (lower == "escape") lower = "esc";
    if (lower == "control") lower = "ctrl";
    if (!lower.empty()) parts.push_back(lower);
  }
  std::string result;
  for (const char* modifier : {"ctrl", "alt", "shift"})
    if (std::find(parts.begin(), parts.end(), modifier) != parts.end()) result += std::string(modifier) + "+";
  for (const auto& part : parts)
    if (part != "ctrl" && part != "alt" && part != "shift") result += part + "+";
  // Drops the trailing '+'; input with no keys gives an empty string.
  if (!result.empty()) result.pop_back();
  return result;
}

}  // namespace platform
