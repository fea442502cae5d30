/*
 * Drives a running program from a script or an interactive stream, one command line at a time, on
 * a thread of its own. Most commands become a Perform call. The tester thread waits on desktop
 * snapshots until a readiness test holds, then posts a resolve step to the UI thread, which
 * rechecks the live desktop and either accepts, running the action there, or refuses with a
 * reason, after which the wait resumes. ProgramEnded is the shared stop signal: it sets
 * m_programEnded and wakes the condition waits, the pending action, the input poll and the desktop
 * wait. A failure is reported, then the program is asked to quit with kFailureStatus, and hardExit
 * ends it if it does not end in time.
 */
#include "platform/framework/Tester.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <sstream>

#include "platform/framework/Button.h"
#include "platform/framework/Desktop.h"
#include "platform/framework/EditBox.h"
#include "platform/framework/MessageBoxWindow.h"
#include "platform/framework/Slider.h"
#include "platform/framework/Window.h"

namespace platform {

// Hand-off between the tester thread and one posted resolve step. The UI task moves Pending to
// Accepted or Refused, and the waiting side sets Cancelled after giving up, so a task that runs
// late does nothing. Both sides hold it by shared_ptr, so it outlives whichever finishes first.
struct Tester::PendingAction {
  enum class State { Pending, Accepted, Refused, Cancelled };
  std::mutex mutex;
  std::condition_variable changed;
  State state{State::Pending};
  std::string why;
};

namespace {

// Example: 1500 ms gives "1.5 s".
std::string SecondsText(std::chrono::milliseconds duration) {
  std::ostringstream text;
  text << static_cast<double>(duration.count()) / 1000.0 << " s";
  return text.str();
}

std::string KindName(WindowKind kind) {
  switch (kind) {
    case WindowKind::Button: return "a button";
    case WindowKind::Edit: return "an edit box";
    case WindowKind::Static: return "a static text";
    case WindowKind::RichEdit: return "a rich edit";
    case WindowKind::Progress: return "a progress bar";
    case WindowKind::Slider: return "a slider";
    default: return "a window";
  }
}

// Why control ID (of the wanted kind) cannot be used in SNAPSHOT.
std::string WhyNoControl(const DesktopSnapshot& snapshot, int id, WindowKind wanted) {
  // Among child windows with this id, a shown one is preferred. The checks then run in order, so a
  // hidden control is called hidden even if it is also disabled or of the wrong kind, e.g.
  // "control 7 is an edit box, not a slider".
  const WindowInfo* best = nullptr;
  for (const auto& window : snapshot.windows) {
    if (window.IsTopLevel() || window.id != id) continue;
    if (best == nullptr || (window.shown && !best->shown)) best = &window;
  }
  const std::string name = "control " + std::to_string(id);
  if (best == nullptr) return "there is no " + name + " on screen";
  if (!best->shown) return name + " is hidden";
  if (!best->usable) return name + " is disabled";
  if (best->kind != wanted) return name + " is " + KindName(best->kind) + ", not " + KindName(wanted);
  // Reached when a matching control is shown, enabled and of the right kind, yet FindUsableControl
  // found none through the shown top-level windows.
  return name + " cannot be used";
}

// The shown, usable control ID of kind WANTED, the active window first.
const WindowInfo* FindUsableControl(const DesktopSnapshot& snapshot, int id, WindowKind wanted) {
  for (const WindowInfo* top : snapshot.ShownTopLevel()) {
    const WindowInfo* control = snapshot.FindControl(top->handle, id);
    // The first top-level window holding a usable match wins, so a same-id control further down
    // the order is never chosen.
    if (control != nullptr && control->usable && control->kind == wanted) return control;
  }
  return nullptr;
}

// The shown, usable window that holds element ID, the active window first.
const WindowInfo* FindElementWindow(const DesktopSnapshot& snapshot, const std::string& id) {
  for (const WindowInfo* top : snapshot.ShownTopLevel()) {
    // A window that is not usable hides all its elements from commands, even enabled ones.
    if (!top->usable) continue;
    for (const auto& element : top->elements)
      if (element.id == id && element.visible && element.enabled) return top;
  }
  return nullptr;
}

std::string WhyNoElement(const DesktopSnapshot& snapshot, const std::string& id) {
  // Only the first element with this id is judged, so a visible, enabled element inside a window
  // that is not usable is reported as disabled.
  for (const WindowInfo* top : snapshot.ShownTopLevel())
    for (const auto& element : top->elements)
      if (element.id == id) {
        if (!element.visible) return "element \"" + id + "\" is hidden";
        return "element \"" + id + "\" is disabled";
      }
  return "there is no element \"" + id + "\" on screen";
}

// The live window HANDLE when it is still shown and usable (UI thread).
Window* UsableWindow(Desktop& desktop, WindowHandle handle) {
  // The snapshot decides usability; FindWindow then supplies the live object for the same handle.
  const DesktopSnapshot snapshot = desktop.Snapshot();
  const WindowInfo* info = snapshot.Find(handle);
  if (info == nullptr || !info->usable) return nullptr;
  return desktop.FindWindow(handle);
}

}  // namespace

// Missing callbacks get defaults: reports go to standard error, and hardExit flushes the C++ and C
// streams before std::_Exit, which runs no destructors or atexit handlers.
Tester::Tester(Desktop& desktop, Options options) : m_desktop(desktop), m_options(std::move(options)) {
  if (!m_options.report)
    m_options.report = [](const std::string& line) { std::cerr << line << std::endl; };
  if (!m_options.hardExit)
    m_options.hardExit = [](int status) {
      std::cout.flush();
      std::cerr.flush();
      std::fflush(nullptr);
      std::_Exit(status);
    };
}

Tester::~Tester() {
  ProgramEnded();
  // ProgramEnded has joined the tester thread first (unless this is that thread), so no poll is
  // still watching the pipe as it is closed.
  for (int& fd : m_wakePipe)
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
}

std::string Tester::Within() const { return " within " + SecondsText(m_options.lineTimeout); }

std::pair<DesktopSnapshot, bool> Tester::WaitForDesktop(const std::function<bool(const DesktopSnapshot&)>& condition,
                                                        Deadline deadline) {
  // Program end also satisfies the wait, so it wakes at once; held is then reported false, so
  // callers never treat an ended program as a met condition.
  auto [snapshot, held] =
      m_desktop.WaitFor([&](const DesktopSnapshot& s) { return m_programEnded.load() || condition(s); }, deadline);
  return {std::move(snapshot), held && !m_programEnded.load()};
}

std::optional<std::string> Tester::Perform(Deadline deadline, const std::function<bool(const DesktopSnapshot&)>& ready,
                                           const std::function<std::string(const DesktopSnapshot&)>& whyNotReady,
                                           const std::function<Resolution()>& resolve) {
  // lastWhy keeps the latest refusal reason, which says more than whyNotReady if time runs out;
  // refusedAt is the generation of the refused snapshot, 0 meaning none.
  std::string lastWhy;
  std::uint64_t refusedAt = 0;
  for (;;) {
    auto [snapshot, held] = WaitForDesktop(
        [&](const DesktopSnapshot& s) { return (refusedAt == 0 || s.generation != refusedAt) && ready(s); }, deadline);
    if (m_programEnded) return "the program has ended";
    if (!held) return (lastWhy.empty() ? whyNotReady(snapshot) : lastWhy) + " (waited " + SecondsText(m_options.lineTimeout) + ")";
    // With no resolve step the command is a pure wait, done once ready holds.
    if (!resolve) return std::nullopt;

    auto pending = std::make_shared<PendingAction>();
    {
      std::lock_guard lock(m_mutex);
      // Published so ProgramEnded can wake the wait on this action below.
      m_pendingAction = pending;
    }
    const bool posted = m_desktop.PostTask([pending, resolve] {
      Resolution resolution;
      {
        std::lock_guard lock(pending->mutex);
        // resolve runs under the action's mutex, so the waiting side cannot cancel halfway
        // through; a cancelled action is dropped unrun.
        if (pending->state == PendingAction::State::Cancelled) return;
        resolution = resolve();
        pending->state = resolution.act ? PendingAction::State::Accepted : PendingAction::State::Refused;
        pending->why = resolution.why;
      }
      // The act runs after the waiter is released and outside the lock, so the tester thread may
      // move on while the UI thread performs it.
      pending->changed.notify_all();
      if (resolution.act) resolution.act();
    });
    if (!posted) return "the program has ended";

    std::unique_lock lock(pending->mutex);
    // Ends on a decision, on program end, or at the line's deadline.
    pending->changed.wait_until(lock, deadline, [&] {
      return pending->state != PendingAction::State::Pending || m_programEnded.load();
    });
    switch (pending->state) {
      case PendingAction::State::Accepted:
        return std::nullopt;
      case PendingAction::State::Refused:
        lastWhy = pending->why;
        refusedAt = snapshot.generation;
        break;
      default:
        // Still Pending: marking it Cancelled under the lock ensures a resolve task still queued
        // will not act after the command was reported as failed.
        pending->state = PendingAction::State::Cancelled;
        if (m_programEnded) return "the program has ended";
        return "the program did not take the command" + Within();
    }
  }
}

std::optional<std::string> Tester::Execute(const std::string& line) {
  std::string why;
  const auto command = TesterCommand::Parse(line, why);
  // A parse failure is reported as the line's error, in the same form as an execution failure.
  if (!command) return why;
  return Execute(*command);
}

std::optional<std::string> Tester::Execute(const TesterCommand& command) {
  using Verb = TesterCommand::Verb;
  // Every command of one line shares this deadline; the Answer and Key loops spend it across
  // several Perform calls.
  const Deadline deadline = std::chrono::steady_clock::now() + m_options.lineTimeout;
  Desktop& desktop = m_desktop;

  switch (command.verb) {
    case Verb::Sleep: {
      // Example: 0.25 seconds becomes 250 ms. An ended program cuts the sleep short but still
      // counts as success here; RunLines catches it before the next line.
      const auto until = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(command.seconds));
      WaitUntilEndedOr(until);
      return std::nullopt;
    }

    case Verb::Help:
      m_options.report(HelpText(desktop.Snapshot()));
      return std::nullopt;

    case Verb::Screenshot: {
      if (!m_options.screenshot) return std::string("this view takes no screenshots");
      // The promise is shared with the posted task so it survives a timeout here. If the task is
      // destroyed unrun, the broken promise makes get throw future_error, which is read as the
      // program having ended.
      auto result = std::make_shared<std::promise<std::optional<std::string>>>();
      auto saved = result->get_future();
      const auto shoot = m_options.screenshot;
      const std::string file = command.text;
      if (!desktop.PostTask([result, shoot, file] { result->set_value(shoot(file)); })) return "the program has ended";
      if (saved.wait_until(deadline) != std::future_status::ready)
        return "the program did not take the command" + Within();
      try {
        return saved.get();
      } catch (const std::future_error&) {
        return std::string("the program has ended");
      }
    }

    case Verb::WaitForText: {
      const std::string text = command.text;
      // No resolve step, so nothing is posted to the UI thread.
      return Perform(
          deadline, [text](const DesktopSnapshot& s) { return s.ShowsText(text); },
          [text](const DesktopSnapshot&) { return "the text \"" + text + "\" did not appear"; }, {});
    }

    case Verb::WaitForPage: {
      const int page = command.page;
      return Perform(
          deadline,
          [page](const DesktopSnapshot& s) {
            for (const WindowInfo* top : s.ShownTopLevel())
              if (top->page == page) return true;
            return false;
          },
          [page](const DesktopSnapshot& s) {
            const WindowInfo* active = s.Active();
            std::string why = "page " + std::to_string(page) + " did not appear";
            // Example: waiting for page 3 while the active window shows page 2 gives "page 3 did
            // not appear (page 2 is shown)".
            if (active != nullptr && active->page >= 0) why += " (page " + std::to_string(active->page) + " is shown)";
            return why;
          },
          {});
    }

    case Verb::Answer: {
      const int result = MessageBoxWindow::ResultForAnswer(command.text);
      const std::string answer = command.text;
      for (;;) {
        // The ready test records which box offers the wanted button. If AnswerMessageBox then
        // fails because that box has gone, the wait starts again until the deadline passes.
        WindowHandle box = kNoWindow;
        auto why = Perform(
            deadline,
            [&](const DesktopSnapshot& s) {
              const WindowInfo* shown = s.MessageBoxOnScreen();
              if (shown == nullptr) return false;
              const auto buttons = MessageBoxWindow::ButtonsFor(shown->messageBoxFlags);
              // A box without the wanted button counts as not ready, so the wait keeps going for
              // one that has it.
              if (std::find(buttons.begin(), buttons.end(), result) == buttons.end()) return false;
              box = shown->handle;
              return true;
            },
            [&](const DesktopSnapshot& s) -> std::string {
              if (s.MessageBoxOnScreen() == nullptr) return "there is no message box on screen";
              return "the message box has no \"" + answer + "\" button";
            },
            {});
        if (why) return why;
        if (desktop.AnswerMessageBox(box, result)) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return "the message box went away";
      }
    }

    case Verb::Key:
    case Verb::Close: {
      std::vector<std::string> chords;
      if (command.verb == Verb::Key) {
        std::istringstream keys(command.text);
        // Chords are split on whitespace, so "ctrl+s enter" is sent as two chords, each waiting
        // for an active window of its own.
        for (std::string chord; keys >> chord;) chords.push_back(chord);
      } else {
        chords.push_back({});  // the close box
      }
      for (const std::string& chord : chords) {
        const bool close = command.verb == Verb::Close;
        // A message box (perhaps of a worker thread) is answered without the UI thread.
        WindowHandle box = kNoWindow;
        UINT boxFlags = 0;
        auto why = Perform(
            deadline,
            [&](const DesktopSnapshot& s) {
              const WindowInfo* active = s.Active();
              if (active == nullptr || !active->usable) return false;
              box = active->kind == WindowKind::MessageBox ? active->handle : kNoWindow;
              boxFlags = active->messageBoxFlags;
              return true;
            },
            [](const DesktopSnapshot&) -> std::string { return "there is no active window"; },
            {});
        if (why) return why;
        if (box != kNoWindow) {
          const std::string normal = Window::NormaliseKeys(chord);
          int result = 0;
          // Close and Esc give the box's cancel answer, and Enter its first listed button; a
          // cancel answer of 0 means the box has no way to cancel.
          if (close || normal == "esc")
            result = MessageBoxWindow::CancelResultFor(boxFlags);
          else if (normal == "enter")
            result = MessageBoxWindow::ButtonsFor(boxFlags).front();
          else
            continue;  // other keys do nothing on a message box
          if (result == 0) {
            if (close) return std::string("the message box cannot be closed");
            continue;  // Esc does nothing on a box without Cancel
          }
          desktop.AnswerMessageBox(box, result);
          continue;
        }
        // For ordinary windows the active window is looked up again on the UI thread, since it may
        // have changed since the snapshot.
        why = Perform(
            deadline,
            [](const DesktopSnapshot& s) { return s.Active() != nullptr && s.Active()->usable; },
            [](const DesktopSnapshot&) -> std::string { return "there is no active window"; },
            [&desktop, chord, close]() -> Resolution {
              Window* window = UsableWindow(desktop, desktop.Snapshot().active);
              if (window == nullptr) return {"the active window went away", {}};
              const WindowHandle handle = window->Handle();
              return {{}, [&desktop, handle, chord, close] {
                        // The handle is resolved once more when the act runs, in case the window
                        // was destroyed between resolve and act.
                        Window* target = desktop.FindWindow(handle);
                        if (target == nullptr) return;
                        if (close)
                          target->SendMessage(WM_CLOSE);
                        else
                          target->OnKeys(chord);
                      }};
            });
        if (why) return why;
      }
      return std::nullopt;
    }

    case Verb::Slide: {
      // Dereferenced unchecked, so a slide command must carry a control id; the position travels
      // in the page field.
      const int controlId = *command.ControlId();
      const int position = command.page;
      return Perform(
          deadline,
          [=](const DesktopSnapshot& s) { return FindUsableControl(s, controlId, WindowKind::Slider) != nullptr; },
          [=](const DesktopSnapshot& s) { return WhyNoControl(s, controlId, WindowKind::Slider); },
          [&desktop, controlId, position]() -> Resolution {
            const DesktopSnapshot snapshot = desktop.Snapshot();
            const WindowInfo* control = FindUsableControl(snapshot, controlId, WindowKind::Slider);
            if (control == nullptr) return {WhyNoControl(snapshot, controlId, WindowKind::Slider), {}};
            const WindowHandle handle = control->handle;
            return {{}, [&desktop, handle, position] {
                      // The cast confirms the handle still names a Slider when the act runs;
                      // otherwise nothing happens.
                      if (auto* slider = dynamic_cast<Slider*>(desktop.FindWindow(handle))) slider->SetPosByUser(position);
                    }};
          });
    }

    case Verb::Click:
    case Verb::Choose:
    case Verb::Type: {
      const std::string text = command.text;
      const TesterCommand::Verb verb = command.verb;
      if (const auto id = command.ControlId()) {
        // With a numeric id, Type needs an edit box, while Click and Choose need a button, which
        // both verbs click.
        const WindowKind wanted = verb == Verb::Type ? WindowKind::Edit : WindowKind::Button;
        const int controlId = *id;
        return Perform(
            deadline, [=](const DesktopSnapshot& s) { return FindUsableControl(s, controlId, wanted) != nullptr; },
            [=](const DesktopSnapshot& s) { return WhyNoControl(s, controlId, wanted); },
            [&desktop, controlId, wanted, verb, text]() -> Resolution {
              const DesktopSnapshot snapshot = desktop.Snapshot();
              const WindowInfo* control = FindUsableControl(snapshot, controlId, wanted);
              if (control == nullptr) return {WhyNoControl(snapshot, controlId, wanted), {}};
              const WindowHandle handle = control->handle;
              return {{}, [&desktop, handle, verb, text] {
                        Window* target = desktop.FindWindow(handle);
                        if (auto* button = dynamic_cast<Button*>(target)) {
                          button->Click();
                        } else if (auto* edit = dynamic_cast<EditBox*>(target); edit != nullptr && verb == TesterCommand::Verb::Type) {
                          edit->SetTextByUser(text);
                        }
                      }};
            });
      }
      // Without a numeric id the target names an element of a top-level window, and that window's
      // own element handlers do the work.
      const std::string element = command.target;
      return Perform(
          deadline, [=](const DesktopSnapshot& s) { return FindElementWindow(s, element) != nullptr; },
          [=](const DesktopSnapshot& s) { return WhyNoElement(s, element); },
          [&desktop, element, verb, text]() -> Resolution {
            const DesktopSnapshot snapshot = desktop.Snapshot();
            const WindowInfo* holder = FindElementWindow(snapshot, element);
            if (holder == nullptr) return {WhyNoElement(snapshot, element), {}};
            const WindowHandle handle = holder->handle;
            return {{}, [&desktop, handle, element, verb, text] {
                      Window* target = desktop.FindWindow(handle);
                      if (target == nullptr) return;
                      if (verb == TesterCommand::Verb::Click)
                        target->ClickElement(element);
                      else if (verb == TesterCommand::Verb::Choose)
                        target->ChooseElement(element);
                      else
                        target->SetElementValue(element, text);
                    }};
          });
    }
  }
  // Reached only for verbs the switch does not handle, which count as success.
  return std::nullopt;
}

std::string Tester::HelpText(const DesktopSnapshot& snapshot) {
  // The "now:" section lists only what is usable at this snapshot, and it is left out entirely
  // when nothing is.
  std::string text = "commands:\n" + TesterCommand::Summary();
  std::string now;
  const WindowInfo* active = snapshot.Active();
  if (active != nullptr) now += "  active window: \"" + active->text + "\"\n";
  if (const WindowInfo* box = snapshot.MessageBoxOnScreen()) {
    now += "  answer:";
    for (const int button : MessageBoxWindow::ButtonsFor(box->messageBoxFlags))
      now += " " + MessageBoxWindow::AnswerName(button);
    now += "\n";
  }
  for (const WindowInfo* top : snapshot.ShownTopLevel()) {
    if (!top->usable) continue;
    for (const auto& element : top->elements) {
      // Elements without an id cannot be addressed by a command, so they are not offered.
      if (element.id.empty() || !element.visible || !element.enabled) continue;
      if (element.kind == "button" || element.kind == "link")
        now += "  click " + element.id + "    (" + DesktopSnapshot::CollapseSpaces(element.value) + ")\n";
      else if (element.kind == "input")
        now += "  type " + element.id + " TEXT\n";
      else if (element.kind == "radio" || element.kind == "checkbox")
        now += "  choose " + element.id + "\n";
    }
    // Children are walked depth-first in their listed order: the stack is filled reversed, so the
    // first child is popped first.
    std::vector<WindowHandle> pending(top->children.rbegin(), top->children.rend());
    while (!pending.empty()) {
      const WindowInfo* control = snapshot.Find(pending.back());
      pending.pop_back();
      // A hidden control hides its whole subtree, but a disabled one is only left unlisted; its
      // children are still visited.
      if (control == nullptr || !control->shown) continue;
      pending.insert(pending.end(), control->children.rbegin(), control->children.rend());
      if (!control->usable) continue;
      const std::string label = control->text.empty() ? std::string() : "    (" + control->text + ")";
      if (control->kind == WindowKind::Button) now += "  click " + std::to_string(control->id) + label + "\n";
      if (control->kind == WindowKind::Edit) now += "  type " + std::to_string(control->id) + " TEXT\n";
      // Example line: "  slide 5 POSITION    (0 to 100, now 40)".
      if (control->kind == WindowKind::Slider)
        now += "  slide " + std::to_string(control->id) + " POSITION    (" + std::to_string(control->rangeMin) + " to " +
               std::to_string(control->rangeMax) + ", now " + std::to_string(control->position) + ")\n";
    }
  }
  if (!now.empty()) text += "now:\n" + now;
  return text;
}

bool Tester::WaitUntilEndedOr(Deadline deadline) {
  std::unique_lock lock(m_mutex);
  // True when the program ended before the deadline; the flag is set under m_mutex, so the notify
  // in ProgramEnded cannot be missed.
  return m_changed.wait_until(lock, deadline, [this] { return m_programEnded.load(); });
}

void Tester::Fail(const std::string& message) {
  m_options.report(message);
  m_failed = true;
  // The program is asked to quit with the failure status first; hardExit is the fallback only if
  // it has not ended after lineTimeout.
  m_desktop.PostQuitMessage(kFailureStatus);
  if (!WaitUntilEndedOr(std::chrono::steady_clock::now() + m_options.lineTimeout))
    m_options.hardExit(kFailureStatus);
}

void Tester::RunLines(const std::function<std::optional<std::pair<int, std::string>>()>& nextLine) {
  while (auto line = nextLine()) {
    const std::string prefix = "tester: line " + std::to_string(line->first) + ": " + line->second + ": ";
    if (m_programEnded) {
      Fail(prefix + "the program has ended");
      return;
    }
    if (auto why = Execute(line->second)) {
      // In forgiving mode a failed line is only reported, unless the program has ended, which
      // still fails the run.
      if (m_options.forgiving && !m_programEnded) {
        m_options.report(prefix + *why);
        continue;
      }
      Fail(prefix + *why);
      return;
    }
  }
  if (m_programEnded) return;
  // After the last line the program must end on its own within lineTimeout; a script that leaves
  // it running fails.
  if (!WaitUntilEndedOr(std::chrono::steady_clock::now() + m_options.lineTimeout))
    Fail("tester: end of script: the program did not end" + Within());
}

void Tester::StartScript(TesterScript script) {
  // The script is moved into the thread, which owns it; lines are handed out by index with their
  // script line numbers.
  m_thread = std::thread([this, script = std::move(script)] {
    std::size_t next = 0;
    RunLines([&]() -> std::optional<std::pair<int, std::string>> {
      if (next >= script.Lines().size()) return std::nullopt;
      const auto& line = script.Lines()[next++];
      return std::pair{line.number, line.text};
    });
  });
}

void Tester::StartInteractive(int fd) {
  // If the pipe cannot be made, both ends are -1 and ReadLine polls the input alone.
  if (::pipe(m_wakePipe) != 0) {
    m_wakePipe[0] = m_wakePipe[1] = -1;
  }
  m_thread = std::thread([this, fd] {
    std::string pending;
    // number counts every input line, blank and comment lines included, so reported numbers match
    // the input.
    int number = 0;
    RunLines([&] { return ReadLine(fd, pending, number); });
  });
}

std::optional<std::pair<int, std::string>> Tester::ReadLine(int fd, std::string& pending, int& number) {
  bool endOfInput = false;
  bool prompted = false;
  for (;;) {
    // A whole line is buffered: hand it out (blank and comment lines are skipped).
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos || (endOfInput && !pending.empty());) {
      // At end of input a final line without a newline is taken whole; the erase below is capped
      // at the buffer size for that case.
      if (end == std::string::npos) end = pending.size();
      std::string line = TesterScript::StripLine(std::string_view(pending).substr(0, end));
      pending.erase(0, std::min(end + 1, pending.size()));
      ++number;
      if (!line.empty()) return std::pair{number, line};
    }
    if (endOfInput || m_programEnded) return std::nullopt;
    // The "> " prompt is shown at most once per call, only in forgiving mode and only when the
    // input is a terminal.
    if (m_options.forgiving && !prompted && ::isatty(fd) == 1) {
      std::cerr << "> " << std::flush;
      prompted = true;
    }

    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    // No timeout: the wait ends on input or on the byte ProgramEnded writes to the wake pipe.
    const int ready = ::poll(fds, m_wakePipe[0] >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (m_programEnded) return std::nullopt;
    if (fds[0].revents != 0) {
      char buffer[4096];
      // A read of 0 bytes or a failure other than EINTR ends the input; lines already buffered are
      // still handed out first.
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0)
        pending.append(buffer, static_cast<std::size_t>(got));
      else if (got == 0 || errno != EINTR)
        endOfInput = true;
    }
  }
}

bool Tester::ProgramEnded() {
  std::shared_ptr<PendingAction> pending;
  {
    std::lock_guard lock(m_mutex);
    // The flag is set under m_mutex so a thread between testing it and waiting on m_changed cannot
    // miss the notify.
    m_programEnded = true;
    pending = m_pendingAction;
  }
  m_changed.notify_all();
  if (pending) {
    // The action's mutex is taken before notifying for the same reason, since the Perform wait
    // tests the flag under it.
    std::lock_guard lock(pending->mutex);
    pending->changed.notify_all();
  }
  if (m_wakePipe[1] >= 0) {
    // The byte wakes a poll in ReadLine that would otherwise block forever on silent input.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakePipe[1], &byte, 1);
  }
  // Wakes any WaitFor on the desktop, whose condition also checks m_programEnded.
  m_desktop.NotifyChanged();
  // Not joined when called from the tester thread itself, which would deadlock; a second call
  // finds the thread already joined.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
  return m_failed;
}

}  // namespace platform
