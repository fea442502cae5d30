#pragma once
// The process-wide PC-sounds capture: loopback capture of one render endpoint (what the computer
// plays), converted to the caller's format and handed to a list of data callbacks.
//
// A capture thread wakes at least every 100 ms, takes the packets captured since, and delivers
// them: a packet that comes more than 100 ms after the end of the previous one is preceded by the
// gap, as silence; a discontinuity is delivered as silence that is not converted (the callbacks
// get a null pointer and the byte count in the output format); silent packets as silence. Input
// collects in a buffer as long as the endpoint's and is converted when the buffer is full, at a
// discontinuity, and at stop, when the converter also hands out what it still holds.
//
// Threading: the owner's thread creates, starts and stops; the capture thread delivers. The
// callback list is locked, so callbacks may be added while the capture runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audrel/SampleConverter.h"
#include "audrel/audrel.h"
#include "platform/endpoints/EndpointEnumerator.h"

namespace audrel {

class PCSoundsCapture {
public:
  static constexpr std::int64_t kBufferDuration = 2 * platform::endpoints::kUnitsPerSecond;
  static constexpr std::int64_t kWaitTime = 100 * platform::endpoints::kUnitsPerMillisecond;
  static constexpr std::int64_t kGapThreshold = 100 * platform::endpoints::kUnitsPerMillisecond;

  // The capture of render endpoint ID, ready to start; nullptr when the endpoint's mix format is
  // neither PCM nor float, or a step of the set-up fails.
  static std::unique_ptr<PCSoundsCapture> create(std::shared_ptr<platform::endpoints::EndpointEnumerator> endpoints,
                                                 const std::wstring& id, const platform::endpoints::MixFormat& output);
  // Ends a capture thread that still runs, without delivering.
  ~PCSoundsCapture();
  PCSoundsCapture(const PCSoundsCapture&) = delete;
  PCSoundsCapture& operator=(const PCSoundsCapture&) = delete;

  // Adds the pair unless CALLBACK is listed already.
  void addCallback(AudrelPCSoundsCallback callback, void* userData);
  void removeCallback(AudrelPCSoundsCallback callback);

  bool running() const { return m_thread.joinable(); }
  // Starts the stream and the capture thread; true when they run.
  bool start();
  // Stops the thread and the stream and delivers the rest of the input.
  void stop();

private:
  PCSoundsCapture(std::shared_ptr<platform::endpoints::EndpointEnumerator> endpoints,
                  std::unique_ptr<platform::endpoints::AudioClient> client,
                  std::unique_ptr<platform::endpoints::CaptureClient> captureClient,
                  const platform::endpoints::MixFormat& mix, const platform::endpoints::MixFormat& output,
                  std::uint32_t bufferFrames, std::unique_ptr<SampleConverter> converter,
                  std::unique_ptr<platform::endpoints::WaitableEvent> stopEvent);

  void run();
  std::uint64_t framesSince(std::int64_t from, std::int64_t to) const;
  // Delivery: DATA (or silence when null) of BYTES bytes in the mix format, with or without the
  // discontinuity mark.
  void deliver(const std::byte* data, std::uint64_t bytes, bool discontinuity);
  void convertPending(bool endOfStream);
  void toCallbacks(const void* data, std::uint64_t bytes);

  struct Registration {
    AudrelPCSoundsCallback callback;
    void* userData;
  };

  std::shared_ptr<platform::endpoints::EndpointEnumerator> m_endpoints;
  std::unique_ptr<platform::endpoints::AudioClient> m_client;
  std::unique_ptr<platform::endpoints::CaptureClient> m_captureClient;
  const platform::endpoints::MixFormat m_mix;
  const platform::endpoints::MixFormat m_output;
  std::unique_ptr<SampleConverter> m_converter;
  std::unique_ptr<platform::endpoints::WaitableEvent> m_stopEvent;
  std::vector<std::byte> m_input;  // pending input, up to one endpoint buffer
  std::size_t m_pending{0};        // bytes
  const std::byte m_silence;
  std::int64_t m_expected{0};      // when the next packet should start
  std::mutex m_callbacksMutex;
  std::vector<Registration> m_callbacks;
  std::thread m_thread;
};

}  // namespace audrel
