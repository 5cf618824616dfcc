/* A Windows host program in C, built against Quellon.lib: connects to a radar
 * over TCP or a COM port, identifies it, arms it and waits for shots, which
 * arrive on the library's reader thread and are handed over with an event.
 *
 *   windows_host 192.168.1.10 5000 [shots]     TCP
 *   windows_host COM3 [shots]                  COM port (115200 baud)
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quellon.h"

static HANDLE shot_event;
static volatile LONG shots_seen;

/* On the library's reader thread: keep it short, hand over, return. */
static void SPORTDEVICE_CALL on_shot(const TFlightResults2 *r, int32_t tag) {
  (void)tag;
  printf("shot %ld: ball %.2f m/s, launch %.1f deg up, %.1f deg right, backspin %.0f rpm, carry %.1f m\n",
         InterlockedIncrement(&shots_seen), r->LaunchSpeed, r->LaunchElevDeg, r->LaunchAzimDeg, r->BackspinRPM,
         r->CarryDistance);
  fflush(stdout);
  SetEvent(shot_event);
}

static int fail(const char *what, int32_t err) {
  fprintf(stderr, "%s: %s\n", what, ErrorText(err));
  return 1;
}

int main(int argc, char **argv) {
  const char *where = argc > 1 ? argv[1] : "127.0.0.1";
  const int com_port = _strnicmp(where, "COM", 3) == 0 ? atoi(where + 3) : 0;
  const int wanted = atoi(argc > (com_port ? 2 : 3) ? argv[com_port ? 2 : 3] : "1");
  int32_t err = errZero;
  TKelbryInfo info;
  char *version = NULL;
  TQuellonHandle radar = NewInstance(1, &err);
  if (radar == 0) return fail("NewInstance", err);

  if (com_port > 0) {
    TCommInfo link = {0};
    link.DeviceNo = com_port;
    link.BaudRate = 115200;
    link.TargetID = ID_DSP;
    if (!OpenComms(radar, &link, &err)) return fail("OpenComms", err);
  } else {
    const int port = argc > 2 ? atoi(argv[2]) : 5000;
    if (!OpenTCPComms(radar, ID_DSP, where, (uint16_t)port, &err)) return fail("OpenTCPComms", err);
  }
  if (!GetKelbryInfo(radar, &info, &err)) return fail("GetKelbryInfo", err);
  GetRadarVersion(radar, &version);
  printf("radar: firmware %s (%.2f), temperature %.0f C\n", version, info.KbryCodeVersion, info.KbryTemperature);

  shot_event = CreateEventA(NULL, FALSE, FALSE, NULL); /* auto-reset: one wake-up per shot */
  SetTrigger2Callback(radar, on_shot);
  if (!Arm(radar, 0, &err)) return fail("Arm", err);
  printf("armed; waiting for %d shot(s)\n", wanted);
  fflush(stdout);
  while (shots_seen < wanted && WaitForSingleObject(shot_event, 30000) == WAIT_OBJECT_0) {
  }
  SetTrigger2Callback(radar, NULL);
  Disarm(radar, &err);
  DisposeInstance(radar);
  CloseHandle(shot_event);
  return shots_seen >= wanted ? 0 : 2;
}
