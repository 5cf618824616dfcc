// What an open link costs and how fast it answers, above all the USB link,
// whose vendor library gives the reader nothing to wait on.
//
//   BM_SubstituteRawRoundTrip   a request written with SI_Write and its answer
//                               read back by spinning on SI_Read: the
//                               substitute library's own round trip, the floor
//   BM_UsbTransportRoundTrip    the same through TUSBXp3SportDevice (blocking
//                               send, answer through the received callback)
//   BM_IdleWakeups/<link>       wake-ups per second of an open, idle
//                               transport's threads (goal for USB: <= 60)
//   BM_LostWakeups/<link>       the same after its peer went away (goal: 0)
//
// The device side answers every request frame with one answer frame. Run from
// build/release/bench/transport/ (the substitute library is found through the
// program's run path).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/test/loopback_listener.h"
#include "platform/test/pty_pair.h"
#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"
#include "transport/tcp_sport_device.h"
#include "transport/usb/test/substitute.h"
#include "transport/usb/usbxp_api.h"
#include "transport/usb/usbxp_sport_device.h"
#include "transport/vcp_sport_device.h"
#include "thread_switches.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCom = 13;

TRadarMessage message(std::uint8_t type, std::size_t payload) {
  TRadarMessage m{};
  m.Destination = ID_DSP;
  m.MsgType = type;
  m.Size = static_cast<std::uint16_t>(payload);
  for (std::size_t i = 0; i < payload; ++i) m.Data[i] = static_cast<std::uint8_t>(i * 7);
  return m;
}
std::vector<std::uint8_t> frame(const TRadarMessage& m) {
  sd::FrameEncoder e;
  (void)e.TxMessage(m);
  return {e.data(), e.data() + e.size()};
}
const TRadarMessage kRequestMessage = message(0x22, 8);
const std::vector<std::uint8_t> kRequest = frame(kRequestMessage);
const std::vector<std::uint8_t> kAnswer = frame(message(0x23, 32));

struct FrameCounter final : sd::FrameSink {
  int frames = 0;
  void frame_received(const TRadarMessage&) override { ++frames; }
  void framing_error(int) override {}
};

// The device: answers each request frame on `fd` with one answer frame. It
// sleeps until something arrives, so it adds no wake-ups of its own.
class Answerer {
 public:
  explicit Answerer(int fd) : fd_(fd) {
    if (::pipe(stop_pipe_) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
    thread_ = std::thread([this] { run(); });
  }
  ~Answerer() {
    const char byte = 1;
    if (::write(stop_pipe_[1], &byte, 1) != 1) ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(stop_pipe_[0]);
    ::close(stop_pipe_[1]);
  }

 private:
  void run() {
    FrameCounter counter;
    sd::FrameParser parser(counter, sd::FrameParser::kMaxRxSize);
    std::uint8_t buf[4096];
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (::poll(p, 2, -1) <= 0) continue;
      if (p[1].revents != 0) return;
      const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0) return;
      if (n < 0) continue;
      parser.feed(buf, static_cast<std::size_t>(n));
      for (; counter.frames > 0; --counter.frames)
        if (::send(fd_, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL) < 0) return;
    }
  }
  int fd_;
  int stop_pipe_[2];
  std::thread thread_;
};

struct Waiter {
  std::mutex m;
  std::condition_variable cv;
  int received = 0;
  static void OnReceived(const TRadarMessage*, sd::TransportTag tag) {
    auto* w = reinterpret_cast<Waiter*>(tag);
    {
      std::lock_guard<std::mutex> l(w->m);
      ++w->received;
    }
    w->cv.notify_one();
  }
  bool wait_one() {
    std::unique_lock<std::mutex> l(m);
    if (!cv.wait_for(l, std::chrono::seconds(2), [this] { return received > 0; })) return false;
    --received;
    return true;
  }
};

template <class RoundTrip>
void measure(benchmark::State& state, RoundTrip&& round_trip) {
  std::vector<double> us;
  for (int i = 0; i < 200; ++i) round_trip();  // warm up
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!round_trip()) {
      state.SkipWithError("round trip failed");
      break;
    }
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    us.push_back(s * 1e6);
    state.SetIterationTime(s);
  }
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// The substitute vendor library with one device, backed by an Answerer.
struct UsbDevice {
  sd::testing::Substitute lib{sd::testing::kGeneration3File};
  sd::testing::LoopbackListener listener;
  std::unique_ptr<sd::testing::PeerConnection> peer;
  std::unique_ptr<Answerer> answerer;

  bool ok() const { return lib.ok() && listener.ok(); }
  // After SI_Open has connected: accept the device side and start answering.
  bool attach() {
    peer = listener.accept(5000);
    if (!peer) return false;
    answerer = std::make_unique<Answerer>(peer->native_handle());
    return true;
  }
};

void BM_SubstituteRawRoundTrip(benchmark::State& state) {
  UsbDevice usb;
  if (!usb.ok()) return state.SkipWithError("no substitute library");
  usb.lib.AddDevice("Radar", usb.listener.port());
  sd::platform::DynamicLibrary lib;
  if (!lib.open(sd::testing::kGeneration3File)) return state.SkipWithError("no substitute library");
  auto open = reinterpret_cast<sd::usbxp::SI_OpenProc>(lib.symbol("SI_Open"));
  auto close = reinterpret_cast<sd::usbxp::SI_Close3Proc>(lib.symbol("SI_Close"));
  auto read = reinterpret_cast<sd::usbxp::SI_Read3Proc>(lib.symbol("SI_Read"));
  auto write = reinterpret_cast<sd::usbxp::SI_Write3Proc>(lib.symbol("SI_Write"));
  sd::usbxp::SI_HANDLE h = nullptr;
  if (open(0, &h) != sd::usbxp::SI_SUCCESS || !usb.attach()) return state.SkipWithError("open failed");
  FrameCounter counter;
  sd::FrameParser parser(counter, sd::FrameParser::kMaxRxSize);
  measure(state, [&] {
    std::uint32_t n = 0;
    if (write(h, kRequest.data(), static_cast<std::uint32_t>(kRequest.size()), &n, nullptr) != 0) return false;
    std::uint8_t buf[512];
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (counter.frames == 0 && Clock::now() < deadline) {
      std::uint32_t got = 0;
      read(h, buf, sizeof buf, &got, nullptr);
      if (got > 0) parser.feed(buf, got);
    }
    if (counter.frames == 0) return false;
    --counter.frames;
    return true;
  });
  close(h);
}

void BM_UsbTransportRoundTrip(benchmark::State& state) {
  UsbDevice usb;
  if (!usb.ok()) return state.SkipWithError("no substitute library");
  usb.lib.AddDevice("Radar", usb.listener.port());
  Waiter waiter;
  sd::TUSBXp3SportDevice dev(reinterpret_cast<sd::TransportTag>(&waiter));
  dev.SetOnMessageReceived(&Waiter::OnReceived);
  if (!dev.Open(0, 115200, 0) || !usb.attach()) return state.SkipWithError("open failed");
  measure(state, [&] { return dev.SendMessageBlocking(&kRequestMessage) && waiter.wait_one(); });
  dev.Close();
}

using sd::bench::context_switches;
using sd::bench::task_ids;

// One open transport of a link kind, and a way to make its peer go away.
struct OpenedLink {
  std::unique_ptr<sd::TSportDevice> dev;
  std::function<void()> lose;
  std::function<void()> cleanup;
};

enum Kind { kUsb, kTcp, kComPort };
const char* const kKindNames[] = {"Usb", "Tcp", "ComPort"};

// Opens a transport of `kind`; the peer objects live in `hold`.
struct Peers {
  std::unique_ptr<UsbDevice> usb;
  std::unique_ptr<sd::testing::LoopbackListener> listener;
  std::unique_ptr<sd::testing::PeerConnection> peer;
  std::unique_ptr<sd::testing::PtyPair> pty;
};

bool open_link(Kind kind, Peers& peers, OpenedLink& out) {
  switch (kind) {
    case kUsb: {
      peers.usb = std::make_unique<UsbDevice>();
      if (!peers.usb->ok()) return false;
      peers.usb->lib.AddDevice("Radar", peers.usb->listener.port());
      out.dev = std::make_unique<sd::TUSBXp3SportDevice>(0);
      if (!out.dev->Open(0, 115200, 0) || !peers.usb->attach()) return false;
      Peers* p = &peers;
      out.lose = [p] { p->usb->lib.ScriptStatus("SI_Read", sd::usbxp::SI_DEVICE_NOT_FOUND, 1 << 30); };
      return true;
    }
    case kTcp: {
      peers.listener = std::make_unique<sd::testing::LoopbackListener>();
      out.dev = std::make_unique<sd::TTCPSportDevice>(0);
      if (!out.dev->Open(peers.listener->port_network_order(), 0,
                         sd::testing::LoopbackListener::address_network_order()))
        return false;
      peers.peer = peers.listener->accept(5000);
      Peers* p = &peers;
      out.lose = [p] { p->peer->close(); };
      return peers.peer != nullptr;
    }
    case kComPort: {
      peers.pty = std::make_unique<sd::testing::PtyPair>(kCom);
      out.dev = std::make_unique<sd::TVCPSportDevice>(0);
      Peers* p = &peers;
      out.lose = [p] { p->pty->close_master(); };
      return out.dev->Open(kCom, 115200, 0);
    }
  }
  return false;
}

// Wake-ups per second of the transport's own threads over 10 s, idle or after the loss.
void wakeups(benchmark::State& state, bool lost) {
  const Kind kind = static_cast<Kind>(state.range(0));
  state.SetLabel(kKindNames[kind]);
  const auto before_open = task_ids();
  Peers peers;
  OpenedLink link;
  if (!open_link(kind, peers, link)) return state.SkipWithError("open failed");
  std::set<std::string> own;
  for (const auto& id : task_ids())
    if (before_open.count(id) == 0) own.insert(id);
  if (lost) {
    link.lose();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let the loss be found
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past the fast polls after opening
  }
  double per_second = 0;
  for (auto _ : state) {
    const long long c0 = context_switches(own);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long long c1 = context_switches(own);
    per_second = static_cast<double>(c1 - c0) / std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["threads"] = static_cast<double>(own.size());
  state.counters["wakeups_per_s"] = per_second;
  link.dev->Close();
}

void BM_IdleWakeups(benchmark::State& state) { wakeups(state, false); }
void BM_LostWakeups(benchmark::State& state) { wakeups(state, true); }

}  // namespace

BENCHMARK(BM_SubstituteRawRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_UsbTransportRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_IdleWakeups)->DenseRange(kUsb, kComPort)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LostWakeups)->DenseRange(kUsb, kComPort)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
