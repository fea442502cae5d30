/*
 * Backs each simulated browser with a real desktop window. Start hands out a fresh pair of ids at
 * once, under the mutex, and posts the window's creation to the UI thread. That task then records
 * the new window's handle against the pair, so OwnerOf can answer from any thread. The owners map
 * is guarded by the mutex, while the windows vector is touched only by UI-thread code and takes no
 * lock. The ids are returned even if the window later fails to be made.
 */
#include "platform/framework/SimulatedBrowser.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/framework/Desktop.h"
#include "platform/framework/Window.h"

namespace platform {
namespace {

class BrowserWindow : public Window {
public:
  explicit BrowserWindow(std::string address) : m_address(std::move(address)) {}

  int OnCreate() override {
    // Replaces the element list with a single input element "address", so a tester can reach the
    // shown address by that element id.
    UpdateState([&](WindowInfo& state) {
      ElementInfo address;
      address.id = "address";
      address.kind = "input";
      address.value = m_address;
      state.elements = {address};
    });
    return 0;
  }

private:
  std::string m_address;
};

struct Processes {
  std::mutex mutex;
  std::map<WindowHandle, ProcessInformation> owners;
  std::uint32_t nextId{0x01000000};                    // above every real process id
  std::vector<std::unique_ptr<BrowserWindow>> windows;  // UI thread
};

Processes& TheProcesses() {
  // Made after the desktop, so it goes before it at exit.
  Desktop::Instance();
  static Processes processes;
  return processes;
}

}  // namespace

std::optional<ProcessInformation> SimulatedBrowser::Start(std::vector<std::string> arguments) {
  auto& processes = TheProcesses();
  ProcessInformation process;
  {
    std::lock_guard lock(processes.mutex);
    // Ids step by four: the first start gets 0x01000000 and 0x01000001, the next 0x01000004 and
    // 0x01000005.
    process.processId = processes.nextId;
    process.threadId = processes.nextId + 1;
    processes.nextId += 4;
  }
  const std::string address = arguments.empty() ? std::string() : arguments.back();
  const bool posted = Desktop::Instance().PostTask([process, address] {
    auto& all = TheProcesses();
    // Windows closed since the last start are dropped before the new one is kept.
    std::erase_if(all.windows, [](const auto& window) { return !window->IsCreated(); });
    auto window = std::make_unique<BrowserWindow>(address);
    const Rect rect = kDefaultRect;
    if (!window->Create(Window::CreateParams{address + " - Browser", rect, nullptr, 0, true, true})) return;
    {
      std::lock_guard lock(all.mutex);
      all.owners[window->Handle()] = process;
    }
    all.windows.push_back(std::move(window));
  });
  if (!posted) return std::nullopt;
  return process;
}

std::optional<ProcessInformation> SimulatedBrowser::OwnerOf(WindowHandle handle) {
  auto& processes = TheProcesses();
  std::lock_guard lock(processes.mutex);
  const auto it = processes.owners.find(handle);
  if (it == processes.owners.end()) return std::nullopt;
  return it->second;
}

void SimulatedBrowser::CloseAll() {
  auto& processes = TheProcesses();
  for (auto& window : processes.windows)
    if (window->IsCreated()) window->DestroyWindow();
  processes.windows.clear();
  std::lock_guard lock(processes.mutex);
  processes.owners.clear();
}

}  // namespace platform
