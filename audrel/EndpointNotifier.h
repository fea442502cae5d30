#pragma once
// The process-wide endpoint change notifier: a list of (callback, user data) pairs called, in
// registration order, for every change of the endpoint set that the library reports (state
// changes, additions, removals, default changes; property changes are not reported).
//
// The notifier registers itself with the endpoints when it is opened and unregisters when it is
// closed. The list is locked, so callbacks may be added and removed while notifications come; once
// remove() returns on another thread, the removed callback is not running and is not called again.

#include <memory>
#include <mutex>
#include <vector>

#include "audrel/audrel.h"
#include "platform/endpoints/EndpointEnumerator.h"

namespace audrel {

class EndpointNotifier final : public platform::endpoints::EndpointNotificationClient,
                               public std::enable_shared_from_this<EndpointNotifier> {
public:
  // A notifier registered with ENDPOINTS, or nullptr when the registration fails.
  static std::shared_ptr<EndpointNotifier> open(std::shared_ptr<platform::endpoints::EndpointEnumerator> endpoints);
  explicit EndpointNotifier(std::shared_ptr<platform::endpoints::EndpointEnumerator> endpoints);
  void close();  // unregisters from the endpoints

  // Adds the pair unless CALLBACK is already listed; returns the number of callbacks.
  int add(AudrelEndpointCallback callback, void* userData);
  // Removes CALLBACK; returns the number of callbacks left.
  int remove(AudrelEndpointCallback callback);
  int count();

  void onDeviceStateChanged(const std::wstring& id, platform::endpoints::DeviceState state) override;
  void onDeviceAdded(const std::wstring& id) override;
  void onDeviceRemoved(const std::wstring& id) override;
  void onDefaultDeviceChanged(platform::endpoints::DataFlow flow, const std::wstring& id) override;
  void onPropertyValueChanged(const std::wstring& id, platform::endpoints::PropertyKey key) override;

private:
  struct Registration {
    AudrelEndpointCallback callback;
    void* userData;
  };
  void notifyAll();

  std::shared_ptr<platform::endpoints::EndpointEnumerator> m_endpoints;
  // Held while the callbacks run, so that remove() waits for them; recursive so that a callback
  // may add or remove callbacks.
  std::recursive_mutex m_mutex;
  std::vector<Registration> m_registrations;
};

}  // namespace audrel
