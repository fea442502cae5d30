// Endpoint change notification: registration, the order and thread of the calls, and the
// notifier's lifetime.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudrelFixture.h"
#include "audrel/audrel.h"

namespace audrel::testing {
namespace {

struct Journal {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::thread::id thread;
  void add(const std::string& what) {
    std::lock_guard lock(mutex);
    calls.push_back(what);
    thread = std::this_thread::get_id();
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(calls, {});
  }
};

void first(void* user) { static_cast<Journal*>(user)->add("first"); }
void second(void* user) { static_cast<Journal*>(user)->add("second"); }

class NotifierTest : public AudrelFixture {
protected:
  void addMicrophone(const std::wstring& id) { sim->addEndpoint(makeEndpoint(id, ep::DataFlow::Capture, id)); }
  Journal journal;
};

TEST_F(NotifierTest, EachChangeCallsEveryCallbackOnceInRegistrationOrderOnAnotherThread) {
  EXPECT_EQ(SetEndpointCallbackNotify(first, &journal), 1);
  EXPECT_EQ(SetEndpointCallbackNotify(first, &journal), 1);  // already registered
  EXPECT_EQ(SetEndpointCallbackNotify(second, &journal), 2);

  addMicrophone(L"m1");  // added, and it becomes the default
  sim->flushNotifications();
  EXPECT_EQ(journal.take(), (std::vector<std::string>{"first", "second", "first", "second"}));
  EXPECT_NE(journal.thread, std::this_thread::get_id());

  sim->setProperty(L"m1", ep::PropertyKey::FriendlyName, L"Renamed");  // not reported
  sim->setState(L"m1", ep::DeviceState::Disabled);                     // state, and the default goes
  sim->flushNotifications();
  EXPECT_EQ(journal.take(), (std::vector<std::string>{"first", "second", "first", "second"}));

  ReleaseEndpointCallbackNotify(first);
  sim->removeEndpoint(L"m1");
  sim->flushNotifications();
  EXPECT_EQ(journal.take(), (std::vector<std::string>{"second"}));
  ReleaseEndpointCallbackNotify(second);
}

TEST_F(NotifierTest, TheNotifierEndsWithItsLastCallbackAndStartsAfresh) {
  ReleaseEndpointCallbackNotify(first);  // nothing registered: nothing happens
  EXPECT_EQ(SetEndpointCallbackNotify(first, &journal), 1);
  ReleaseEndpointCallbackNotify(first);
  ReleaseEndpointCallbackNotify(first);  // a further release does nothing
  addMicrophone(L"m1");
  sim->flushNotifications();
  EXPECT_TRUE(journal.take().empty());

  EXPECT_EQ(SetEndpointCallbackNotify(second, &journal), 1);  // a new notifier with one callback
  sim->removeEndpoint(L"m1");
  sim->flushNotifications();
  EXPECT_EQ(journal.take(), (std::vector<std::string>{"second", "second"}));  // removed, default gone
  ReleaseEndpointCallbackNotify(second);
}

// A callback that releases itself while it is being called, as a one-shot listener does.
struct OneShot {
  Journal* journal;
  static void call(void* user) {
    auto* self = static_cast<OneShot*>(user);
    self->journal->add(std::to_string(GetAudioRecordingEndpointCount()));
    ReleaseEndpointCallbackNotify(&OneShot::call);
  }
};

TEST_F(NotifierTest, ACallbackMayQueryAndReleaseItselfOnTheNotificationThread) {
  addMicrophone(L"m1");
  addMicrophone(L"m2");
  OneShot oneShot{&journal};
  ASSERT_EQ(SetEndpointCallbackNotify(&OneShot::call, &oneShot), 1);
  sim->setState(L"m2", ep::DeviceState::Disabled);
  sim->flushNotifications();
  sim->removeEndpoint(L"m1");
  sim->flushNotifications();
  EXPECT_EQ(journal.take(), (std::vector<std::string>{"1"}));  // once, then gone with its notifier
  EXPECT_EQ(SetEndpointCallbackNotify(first, &journal), 1);
  ReleaseEndpointCallbackNotify(first);
}

TEST_F(NotifierTest, ANullCallbackOrUnwatchableEndpointsRegisterNothing) {
  EXPECT_EQ(SetEndpointCallbackNotify(nullptr, &journal), 0);
  sim->setEnumeratorBroken(true);
  EXPECT_EQ(SetEndpointCallbackNotify(first, &journal), 0);
  ReleaseEndpointCallbackNotify(first);
}

}  // namespace
}  // namespace audrel::testing
