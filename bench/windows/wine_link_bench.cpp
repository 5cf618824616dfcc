// Under Wine: the request round trip of Quellon.dll over loopback TCP to the
// native radarsim, next to a raw Winsock ping-pong of frames of the same
// sizes on loopback measured in the same run (the limit), and the wake-ups of
// the link's own threads while it is open and idle. Not a test: numbers go to
// stdout.
//
//   with-radarsim RADARSIM --tcp -- run-under-wine wine_link_bench.exe [round-trips]
//
// The idle cost of an open link is the process's processor time per second
// while nothing arrives, next to the same before the link was opened (a reader
// that woke every millisecond would show there). Under Wine a program cannot
// count its threads' context switches as the Linux benchmark does.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/frame_encoder.h"
#include "quellon.h"
#include "quellon/test/windows/sim_link.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Percentiles {
  double p50_us = 0;
  double p99_us = 0;
};

template <class Once>
Percentiles measure(int count, Once once) {
  std::vector<double> us;
  us.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto t0 = Clock::now();
    if (!once()) {
      std::fprintf(stderr, "round trip %d failed\n", i);
      std::exit(1);
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 99 / 100]};
}

// The same request, encoded as the library sends it, over a blocking Winsock
// socket of our own to the same simulator; the answer ends with the frame's end byte.
Percentiles raw_ping_pong(int count, const sd::wine_test::TcpSim& sim) {
  TRadarMessage request{};
  request.Destination = ID_DSP;
  request.From = MY_ID;
  request.MsgType = MSG_DETECTION_MODE;
  sd::FrameEncoder encoder;
  if (!encoder.TxMessage(request)) std::exit(1);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(sim.port);
  address.sin_addr.s_addr = inet_addr(sim.address.c_str());
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::exit(1);
  const BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  const DWORD limit_ms = 5000;  // a lost answer ends the run instead of hanging it
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit_ms), sizeof limit_ms);
  char answer[1024];
  const Percentiles p = measure(count, [&] {
    if (send(s, reinterpret_cast<const char*>(encoder.data()), encoder.size(), 0) != encoder.size()) return false;
    for (;;) {
      const int n = recv(s, answer, sizeof answer, 0);
      if (n <= 0) return false;
      if (static_cast<unsigned char>(answer[n - 1]) == MSG_TAIL) return true;
    }
  });
  closesocket(s);
  return p;
}

// Processor time (user + kernel) of the whole process per second of wall time, over `ms`.
double cpu_ms_per_s(DWORD ms) {
  auto cpu_ms = [] {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms100ns = [](const FILETIME& f) { return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e4; };
    return ms100ns(kernel) + ms100ns(user);
  };
  const double c0 = cpu_ms();
  const auto t0 = Clock::now();
  Sleep(ms);
  const double c1 = cpu_ms();
  return (c1 - c0) / std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
  const auto sim = sd::wine_test::tcp_sim();
  if (sim.port == 0) {
    std::fprintf(stderr, "no simulator: run through with-radarsim --tcp\n");
    return 2;
  }
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);

  std::int32_t err = errZero;
  const TQuellonHandle radar = NewInstance(1, &err);
  const double idle_closed = cpu_ms_per_s(3000);
  if (!OpenTCPComms(radar, ID_DSP, sim.address.c_str(), sim.port, &err)) {
    std::fprintf(stderr, "OpenTCPComms: %s\n", ErrorText(err));
    return 1;
  }

  // GetDetectionMode: a 5-byte request frame, an answer of about 10 bytes.
  std::int32_t mode = 0;
  const Percentiles request = measure(count, [&] { return GetDetectionMode(radar, &mode, &err) != 0; });
  const double idle_open = cpu_ms_per_s(3000);
  CloseComms(radar);  // the simulator serves one connection at a time
  const Percentiles raw = raw_ping_pong(count, sim);
  std::printf("request round trip (GetDetectionMode, TCP): p50 %.1f us, p99 %.1f us\n", request.p50_us,
              request.p99_us);
  std::printf("raw Winsock ping-pong, same frames and peer: p50 %.1f us, p99 %.1f us\n", raw.p50_us, raw.p99_us);
  std::printf("ratio (p50): %.2f\n", request.p50_us / raw.p50_us);

  std::printf("idle processor time: %.2f ms/s with the link open, %.2f ms/s before opening it\n", idle_open,
              idle_closed);
  DisposeInstance(radar);
  WSACleanup();
  return 0;
}
