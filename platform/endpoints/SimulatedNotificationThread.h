#pragma once
// The notification thread of the simulated endpoints: changes are queued by whoever makes them and
// handed to every registered client, in registration order, on a thread of its own. The thread
// starts with the first registration and ends with this object.
//
// unregisterClient waits for a notification in progress to finish, unless it is called from the
// notification thread itself (a client may unregister while it is being notified).

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/endpoints/EndpointNotificationClient.h"

namespace platform::endpoints {

class SimulatedNotificationThread {
public:
  using Notification = std::function<void(EndpointNotificationClient&)>;

  SimulatedNotificationThread() = default;
  ~SimulatedNotificationThread();
  SimulatedNotificationThread(const SimulatedNotificationThread&) = delete;
  SimulatedNotificationThread& operator=(const SimulatedNotificationThread&) = delete;

  bool registerClient(std::shared_ptr<EndpointNotificationClient> client);
  bool unregisterClient(const std::shared_ptr<EndpointNotificationClient>& client);
  void post(Notification notification);
  // Waits until every notification posted so far has been handed out.
  void flush();

private:
  void run();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::shared_ptr<EndpointNotificationClient>> m_clients;
  std::deque<Notification> m_queue;
  bool m_dispatching{false};
  bool m_quit{false};
  std::thread m_thread;
};

}  // namespace platform::endpoints
