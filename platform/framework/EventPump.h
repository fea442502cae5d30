#pragma once
// How the UI thread waits when its queue is empty, when a view has events of its own to serve (a
// window system's input, repaints, a web engine's callbacks). Without a pump the queue waits on a
// condition variable; with one, the queue hands the wait to the pump, and everything that would
// wake the queue (a post, a send, a timer set, a quit, a desktop change) calls WakeUp.
//
// Wait serves the view's own events until WakeUp is called or TIMEOUT passes (none: no limit). A
// WakeUp that comes before Wait begins is not lost: the next Wait returns at once.
//
// Threading: Wait runs on the UI thread only; WakeUp is safe from any thread and never blocks.

#include <chrono>
#include <optional>

namespace platform {

class EventPump {
public:
  virtual ~EventPump() = default;
  virtual void Wait(std::optional<std::chrono::steady_clock::duration> timeout) = 0;
  virtual void WakeUp() = 0;
};

}  // namespace platform
