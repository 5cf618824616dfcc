/* Control entry points of the substitute vendor libraries built for the tests
 * (libSiUSBXp_v2_4_2.so, libSiUSBXp_v3_1.so). Besides the twelve SI_ entry
 * points each exports these, so a test can stand up devices backed by the
 * device simulator (each device is a TCP port on 127.0.0.1 that SI_Open
 * connects to), script statuses and read what the transport called.
 *
 * Scripts are first in, first out per entry point: SubstituteScriptStatus
 * makes the next `calls` calls of `entry_point` return `status` without doing
 * anything else. A test reaches the same loaded copy of the library as the
 * transport by loading it by the same file name. */
#ifndef SPORTDEVICE_SUBSTITUTE_CONTROL_H
#define SPORTDEVICE_SUBSTITUTE_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A scripted status that lets the call behave normally (to script a later call). */
#define kSubstitutePassThrough (-1)

/* Forgets devices, scripts and the call log; closes open handles. */
typedef void (*SubstituteResetProc)(void);
/* A device whose bytes go to 127.0.0.1:tcp_port; returns its index. */
typedef int32_t (*SubstituteAddDeviceProc)(const char* product_string, int32_t tcp_port);
typedef void (*SubstituteScriptStatusProc)(const char* entry_point, int32_t status, int32_t calls);
/* The queue state the next `calls` SI_CheckRXQueue calls report. */
typedef void (*SubstituteScriptQueueStatusProc)(uint32_t queue_status, int32_t calls);
/* The next SI_Open succeeds with status 0 and this handle value, connecting nothing. */
typedef void (*SubstituteScriptOpenHandleProc)(uintptr_t handle);
/* The next `calls` SI_Write calls write at most max_bytes and return status 0. */
typedef void (*SubstituteScriptShortWriteProc)(uint32_t max_bytes, int32_t calls);
/* The count SI_GetNumDevices reports; -1: the devices added. */
typedef void (*SubstituteSetReportedDeviceCountProc)(int32_t count);
typedef int32_t (*SubstituteCallCountProc)(const char* entry_point);
/* Waits until entry_point has been called `count` times in all, at most timeout_ms; 1 when it has. */
typedef int32_t (*SubstituteWaitForCallsProc)(const char* entry_point, int32_t count, int32_t timeout_ms);
/* The calls other than reads, writes and queue checks, one per line ("SI_Open(0)");
 * copies at most size - 1 bytes, always terminated; returns the full length. */
typedef int32_t (*SubstituteCallLogProc)(char* buffer, int32_t size);
/* 2 or 3. */
typedef int32_t (*SubstituteGenerationProc)(void);

#ifdef __cplusplus
}
#endif

#endif
