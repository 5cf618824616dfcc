/* A host program in C that uses only quellon.h: connects to a radar over TCP,
 * identifies it, arms it and prints each shot as it arrives.
 *
 *   radarsim --tcp 127.0.0.1:0            (prints "listening on 127.0.0.1:PORT")
 *   quellon_c_host 127.0.0.1 PORT 3       (three shots, or 30 s)
 */
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "quellon.h"

/* Written on the library's reader thread, read by main: atomic. */
static atomic_int shots_seen = 0;

static void SPORTDEVICE_CALL on_shot(const TFlightResults2 *r, int32_t tag) {
  const int number = atomic_load(&shots_seen) + 1;
  (void)tag;
  printf("shot %d: ball %.2f m/s, launch %.1f deg up, %.1f deg right, backspin %.0f rpm, sidespin %.0f rpm,"
         " carry %.1f m, height %.1f m, flight %.2f s\n",
         number, r->LaunchSpeed, r->LaunchElevDeg, r->LaunchAzimDeg, r->BackspinRPM, r->SidespinRPM,
         r->CarryDistance, r->MaxHeight, r->FlightTime);
  fflush(stdout);
  atomic_fetch_add(&shots_seen, 1);
}

static int fail(const char *what, int32_t err) {
  fprintf(stderr, "%s: %s\n", what, ErrorText(err));
  return 1;
}

int main(int argc, char **argv) {
  const char *address = argc > 1 ? argv[1] : "127.0.0.1";
  const int port = argc > 2 ? atoi(argv[2]) : 5000;
  const int wanted = argc > 3 ? atoi(argv[3]) : 3;
  int32_t err = errZero;
  TQuellonHandle radar = NewInstance(1, &err);
  if (radar == 0) return fail("NewInstance", err);
  if (!OpenTCPComms(radar, ID_DSP, address, (uint16_t)port, &err)) return fail("OpenTCPComms", err);

  TKelbryInfo info;
  char *version = NULL;
  if (!GetKelbryInfo(radar, &info, &err)) return fail("GetKelbryInfo", err);
  GetRadarVersion(radar, &version);
  printf("radar: firmware %s (%.2f), built %.16s %.16s, temperature %.0f C\n", version, info.KbryCodeVersion,
         info.KbryCodeDate, info.KbryCodeTime, info.KbryTemperature);

  SetTrigger2Callback(radar, on_shot);
  if (!Arm(radar, 0, &err)) return fail("Arm", err);
  printf("armed; waiting for %d shot(s)\n", wanted);
  fflush(stdout);

  {
    const time_t give_up = time(NULL) + 30;
    while (atomic_load(&shots_seen) < wanted && time(NULL) < give_up) {
      struct timespec pause = {0, 20 * 1000 * 1000};
      nanosleep(&pause, NULL);
    }
  }
  SetTrigger2Callback(radar, NULL);
  Disarm(radar, &err);
  DisposeInstance(radar);
  return atomic_load(&shots_seen) >= wanted ? 0 : 2;
}
