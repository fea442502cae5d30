/* A caller of libaudrel.so written against audrel.h alone: it finds the render endpoint whose
 * friendly name is given, reads its meter while something plays, captures what it plays at
 * 16 kHz mono 16-bit and measures the main frequency of that sound.
 *
 *   heldout_client NAME FREQUENCY       exit status 0 when every check holds
 */
#define _POSIX_C_SOURCE 200809L
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "audrel/audrel.h"

static short captured[16000 * 10];
static size_t capturedCount;
static unsigned long long silenceBytes;

static void onSound(const void* data, uint64_t byteCount, void* userData) {
  (void)userData;
  if (!data) {
    silenceBytes += byteCount;
    return;
  }
  size_t samples = (size_t)(byteCount / 2);
  if (samples > sizeof captured / sizeof captured[0] - capturedCount)
    samples = sizeof captured / sizeof captured[0] - capturedCount;
  memcpy(captured + capturedCount, data, samples * 2);
  capturedCount += samples;
}

static void onChange(void* userData) { (void)userData; }

static void pause_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: heldout_client NAME FREQUENCY\n");
    return 2;
  }
  const char* name = argv[1];
  const double wanted = atof(argv[2]);
  int failures = 0;

  printf("capture endpoints: %d\n", GetAudioRecordingEndpointCount());
  EndpointInfo info;
  for (int i = 0; GetAudioRecordingEndpoint(i, &info); ++i)
    printf("  capture %d: \"%s\" / \"%s\" / \"%s\" wave id %d component type %d\n", i, info.fullName,
           info.sourceName, info.deviceName, info.waveId, info.componentType);
  if (GetDefaultAudioRecordingEndpoint(&info)) printf("default capture endpoint: \"%s\"\n", info.fullName);

  const int renders = VistaGetPCSoundsDeviceCount();
  printf("render endpoints: %d\n", renders);
  int found = -1;
  for (int i = 0; i < renders; ++i) {
    if (!VistaGetPCSoundsDevice(i, &info)) continue;
    printf("  render %d: \"%s\" / \"%s\" / \"%s\" wave id %d\n", i, info.fullName, info.sourceName, info.deviceName,
           info.waveId);
    if (strcmp(info.fullName, name) == 0) found = i;
  }
  printf("render endpoint \"%s\": %s\n", name, found >= 0 ? "found" : "NOT FOUND");
  if (found < 0) ++failures;
  printf("wave id of \"%s\" as a render endpoint: %d\n", name, VistaGetWaveIdByName(name, 0));
  printf("wave id of an unknown name: %d\n", VistaGetWaveIdByName("No Such Endpoint", 1));
  if (!VistaCanCapturePCSounds(name)) {
    printf("VistaCanCapturePCSounds: no\n");
    ++failures;
  }
  printf("change callbacks registered: %d\n", SetEndpointCallbackNotify(onChange, NULL));

  /* The meter, read 20 times a second for up to five seconds (a null sink that was rendering in
     long blocks takes up to one block to follow the meter's shorter latency). */
  VistaInitEndpointMeter(name, 0);
  int highest = 0, readings = 0;
  for (; readings < 100 && highest < 1000; ++readings) {
    const int reading = VistaGetEndpointMeter();
    if (reading > highest) highest = reading;
    pause_ms(50);
  }
  int later = 0;
  for (int i = 0; i < 10; ++i) {
    const int reading = VistaGetEndpointMeter();
    if (i == 0 || reading < later) later = reading;
    pause_ms(50);
  }
  VistaReleaseEndpointMeter();
  printf("meter: reading %d after %d ms, lowest of the next ten readings %d (needs >= 1000)\n", highest,
         readings * 50, later);
  if (later < 1000) ++failures;
  if (highest < 1000) ++failures;

  /* Loopback capture at 16 kHz mono 16-bit for three and a half seconds. */
  AudrelWaveFormat format = {AUDREL_WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
  if (!VistaStartPCSoundsCapture(name, &format, onSound, NULL)) {
    printf("loopback capture: could not start\n");
    ++failures;
  } else {
    pause_ms(3500);
    VistaStopPCSoundsCapture();
  }
  ReleaseEndpointCallbackNotify(onChange);

  /* The frequency from rising zero crossings over the second half of what came. */
  size_t first = 0, last = 0, crossings = 0;
  int below = 1;
  double sum = 0;
  for (size_t i = capturedCount / 2; i < capturedCount; ++i) {
    sum += (double)captured[i] * captured[i];
    if (below && captured[i] > 200) {
      below = 0;
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    } else if (!below && captured[i] < -200) {
      below = 1;
    }
  }
  const double frequency = crossings > 1 ? (double)(crossings - 1) * 16000.0 / (double)(last - first) : 0.0;
  const double rms = capturedCount ? sqrt(sum / (double)(capturedCount - capturedCount / 2)) : 0.0;
  const double error = wanted > 0 ? fabs(frequency - wanted) / wanted * 100.0 : 100.0;
  printf("loopback: %zu samples (%.2f s) and %llu bytes of silence; rms %.0f; frequency %.1f Hz, %.2f %% from %.0f Hz "
         "(needs within 2 %%)\n",
         capturedCount, capturedCount / 16000.0, silenceBytes, rms, frequency, error, wanted);
  if (error > 2.0) ++failures;

  printf("%s\n", failures ? "FAILED" : "PASSED");
  return failures ? 1 : 0;
}
