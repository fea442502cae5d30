#pragma once
// The library's process-wide state behind the fourteen exports: the endpoints adapter (chosen on
// first use, see audrel/EndpointsChoice.h), and one each of the change notifier, the
// PC-sounds capture and the endpoint meter, each created by the export that first needs it and
// destroyed by its release or stop export.
//
// Tests install an adapter of their own with useEndpoints(), which first releases everything.
// Threading: the query members may be called from any thread; the notifier members from any
// thread, including a change callback; the capture and meter members by one caller at a time.

#include <memory>
#include <mutex>

#include "audrel/audrel.h"
#include "platform/endpoints/EndpointEnumerator.h"

namespace audrel {

class EndpointMeter;
class EndpointNotifier;
class PCSoundsCapture;

class AudrelLibrary {
public:
  static AudrelLibrary& instance();

  AudrelLibrary();
  // Ends a capture that still runs (without delivering) and closes the notifier.
  ~AudrelLibrary();
  AudrelLibrary(const AudrelLibrary&) = delete;
  AudrelLibrary& operator=(const AudrelLibrary&) = delete;

  // Releases the meter, the capture (without delivering) and the notifier, then uses ENDPOINTS;
  // with nullptr the adapter is chosen again on next use.
  void useEndpoints(std::shared_ptr<platform::endpoints::EndpointEnumerator> endpoints);

  int recordingEndpointCount();
  int recordingEndpoint(int index, EndpointInfo* info);
  int defaultRecordingEndpoint(EndpointInfo* info);
  int renderEndpointCount();
  int renderEndpoint(int index, EndpointInfo* info);
  int waveIdByName(const char* name, bool capture);
  int addEndpointCallback(AudrelEndpointCallback callback, void* userData);
  void releaseEndpointCallback(AudrelEndpointCallback callback);
  bool canCapturePCSounds(const char* name);
  bool startPCSoundsCapture(const char* name, const AudrelWaveFormat* format, AudrelPCSoundsCallback callback,
                            void* userData);
  void stopPCSoundsCapture();
  void* initEndpointMeter(const char* name, bool capture);
  void releaseEndpointMeter();
  int endpointMeter();

private:
  std::shared_ptr<platform::endpoints::EndpointEnumerator> endpoints();
  void releaseAll();

  std::mutex m_endpointsMutex;
  std::shared_ptr<platform::endpoints::EndpointEnumerator> m_endpoints;
  std::mutex m_notifierMutex;
  std::shared_ptr<EndpointNotifier> m_notifier;
  std::unique_ptr<PCSoundsCapture> m_capture;
  std::unique_ptr<EndpointMeter> m_meter;
};

}  // namespace audrel
