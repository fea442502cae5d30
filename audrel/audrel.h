/*
 * Audrel, the audio endpoint library: fourteen plain functions over the computer's audio endpoints.
 * They list the capture endpoints (microphones) and render endpoints (speakers) with their names,
 * legacy wave-in number and mixer component type; report endpoint changes; read an endpoint's peak
 * meter; and capture what the computer plays (loopback capture of a render endpoint), converted to
 * a format the caller chooses.
 *
 * Usable from C and C++. Names are UTF-8, which is the ANSI code page of this platform; an
 * endpoint is found by its friendly name (case-sensitive), and an empty or null name stands for
 * the default endpoint of the direction.
 *
 * Calling convention: the exports and callbacks use the platform's one C calling convention. The
 * standard calling convention of 32-bit Windows has no meaning on x86-64 Linux, so none is named.
 *
 * Threading: the query functions (the endpoint list, names, wave ids) may be called from any
 * thread. The notifier, the capture and the meter are process-wide objects that assume one caller
 * at a time. Endpoint change callbacks run on the endpoints' notification thread; PC-sounds data
 * callbacks run on the capture thread (the final one at stop on the caller's thread). A callback
 * may call the query functions, and a change callback may register or release change callbacks;
 * a data callback must not start or stop the capture.
 */
#ifndef AUDREL_AUDREL_H
#define AUDREL_AUDREL_H

#include <stddef.h>
#include <stdint.h>

#if defined(AUDREL_BUILDING)
#define AUDREL_API __attribute__((visibility("default")))
#else
#define AUDREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One endpoint, filled by the endpoint query functions. The caller owns it (3080 bytes). */
typedef struct EndpointInfo {
  char deviceName[1024]; /* the endpoint's interface friendly name (its adapter), zero-terminated */
  char sourceName[1024]; /* the endpoint's device description ("Microphone") */
  char fullName[1024];   /* the endpoint's friendly name ("Microphone (USB Audio)") */
  int32_t waveId;        /* legacy wave-in device number, -1 when none */
  int32_t componentType; /* mixer component type of that wave-in device's first source line; 4096 when unknown */
} EndpointInfo;

#define AUDREL_COMPONENT_TYPE_UNDEFINED 4096

/* The classic packed wave format record, 18 bytes; cbSize and anything after it are not read. */
#pragma pack(push, 1)
typedef struct AudrelWaveFormat {
  uint16_t wFormatTag;      /* 1: PCM (8 bits unsigned, 16, 24 or 32 bits signed), 3: IEEE float (32 or 64 bits) */
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec; /* not checked */
  uint16_t nBlockAlign;     /* must be nChannels * wBitsPerSample / 8 */
  uint16_t wBitsPerSample;
  uint16_t cbSize;
} AudrelWaveFormat;
#pragma pack(pop)

#define AUDREL_WAVE_FORMAT_PCM 1
#define AUDREL_WAVE_FORMAT_IEEE_FLOAT 3

/* Called with the caller's user data when endpoints are added or removed, change state or change default. */
typedef void (*AudrelEndpointCallback)(void* userData);
/* Called with converted sound. A null DATA means BYTECOUNT bytes of silence in the output format. */
typedef void (*AudrelPCSoundsCallback)(const void* data, uint64_t byteCount, void* userData);

/* Number of active capture endpoints; 0 when the endpoints cannot be reached. */
AUDREL_API int GetAudioRecordingEndpointCount(void);
/* Fills INFO for active capture endpoint number INDEX: 1, or 0 (INFO untouched) when there is none. */
AUDREL_API int GetAudioRecordingEndpoint(int index, EndpointInfo* info);
/* Fills INFO for the default capture endpoint: 1, or 0 (INFO untouched). */
AUDREL_API int GetDefaultAudioRecordingEndpoint(EndpointInfo* info);
/* Number of active render endpoints. */
AUDREL_API int VistaGetPCSoundsDeviceCount(void);
/* Fills INFO for active render endpoint number INDEX: 1, or 0 (INFO untouched). */
AUDREL_API int VistaGetPCSoundsDevice(int index, EndpointInfo* info);
/* Wave-in number of the capture (CAPTURE non-zero) or render endpoint named NAME; -1 when it has
   none or no endpoint has that name. */
AUDREL_API int VistaGetWaveIdByName(const char* name, int capture);
/* Registers CALLBACK (once; a second registration of the same callback adds nothing) and returns
   the number of registered callbacks; 0 for a null callback or when changes cannot be watched. */
AUDREL_API int SetEndpointCallbackNotify(AudrelEndpointCallback callback, void* userData);
/* Removes CALLBACK; after this returns it is not called any more. The last removal ends the watching. */
AUDREL_API void ReleaseEndpointCallbackNotify(AudrelEndpointCallback callback);
/* Non-zero when a render endpoint named NAME exists (the default one for an empty name). */
AUDREL_API int VistaCanCapturePCSounds(const char* name);
/* Starts capturing what render endpoint NAME plays, converted to FORMAT (18 bytes read), and adds
   CALLBACK: non-zero when the capture runs. While it runs a further call only adds its callback. */
AUDREL_API int VistaStartPCSoundsCapture(const char* name, const AudrelWaveFormat* format,
                                         AudrelPCSoundsCallback callback, void* userData);
/* Stops the capture, delivers what is left to the callbacks, and discards it with all its callbacks. */
AUDREL_API void VistaStopPCSoundsCapture(void);
/* Opens the peak meter of capture (CAPTURE non-zero) or render endpoint NAME, releasing the
   previous one. Returns a non-null handle even when the meter could not be opened; the readings
   are then 0. */
AUDREL_API void* VistaInitEndpointMeter(const char* name, int capture);
AUDREL_API void VistaReleaseEndpointMeter(void);
/* The current peak x 32767, truncated; 0 without a meter or when the reading fails. */
AUDREL_API int VistaGetEndpointMeter(void);

#ifdef __cplusplus
}
#endif

#endif /* AUDREL_AUDREL_H */
