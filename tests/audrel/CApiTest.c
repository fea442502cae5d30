/* The library seen from a C program linked against libaudrel.so: the record layouts, and every
 * export with good and bad input. The endpoints come from c_api_endpoints.json (AUDREL_ENDPOINTS),
 * on a clock that stands still, so the capture delivers nothing and the test waits for nothing.
 * Run with the argument "broken" (and a file that cannot be read) it checks that every export
 * fails cleanly when the endpoints cannot be set up. */

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "audrel/audrel.h"

/* The layout a C caller relies on is three 1024-byte name fields followed by two 4-byte integers,
   3080 bytes in all. A change in the header stops the build here. */
_Static_assert(sizeof(EndpointInfo) == 3080, "EndpointInfo is 3080 bytes");
_Static_assert(offsetof(EndpointInfo, deviceName) == 0, "device name at 0");
_Static_assert(offsetof(EndpointInfo, sourceName) == 1024, "source name at 1024");
_Static_assert(offsetof(EndpointInfo, fullName) == 2048, "full name at 2048");
_Static_assert(offsetof(EndpointInfo, waveId) == 3072, "wave id at 3072");
_Static_assert(offsetof(EndpointInfo, componentType) == 3076, "component type at 3076");
/* Fields end at offset 18 with cbSize, so the record carries no tail padding. */
_Static_assert(sizeof(AudrelWaveFormat) == 18, "the wave format record is 18 bytes");
_Static_assert(offsetof(AudrelWaveFormat, nAvgBytesPerSec) == 8, "avg bytes at 8");
_Static_assert(offsetof(AudrelWaveFormat, cbSize) == 16, "cbSize at 16");

static int failures = 0;

/* Wrapped in do/while(0) to act as one statement; a failed check is logged and counted, and the
   run goes on, so that every failure is reported. */
#define CHECK(condition)                                               \
  do {                                                                 \
    if (!(condition)) {                                                \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                      \
    }                                                                  \
  } while (0)

static unsigned long long received = 0;
static void onSound(const void* data, uint64_t bytes, void* user) {
  (void)data;
  (void)user;
  received += bytes;
}
static void onChange(void* user) { (void)user; }
static void onOtherChange(void* user) { (void)user; }

static void checkWorking(void) {
  EndpointInfo info;
  EndpointInfo untouched;
  /* The 0x5A fill lets the memcmp below catch any write by a call that fails. */
  memset(&untouched, 0x5A, sizeof untouched);

  CHECK(GetAudioRecordingEndpointCount() == 2);
  CHECK(GetAudioRecordingEndpoint(0, &info) == 1);
  CHECK(strcmp(info.deviceName, "USB Audio") == 0);
  CHECK(strcmp(info.sourceName, "Microphone") == 0);
  CHECK(strcmp(info.fullName, "Microphone (USB Audio)") == 0);
  CHECK(info.waveId == -1 && info.componentType == 4096);
  CHECK(GetAudioRecordingEndpoint(1, &info) == 1);
  CHECK(info.waveId == 0 && info.componentType == 4099);
  CHECK(GetDefaultAudioRecordingEndpoint(&info) == 1);
  CHECK(strcmp(info.fullName, "Line In (HD Audio)") == 0);
  memcpy(&info, &untouched, sizeof info);
  /* Both index 2 (the count is 2) and -1 are out of range. They must return 0 and leave info as it
     was. */
  CHECK(GetAudioRecordingEndpoint(2, &info) == 0);
  CHECK(GetAudioRecordingEndpoint(-1, &info) == 0);
  CHECK(memcmp(&info, &untouched, sizeof info) == 0);
  CHECK(GetAudioRecordingEndpoint(0, NULL) == 0);
  CHECK(GetDefaultAudioRecordingEndpoint(NULL) == 0);

  CHECK(VistaGetPCSoundsDeviceCount() == 2);
  CHECK(VistaGetPCSoundsDevice(1, &info) == 1);
  CHECK(strcmp(info.fullName, "HDMI Output") == 0 && info.deviceName[0] == '\0');
  CHECK(VistaGetPCSoundsDevice(2, &info) == 0);
  CHECK(VistaGetPCSoundsDevice(0, NULL) == 0);

  CHECK(VistaGetWaveIdByName("Line In (HD Audio)", 1) == 0);
  CHECK(VistaGetWaveIdByName("", 1) == 0);
  /* The USB microphone has wave id -1 (see endpoint 0 above), so a match by name still yields -1. */
  CHECK(VistaGetWaveIdByName("Microphone (USB Audio)", 1) == -1);
  CHECK(VistaGetWaveIdByName("No such thing", 1) == -1);
  CHECK(VistaGetWaveIdByName(NULL, 0) == -1);

  /* Registering the same callback again returns 1 again, while a second, different callback
     returns 2. A null callback returns 0. The releases after it include a repeated one that must
     be harmless. */
  CHECK(SetEndpointCallbackNotify(onChange, NULL) == 1);
  CHECK(SetEndpointCallbackNotify(onChange, NULL) == 1);
  CHECK(SetEndpointCallbackNotify(onOtherChange, NULL) == 2);
  CHECK(SetEndpointCallbackNotify(NULL, NULL) == 0);
  ReleaseEndpointCallbackNotify(onChange);
  ReleaseEndpointCallbackNotify(onOtherChange);
  ReleaseEndpointCallbackNotify(onOtherChange);

  CHECK(VistaCanCapturePCSounds("") == 1);
  CHECK(VistaCanCapturePCSounds("HDMI Output") == 1);
  CHECK(VistaCanCapturePCSounds("Line In (HD Audio)") == 0);

  {
    /* Fields in order: tag, 1 channel, 22050 Hz, 44100 average bytes per second (22050 * 2), block
       align 2, 16 bits, cbSize 0. */
    AudrelWaveFormat format = {AUDREL_WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    AudrelWaveFormat zeroRate = format;
    AudrelWaveFormat zeroAlign = format;
    zeroRate.nSamplesPerSec = 0;
    zeroAlign.nBlockAlign = 0;
    VistaStopPCSoundsCapture(); /* a stop without a start */
    /* Each of these must be refused: a null format, a zero rate, a zero block align, a null
       callback, an unknown name, and an endpoint with an unsupported format. */
    CHECK(VistaStartPCSoundsCapture("", NULL, onSound, NULL) == 0);
    CHECK(VistaStartPCSoundsCapture("", &zeroRate, onSound, NULL) == 0);
    CHECK(VistaStartPCSoundsCapture("", &zeroAlign, onSound, NULL) == 0);
    CHECK(VistaStartPCSoundsCapture("", &format, NULL, NULL) == 0);
    CHECK(VistaStartPCSoundsCapture("Nowhere", &format, onSound, NULL) == 0);
    CHECK(VistaStartPCSoundsCapture("HDMI Output", &format, onSound, NULL) == 0); /* neither PCM nor float */
    /* A second start on the same endpoint also succeeds, and the two stops after it must both be
       harmless. */
    CHECK(VistaStartPCSoundsCapture("Speakers (HD Audio)", &format, onSound, NULL) == 1);
    CHECK(VistaStartPCSoundsCapture("Speakers (HD Audio)", &format, onSound, NULL) == 1);
    VistaStopPCSoundsCapture();
    VistaStopPCSoundsCapture();
    CHECK(received == 0); /* the clock stood still: nothing was played */
  }

  VistaReleaseEndpointMeter(); /* a release without an init */
  CHECK(VistaGetEndpointMeter() == 0);
  /* Each init returns non-null, and the reading that follows depends on the name and the second
     argument; an unknown name reads 0. */
  CHECK(VistaInitEndpointMeter("Microphone (USB Audio)", 1) != NULL);
  CHECK(VistaGetEndpointMeter() == 32767);
  CHECK(VistaInitEndpointMeter(NULL, 1) != NULL);
  CHECK(VistaGetEndpointMeter() == 16383);
  CHECK(VistaInitEndpointMeter("Unknown", 0) != NULL);
  CHECK(VistaGetEndpointMeter() == 0);
  VistaReleaseEndpointMeter();
  /* After the release the meter reads 0 again. */
  CHECK(VistaGetEndpointMeter() == 0);
}

/* Without endpoints, every export returns its failure value. The meter init still returns non-null
   but reads 0. */
static void checkBroken(void) {
  EndpointInfo info;
  AudrelWaveFormat format = {AUDREL_WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
  CHECK(GetAudioRecordingEndpointCount() == 0);
  CHECK(GetAudioRecordingEndpoint(0, &info) == 0);
  CHECK(GetDefaultAudioRecordingEndpoint(&info) == 0);
  CHECK(VistaGetPCSoundsDeviceCount() == 0);
  CHECK(VistaGetPCSoundsDevice(0, &info) == 0);
  CHECK(VistaGetWaveIdByName("", 1) == -1);
  CHECK(SetEndpointCallbackNotify(onChange, NULL) == 0);
  ReleaseEndpointCallbackNotify(onChange);
  CHECK(VistaCanCapturePCSounds("") == 0);
  CHECK(VistaStartPCSoundsCapture("", &format, onSound, NULL) == 0);
  VistaStopPCSoundsCapture();
  CHECK(VistaInitEndpointMeter("", 1) != NULL);
  CHECK(VistaGetEndpointMeter() == 0);
  VistaReleaseEndpointMeter();
}

int main(int argc, char** argv) {
  /* The "broken" run needs the caller to point AUDREL_ENDPOINTS at a file that cannot be read. */
  if (argc > 1 && strcmp(argv[1], "broken") == 0) {
    checkBroken();
  } else {
    checkWorking();
  }
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
