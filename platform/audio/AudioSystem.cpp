/*
 * Resolves which audio port the process uses. Audio() returns the port a ScopedAudioSystem has
 * installed, if any. Otherwise it builds one the first time it is asked, from the machine
 * profile's "sound" entry: "system" gives PulseAudioSystem and anything else gives the simulated
 * hardware, and it keeps that port from then on. Every read and write of the registry happens
 * under its one mutex.
 */
#include "platform/audio/AudioSystem.h"

#include <mutex>

#include "platform/audio/SimulatedAudioSystem.h"
#include "platform/audio/pulse/PulseAudioSystem.h"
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
    const auto& doc = Machine().document();
    const auto sound = doc.find("sound");
    if (sound != doc.end() && *sound == "system")
      registry.fromProfile = std::make_unique<PulseAudioSystem>();
    else
      registry.fromProfile = std::make_unique<SimulatedAudioSystem>(SoundHardware::FromMachine());
  }
  return *registry.fromProfile;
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
  // The port is destroyed only after it is uninstalled and the lock is released, so Audio() can no
  // longer hand it out while it shuts down.
  m_system.reset();
}

}  // namespace platform
