/*
 * Runs a lazily started worker thread that pops queued notifications and calls each one on a
 * snapshot of the registered clients. One mutex and one condition variable guard the client list,
 * the queue and the dispatching and quit flags; the same condition variable wakes the worker on
 * new work and wakes waiters in flush and unregisterClient when a dispatch ends. Callbacks run
 * with the mutex released, so clients may post, register or unregister from inside them.
 */
#include "platform/endpoints/SimulatedNotificationThread.h"

#include <algorithm>

namespace platform::endpoints {

SimulatedNotificationThread::~SimulatedNotificationThread() {
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
  }
  m_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

bool SimulatedNotificationThread::registerClient(std::shared_ptr<EndpointNotificationClient> client) {
  if (!client) return false;
  std::lock_guard lock(m_mutex);
  if (std::find(m_clients.begin(), m_clients.end(), client) != m_clients.end()) return false;
  m_clients.push_back(std::move(client));
  // Until this first registration post drops everything, since no thread exists to deliver it.
  if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
  return true;
}

bool SimulatedNotificationThread::unregisterClient(const std::shared_ptr<EndpointNotificationClient>& client) {
  std::unique_lock lock(m_mutex);
  const auto found = std::find(m_clients.begin(), m_clients.end(), client);
  if (found == m_clients.end()) return false;
  m_clients.erase(found);
  // On the notification thread itself this wait would never end, as m_dispatching stays true until
  // the current callback returns.
  if (std::this_thread::get_id() != m_thread.get_id()) m_changed.wait(lock, [&] { return !m_dispatching; });
  return true;
}

void SimulatedNotificationThread::post(Notification notification) {
  {
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable()) return;  // nobody has ever listened
    m_queue.push_back(std::move(notification));
  }
  m_changed.notify_all();
}

void SimulatedNotificationThread::flush() {
  std::unique_lock lock(m_mutex);
  if (std::this_thread::get_id() == m_thread.get_id()) return;
  m_changed.wait(lock, [&] { return m_queue.empty() && !m_dispatching; });
}

void SimulatedNotificationThread::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [&] { return m_quit || !m_queue.empty(); });
    if (m_quit) return;
    Notification notification = std::move(m_queue.front());
    m_queue.pop_front();
    // The copies keep each client alive while it is notified, even if it unregisters meanwhile.
    auto clients = m_clients;
    m_dispatching = true;
    lock.unlock();
    for (const auto& client : clients) notification(*client);
    // Dropped before relocking, so a client whose last reference was the snapshot is destroyed
    // without the mutex held.
    clients.clear();
    notification = nullptr;
    lock.lock();
    m_dispatching = false;
    m_changed.notify_all();
  }
}

}  // namespace platform::endpoints
