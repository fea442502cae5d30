#include "platform/audio/AudioSystem.h"

#include <mutex>
#include <stdexcept>

#include "platform/system/MachineProfile.h"

namespace platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::unique_ptr<AudioSystem> fromProfile;
  AudioSystem* installed{nullptr};
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

AudioSystem& Audio() {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (registry.installed != nullptr) return *registry.installed;
  if (!registry.fromProfile) {
    const std::string name = Machine().adapter(kAudioSection);
    const auto factory = AudioAdapters().Find(name);
    if (!factory) throw std::logic_error("no audio adapter named '" + name + "' is linked into this program");
    registry.fromProfile = (*factory)();
  }
  return *registry.fromProfile;
}

AdapterSet<AudioFactory>& AudioAdapters() {
  static AdapterSet<AudioFactory> adapters;
  return adapters;
}

ScopedAudioSystem::ScopedAudioSystem(std::unique_ptr<AudioSystem> system) : m_system(std::move(system)) {
  auto& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  m_previous = registry.installed;
  registry.installed = m_system.get();
}

ScopedAudioSystem::~ScopedAudioSystem() {
  {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.installed = m_previous;
  }
  m_system.reset();
}

}  // namespace platform
