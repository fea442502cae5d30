/*
 * Keeps the list of change callbacks and calls them from the port's notifications. open()
 * registers the notifier with the endpoints and close() unregisters it. Every notification, except
 * property changes, walks the list under the recursive mutex, so remove() on another thread waits
 * until the walk has finished.
 */
#include "audrel/EndpointNotifier.h"

#include <algorithm>

namespace audrel {

namespace ep = platform::endpoints;

std::shared_ptr<EndpointNotifier> EndpointNotifier::open(std::shared_ptr<ep::EndpointEnumerator> endpoints) {
  auto notifier = std::make_shared<EndpointNotifier>(endpoints);
  // When the registration fails, the new notifier is dropped and the caller gets null.
  if (!endpoints->registerNotificationClient(notifier)) return nullptr;
  return notifier;
}

EndpointNotifier::EndpointNotifier(std::shared_ptr<ep::EndpointEnumerator> endpoints) : m_endpoints(std::move(endpoints)) {}

void EndpointNotifier::close() { m_endpoints->unregisterNotificationClient(shared_from_this()); }

int EndpointNotifier::add(AudrelEndpointCallback callback, void* userData) {
  std::lock_guard lock(m_mutex);
  const bool listed = std::any_of(m_registrations.begin(), m_registrations.end(),
                                  [&](const Registration& r) { return r.callback == callback; });
  // Callbacks are told apart by their pointer alone: adding the same callback again with other
  // user data keeps the first user data.
  if (!listed) m_registrations.push_back({callback, userData});
  return static_cast<int>(m_registrations.size());
}

int EndpointNotifier::remove(AudrelEndpointCallback callback) {
  std::lock_guard lock(m_mutex);
  // Removes every entry of CALLBACK; since add() refuses duplicates, there is at most one.
  std::erase_if(m_registrations, [&](const Registration& r) { return r.callback == callback; });
  return static_cast<int>(m_registrations.size());
}

int EndpointNotifier::count() {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_registrations.size());
}

void EndpointNotifier::notifyAll() {
  std::lock_guard lock(m_mutex);
  // A copy: a callback may change the list while it is walked.
  const auto registrations = m_registrations;
  for (const auto& r : registrations) {
    // Each callback is checked against the live list, so one removed by an earlier callback in the
    // same pass is skipped, and one added during the pass is called only from the next
    // notification.
    const bool stillListed = std::any_of(m_registrations.begin(), m_registrations.end(),
                                         [&](const Registration& l) { return l.callback == r.callback; });
    if (stillListed) r.callback(r.userData);
  }
}

void EndpointNotifier::onDeviceStateChanged(const std::wstring&, ep::DeviceState) { notifyAll(); }
void EndpointNotifier::onDeviceAdded(const std::wstring&) { notifyAll(); }
void EndpointNotifier::onDeviceRemoved(const std::wstring&) { notifyAll(); }
void EndpointNotifier::onDefaultDeviceChanged(ep::DataFlow, const std::wstring&) { notifyAll(); }
// Property changes are deliberately not passed on.
void EndpointNotifier::onPropertyValueChanged(const std::wstring&, ep::PropertyKey) {}

}  // namespace audrel
