/* A small host of libkelbry: opens a COM port, arms the radar, waits for
 * shots in its own poll loop and prints each one, arming again after it.
 *
 *   kelbry_host COM_NUMBER [SHOTS [SECONDS]]
 *
 * With the simulator:  radarsim --pty --results 1   (prints "pty /dev/pts/N")
 *   mkdir -p /tmp/com && ln -sf /dev/pts/N /tmp/com/com5
 *   SPORTDEVICE_COMPORT_DIR=/tmp/com kelbry_host 5 3
 */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "kelbry.h"

static int shots_seen;

static void SPORTDEVICE_CALL on_shot(PFlightResults shot) {
  ++shots_seen;
  printf("shot %d: ball %.2f m/s, launch %.2f deg, azimuth %.2f deg, carry %.1f m, backspin %.0f rpm\n",
         shots_seen, shot->LaunchSpeed, shot->VertAngle, shot->HorzAngle, shot->CarryDistance, shot->BackSpin);
  fflush(stdout);
}

static void SPORTDEVICE_CALL on_text(char *text) { printf("device: %s\n", text); }

static double now_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s COM_NUMBER [SHOTS [SECONDS]]\n", argv[0]);
    return 2;
  }
  TCommInfo comms = {atoi(argv[1]), 115200, ID_DSP};
  const int wanted = argc > 2 ? atoi(argv[2]) : 1;
  const double seconds = argc > 3 ? atof(argv[3]) : 30.0;
  int32_t err = 0;
  if (!SetComms(comms, &err)) {
    fprintf(stderr, "SetComms: %s\n", ErrorText(err));
    return 1;
  }
  SetTriggerCallback(on_shot, 0);
  SetTextCallback(on_text, 0);

  TKelbryInfo info;
  if (GetKelbryInfo(&info, &err)) printf("radar firmware %.2f, library %.2f\n", info.KbryCodeVersion, info.DllVersion);

  const double deadline = now_seconds() + seconds;
  int armed_for = -1;
  while (shots_seen < wanted && now_seconds() < deadline) {
    if (armed_for != shots_seen) {
      if (!Arm(0, &err)) {
        fprintf(stderr, "Arm: %s\n", ErrorText(err));
        break;
      }
      armed_for = shots_seen;
    }
    struct pollfd p = {KelbryGetPollFd(), POLLIN, 0};
    if (poll(&p, 1, 100) > 0) KelbryProcessMessages(0);
  }
  Disarm(&err);
  comms.DeviceNo = 0;
  SetComms(comms, &err);
  return shots_seen >= wanted ? 0 : 1;
}
