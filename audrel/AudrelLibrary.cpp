/*
 * Holds the one library object that every export works through, and hands each call to the helper
 * that does the work: EndpointDirectory for queries, EndpointNotifier for change callbacks,
 * PCSoundsCapture for PC-sounds capture and EndpointMeter for the level meter. The endpoints
 * adapter is opened lazily by endpoints() under its own mutex and shared by all the helpers; an
 * opening that fails leaves it null, so each later call tries again. The notifier is guarded by a
 * second mutex and is closed outside that mutex, because closing may wait for callbacks that call
 * back into the library. The capture and meter pointers have no lock; their start, init, stop and
 * release calls replace or reset them.
 */
#include "audrel/AudrelLibrary.h"

#include <cstddef>
#include <optional>

#include "audrel/EndpointDirectory.h"
#include "audrel/EndpointMeter.h"
#include "audrel/EndpointNotifier.h"
#include "audrel/EndpointsChoice.h"
#include "audrel/PCSoundsCapture.h"

namespace audrel {

namespace ep = platform::endpoints;

// These pin the layout of the records that callers of the C exports share: three 1024-byte names
// followed by two 4-byte integers give 3080, and the packed wave-format record has 18 bytes.
static_assert(sizeof(EndpointInfo) == 3080);
static_assert(offsetof(EndpointInfo, deviceName) == 0);
static_assert(offsetof(EndpointInfo, sourceName) == 1024);
static_assert(offsetof(EndpointInfo, fullName) == 2048);
static_assert(offsetof(EndpointInfo, waveId) == 3072);
static_assert(offsetof(EndpointInfo, componentType) == 3076);
static_assert(sizeof(AudrelWaveFormat) == 18);
static_assert(offsetof(AudrelWaveFormat, nSamplesPerSec) == 4);
static_assert(offsetof(AudrelWaveFormat, nBlockAlign) == 12);
static_assert(offsetof(AudrelWaveFormat, cbSize) == 16);

namespace {

// The caller's format as the port describes formats; nothing when the record cannot be used.
std::optional<ep::MixFormat> outputFormat(const AudrelWaveFormat& record) {
  // A zero rate or a zero block alignment makes the record unusable, so no format is built from
  // it.
  if (record.nSamplesPerSec == 0 || record.nBlockAlign == 0) return std::nullopt;
  // Only the PCM and IEEE-float tags map to a sample type of the port; every other tag is refused.
  if (record.wFormatTag != AUDREL_WAVE_FORMAT_PCM && record.wFormatTag != AUDREL_WAVE_FORMAT_IEEE_FLOAT) return std::nullopt;
  ep::MixFormat format;
  format.formatTag = record.wFormatTag;
  format.channels = record.nChannels;
  format.sampleRate = record.nSamplesPerSec;
  format.avgBytesPerSec = record.nAvgBytesPerSec;
  format.blockAlign = record.nBlockAlign;
  format.bitsPerSample = record.wBitsPerSample;
  // The record has no separate valid-bits field, so the container width is used for both.
  format.validBitsPerSample = record.wBitsPerSample;
  format.subFormat = record.wFormatTag == AUDREL_WAVE_FORMAT_PCM ? ep::SampleType::Pcm : ep::SampleType::IeeeFloat;
  // The codec must be able to produce this format; otherwise starting a capture fails before any
  // endpoint is touched.
  if (!ep::SampleCodec::supports(format)) return std::nullopt;
  return format;
}

}  // namespace

// A function-local static: it is constructed on the first export call, and the language makes that
// happen once even when threads race.
AudrelLibrary& AudrelLibrary::instance() {
  static AudrelLibrary library;
  return library;
}

AudrelLibrary::AudrelLibrary() = default;

AudrelLibrary::~AudrelLibrary() { releaseAll(); }

// The order is meter, then capture, then notifier. The notifier is moved out under its lock and
// closed only after the lock is released, because closing waits for notifications that may call
// back into the library.
void AudrelLibrary::releaseAll() {
  m_meter.reset();
  m_capture.reset();
  std::shared_ptr<EndpointNotifier> notifier;
  {
    std::lock_guard lock(m_notifierMutex);
    notifier = std::move(m_notifier);
  }
  if (notifier) notifier->close();
}

void AudrelLibrary::useEndpoints(std::shared_ptr<ep::EndpointEnumerator> endpoints) {
  // Everything built on the old adapter is released before the new one is installed, so no helper
  // keeps using the old one.
  releaseAll();
  std::lock_guard lock(m_endpointsMutex);
  m_endpoints = std::move(endpoints);
}

std::shared_ptr<ep::EndpointEnumerator> AudrelLibrary::endpoints() {
  std::lock_guard lock(m_endpointsMutex);
  // A null result from openEndpoints stays null here, so the next call tries to open the adapter
  // again.
  if (!m_endpoints) m_endpoints = openEndpoints();
  return m_endpoints;
}

int AudrelLibrary::recordingEndpointCount() {
  const auto e = endpoints();
  return e ? EndpointDirectory(*e).count(ep::DataFlow::Capture) : 0;
}

int AudrelLibrary::recordingEndpoint(int index, EndpointInfo* info) {
  const auto e = endpoints();
  // Returns 0 when there is no adapter, no record to fill or no endpoint at INDEX, and 1 once INFO
  // has been filled.
  if (!e || !info) return 0;
  const EndpointDirectory directory(*e);
  const auto id = directory.at(ep::DataFlow::Capture, index);
  if (!id) return 0;
  directory.fill(*id, *info);
  return 1;
}

int AudrelLibrary::defaultRecordingEndpoint(EndpointInfo* info) {
  const auto e = endpoints();
  if (!e || !info) return 0;
  const EndpointDirectory directory(*e);
  // A null name asks the directory for the default capture endpoint.
  const auto id = directory.find(nullptr, ep::DataFlow::Capture);
  if (!id) return 0;
  directory.fill(*id, *info);
  return 1;
}

int AudrelLibrary::renderEndpointCount() {
  const auto e = endpoints();
  return e ? EndpointDirectory(*e).count(ep::DataFlow::Render) : 0;
}

int AudrelLibrary::renderEndpoint(int index, EndpointInfo* info) {
  const auto e = endpoints();
  if (!e || !info) return 0;
  const EndpointDirectory directory(*e);
  const auto id = directory.at(ep::DataFlow::Render, index);
  if (!id) return 0;
  directory.fill(*id, *info);
  return 1;
}

int AudrelLibrary::waveIdByName(const char* name, bool capture) {
  const auto e = endpoints();
  if (!e) return -1;
  const EndpointDirectory directory(*e);
  const auto id = directory.find(name, capture ? ep::DataFlow::Capture : ep::DataFlow::Render);
  // Returns -1 when there is no adapter, no endpoint of that name, or no wave-in device that
  // matches the endpoint.
  return id ? directory.waveIdOf(*id) : -1;
}

int AudrelLibrary::addEndpointCallback(AudrelEndpointCallback callback, void* userData) {
  if (!callback) return 0;
  const auto e = endpoints();
  if (!e) return 0;
  std::shared_ptr<EndpointNotifier> notifier;
  {
    std::lock_guard lock(m_notifierMutex);
    // The notifier is created by the first add that succeeds. If its registration fails it stays
    // null, 0 is returned, and the next add tries again.
    if (!m_notifier) m_notifier = EndpointNotifier::open(e);
    notifier = m_notifier;
  }
  // The result is the notifier's callback count, for example 2 after two different callbacks have
  // been added.
  return notifier ? notifier->add(callback, userData) : 0;
}

void AudrelLibrary::releaseEndpointCallback(AudrelEndpointCallback callback) {
  std::shared_ptr<EndpointNotifier> notifier;
  {
    std::lock_guard lock(m_notifierMutex);
    notifier = m_notifier;
  }
  // Not under the lock: removing waits for running callbacks, and they may call us.
  if (!notifier || notifier->remove(callback) > 0) return;
  {
    std::lock_guard lock(m_notifierMutex);
    // A callback may have been added meanwhile, or another notifier taken this one's place.
    if (m_notifier != notifier || notifier->count() > 0) return;
    m_notifier.reset();
  }
  // Closing waits for a notification in progress, which may call us: again not under the lock.
  notifier->close();
}

// A null or empty name checks for a default render endpoint.
bool AudrelLibrary::canCapturePCSounds(const char* name) {
  const auto e = endpoints();
  return e && EndpointDirectory(*e).find(name, ep::DataFlow::Render).has_value();
}

}  // namespace audrel

namespace audrel {

bool AudrelLibrary::startPCSoundsCapture(const char* name, const AudrelWaveFormat* format,
                                         AudrelPCSoundsCallback callback, void* userData) {
  // A null format or a null callback fails before anything is created.
  if (!format || !callback) return false;
  const auto output = outputFormat(*format);
  if (!output) return false;
  // While a capture exists, later starts only add their callback to it; NAME and the endpoint are
  // used only when the capture is created.
  if (!m_capture) {
    const auto e = endpoints();
    if (!e) return false;
    const auto id = EndpointDirectory(*e).find(name, ep::DataFlow::Render);
    if (!id) return false;
    // A capture whose set-up failed is not kept: the next start tries again.
    m_capture = PCSoundsCapture::create(e, *id, *output);
    if (!m_capture) return false;
  }
  m_capture->addCallback(callback, userData);
  // A capture that is already running needs no start; the new callback simply joins it.
  if (m_capture->running()) return true;
  if (m_capture->start()) return true;
  // After a failed start only this call's callback is taken off; the capture object is kept.
  m_capture->removeCallback(callback);
  return false;
}

void AudrelLibrary::stopPCSoundsCapture() {
  if (!m_capture) return;
  // The capture is stopped before it is destroyed.
  m_capture->stop();
  m_capture.reset();
}

void* AudrelLibrary::initEndpointMeter(const char* name, bool capture) {
  // Any earlier meter is destroyed first, so at most one meter exists and an earlier handle no
  // longer refers to a live meter.
  m_meter.reset();
  const auto e = endpoints();
  const auto id = e ? EndpointDirectory(*e).find(name, capture ? ep::DataFlow::Capture : ep::DataFlow::Render)
                    : std::nullopt;
  // The handle exists even when the meter could not be opened; it then reads 0.
  m_meter = id ? std::make_unique<EndpointMeter>(*e, *id) : std::make_unique<EndpointMeter>();
  return m_meter.get();
}

void AudrelLibrary::releaseEndpointMeter() { m_meter.reset(); }

// Reads 0 when no meter is open.
int AudrelLibrary::endpointMeter() { return m_meter ? m_meter->reading() : 0; }

}  // namespace audrel
