#pragma once
// One open wave-in device of the sound server: a record stream on a source in the format the
// caller opened (the server converts), started corked, and a thread of its own that fills the
// caller's queued buffers in order with what the stream records and hands each one back with
// WIM_DATA. Nothing recorded is dropped: what arrives while no buffer is queued waits for the
// next one. The pace is the server's.
//
// When the stream fails (the server is gone, the source was removed), the queued buffers come
// back with what they hold, later buffers are refused, and failure() names the cause.
//
// Threading: every member is safe from any thread. The callback runs on the capture thread with
// no lock held, so it may queue buffers again. Reset and Close wait for a running callback.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/pulse/PulseConnection.h"

namespace platform {

class PulseCapture {
public:
  // Nothing when the stream is refused; ERROR then holds the cause.
  static std::unique_ptr<PulseCapture> open(std::shared_ptr<pulse::PulseConnection> connection,
                                            const std::string& source, HWAVEIN handle, const WaveFormat& format,
                                            WaveInProc callback, std::string* error);
  ~PulseCapture();
  PulseCapture(const PulseCapture&) = delete;
  PulseCapture& operator=(const PulseCapture&) = delete;

  void NotifyOpen();
  MMRESULT Prepare(WaveHeader& header);
  MMRESULT Unprepare(WaveHeader& header);
  MMRESULT AddBuffer(WaveHeader& header);
  MMRESULT Start();
  MMRESULT Reset();
  MMRESULT Close();
  std::string failure() const;

private:
  PulseCapture(std::shared_ptr<pulse::PulseConnection> connection, HWAVEIN handle, const WaveFormat& format,
               WaveInProc callback);
  static void onRead(pa_stream* stream, std::size_t bytes, void* self);
  static void onState(pa_stream* stream, void* self);
  void run();
  void stopThread();
  void releaseStream();

  std::shared_ptr<pulse::PulseConnection> m_connection;
  const HWAVEIN m_handle;
  const WaveFormat m_format;
  const WaveInProc m_callback;
  pa_stream* m_stream{nullptr};  // under the main loop's lock

  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<WaveHeader*> m_queue;
  std::deque<std::byte> m_pending;  // recorded and not yet handed out
  bool m_started{false};
  bool m_failed{false};
  std::string m_failure;
  bool m_closing{false};
  bool m_closed{false};
  bool m_inCallback{false};
  std::thread m_thread;
};

}  // namespace platform
