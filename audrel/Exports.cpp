// The fourteen exports: each hands over to the library's process-wide state and turns anything
// thrown on the way (out of memory, a thread that cannot start) into its failure result.

#include "audrel/AudrelLibrary.h"
#include "audrel/audrel.h"

using audrel::AudrelLibrary;

namespace {

// Wraps an export whose failure value is FAILURE; noexcept, so no exception ever crosses the C
// boundary.
template <typename Result, typename Call>
Result guarded(Result failure, Call call) noexcept {
  try {
    // instance() is called inside the try, so a failure while constructing the library also gives
    // FAILURE.
    return call(AudrelLibrary::instance());
  } catch (...) {
    return failure;
  }
}

// The variant for exports that return nothing: anything thrown is swallowed.
template <typename Call>
void guarded(Call call) noexcept {
  try {
    call(AudrelLibrary::instance());
  } catch (...) {
  }
}

}  // namespace

extern "C" {

int GetAudioRecordingEndpointCount(void) {
  return guarded(0, [](AudrelLibrary& l) { return l.recordingEndpointCount(); });
}

// 1 once INFO has been filled; 0 for a bad index, a null INFO or any failure.
int GetAudioRecordingEndpoint(int index, EndpointInfo* info) {
  return guarded(0, [&](AudrelLibrary& l) { return l.recordingEndpoint(index, info); });
}

int GetDefaultAudioRecordingEndpoint(EndpointInfo* info) {
  return guarded(0, [&](AudrelLibrary& l) { return l.defaultRecordingEndpoint(info); });
}

int VistaGetPCSoundsDeviceCount(void) {
  return guarded(0, [](AudrelLibrary& l) { return l.renderEndpointCount(); });
}

int VistaGetPCSoundsDevice(int index, EndpointInfo* info) {
  return guarded(0, [&](AudrelLibrary& l) { return l.renderEndpoint(index, info); });
}

// A nonzero CAPTURE searches recording endpoints and zero searches render endpoints; the result is
// -1 when nothing matches.
int VistaGetWaveIdByName(const char* name, int capture) {
  return guarded(-1, [&](AudrelLibrary& l) { return l.waveIdByName(name, capture != 0); });
}

// Returns the number of registered callbacks, or 0 when nothing could be registered.
int SetEndpointCallbackNotify(AudrelEndpointCallback callback, void* userData) {
  return guarded(0, [&](AudrelLibrary& l) { return l.addEndpointCallback(callback, userData); });
}

void ReleaseEndpointCallbackNotify(AudrelEndpointCallback callback) {
  guarded([&](AudrelLibrary& l) { l.releaseEndpointCallback(callback); });
}

int VistaCanCapturePCSounds(const char* name) {
  // The library's bool becomes 1 or 0 for C callers.
  return guarded(0, [&](AudrelLibrary& l) { return l.canCapturePCSounds(name) ? 1 : 0; });
}

int VistaStartPCSoundsCapture(const char* name, const AudrelWaveFormat* format, AudrelPCSoundsCallback callback,
                              void* userData) {
  // Returns 1 when the capture runs with this callback added and 0 otherwise.
  return guarded(0, [&](AudrelLibrary& l) { return l.startPCSoundsCapture(name, format, callback, userData) ? 1 : 0; });
}

void VistaStopPCSoundsCapture(void) {
  guarded([](AudrelLibrary& l) { l.stopPCSoundsCapture(); });
}

void* VistaInitEndpointMeter(const char* name, int capture) {
  // Null only when something was thrown; otherwise the handle exists even when the meter could not
  // be opened.
  return guarded(static_cast<void*>(nullptr), [&](AudrelLibrary& l) { return l.initEndpointMeter(name, capture != 0); });
}

void VistaReleaseEndpointMeter(void) {
  guarded([](AudrelLibrary& l) { l.releaseEndpointMeter(); });
}

int VistaGetEndpointMeter(void) {
  // The latest peak on a scale of 0 to 32767, or 0 when no meter is open.
  return guarded(0, [](AudrelLibrary& l) { return l.endpointMeter(); });
}

}  // extern "C"
