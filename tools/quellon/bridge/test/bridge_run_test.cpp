// The bridge in this process between the device simulator and a fake golf
// simulator on loopback, for what needs exact control of when shots happen:
// a shot taken while no simulator is connected is never sent later.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge.h"
#include "reply_stream.h"
#include "sim/shot.h"
#include "sim/simulator.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace qb = quellon_tool::bridge;

// Upper bound for the waits in this file. They return as soon as their condition holds, so only a
// failing wait takes the full ten seconds.
constexpr auto kDeadline = 10s;

// A golf simulator's listening side: one connection at a time, each object
// the bridge sends parsed and kept.
class FakeSimulator {
 public:
  // With port 0 the kernel picks a free port, which getsockname reads back into port_, so a later
  // instance can be built on the same number. A failed bind or listen does not throw. It is kept
  // in bound_ for the test to check.
  explicit FakeSimulator(int port = 0) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A second instance binds the port right after the first one closed its connection there.
    // Without this option bind could fail while that old connection lingers in TIME_WAIT.
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bound_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 2) == 0;
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (::pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    // Started last, in the constructor body: by then the members are constructed and listener_ and
    // stop_ are set, and serve() uses them at once.
    thread_ = std::thread([this] { serve(); });
  }
  // The byte in the pipe wakes the poll in serve(), which then closes its connection and returns.
  // The join has to come before the closes, or the thread could poll a descriptor that is already
  // closed.
  ~FakeSimulator() {
    const char x = 1;
    if (::write(stop_[1], &x, 1) < 0) ADD_FAILURE() << "cannot stop the fake simulator";
    thread_.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  bool bound() const { return bound_; }
  int port() const { return port_; }

  // Waits until an object satisfying `want` arrived; false after the deadline.
  template <typename Want>
  bool wait_for(Want want) {
    // The predicate also runs before the first sleep and objects_ is never emptied, so an object
    // that arrived before the call counts too.
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kDeadline, [&] {
      for (const tools::JsonValue& o : objects_)
        if (want(o)) return true;
      return false;
    });
  }
  std::vector<tools::JsonValue> objects() {
    // Returns a copy taken under the lock, so a test can loop over it while the thread goes on
    // appending.
    std::lock_guard<std::mutex> lock(mu_);
    return objects_;
  }

 private:
  // One thread does both accepting and reading. It polls the stop pipe plus either the listener or
  // the open connection, so a second client waits in the backlog until the first has gone.
  void serve() {
    int conn = -1;
    qb::ReplyStream stream;
    for (;;) {
      pollfd p[2] = {{stop_[0], POLLIN, 0}, {conn >= 0 ? conn : listener_, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      if (p[0].revents != 0) break;
      if (conn < 0) {
        conn = ::accept(listener_, nullptr, nullptr);
        // Bytes of an object cut off by the previous connection must not be joined to the first
        // bytes of this one.
        stream.reset();
        continue;
      }
      char buf[4096];
      const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
      // Zero is an orderly close by the bridge and a negative value an error. Both drop the
      // connection and go back to listening.
      if (n <= 0) {
        ::close(conn);
        conn = -1;
        continue;
      }
      // One read may hold several objects or just part of one. The callback runs per completed
      // reply, and the lock is taken inside it, not around the blocking calls.
      stream.feed(std::string_view(buf, static_cast<std::size_t>(n)), [&](const qb::Reply& r) {
        std::lock_guard<std::mutex> lock(mu_);
        if (r.valid) objects_.push_back(r.value);
        cv_.notify_all();
      });
    }
    if (conn >= 0) ::close(conn);
  }

  int listener_ = -1;
  int port_ = 0;
  bool bound_ = false;
  // Read end, polled by serve(), then write end, used by the destructor.
  int stop_[2] = {-1, -1};
  std::thread thread_;
  // Guards objects_, which the serving thread fills and the test thread reads.
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<tools::JsonValue> objects_;
};

// An object without the options or without the flag counts as no heartbeat.
bool is_heartbeat(const tools::JsonValue& o) {
  const tools::JsonValue* options = o.find("ShotDataOptions");
  const tools::JsonValue* beat = options != nullptr ? options->find("IsHeartBeat") : nullptr;
  return beat != nullptr && beat->boolean;
}

// The ball speed of a shot object in m/s (0 for other objects).
double shot_speed(const tools::JsonValue& o) {
  // The bridge sends miles per hour, so a ball of 50 m/s arrives as about 111.85 and is turned
  // back into 50. The tests use a result above 0 to tell shots from heartbeats.
  const tools::JsonValue* ball = o.find("BallData");
  const tools::JsonValue* speed = ball != nullptr ? ball->find("Speed") : nullptr;
  return speed != nullptr ? speed->number * qb::kMetresPerSecondPerMph : 0;
}

// For conditions that have no condition variable to wait on: it asks again and again, yielding in
// between, until the deadline.
template <typename Ready>
bool eventually(Ready ready) {
  const auto deadline = Clock::now() + kDeadline;
  while (!ready()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Builds the whole chain in one process: the simulated radar, the library handle connected to it
// over TCP, and the bridge running on its own thread. Each test adds the fake golf simulator and
// calls start() with its port.
class BridgeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    sd::sim::ShotSettings shots = radar.shot_settings();
    shots.shoot_after_arm = false;  // shots only when the test triggers them
    radar.set_shot_settings(shots);
    radar_port = radar.start_tcp("127.0.0.1", 0);
    ASSERT_GT(radar_port, 0);
    int32_t err = errZero;
    handle = NewInstance(0, &err);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<uint16_t>(radar_port), &err));
    null_out = std::fopen("/dev/null", "w");
  }
  // The order matters: stop() lets run() return so the join can finish, and the bridge goes before
  // the handle and the output file it was given. The bridge is null if a test ended before
  // start().
  void TearDown() override {
    if (bridge) {
      bridge->stop();
      runner.join();
      bridge.reset();
    }
    if (handle != 0) DisposeInstance(handle);
    radar.stop();
    if (null_out != nullptr) std::fclose(null_out);
  }

  void start(int simulator_port) {
    qb::BridgeConfig c;
    c.port = simulator_port;
    c.out = c.err = null_out;
    // Short pauses, so that a reconnect fits well inside kDeadline.
    c.first_reconnect_pause = 20ms;
    c.max_reconnect_pause = 100ms;
    c.reopen_radar = [this](std::string& why) {
      CloseComms(handle);
      int32_t e = errZero;
      if (OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<uint16_t>(radar_port), &e)) return true;
      why = ErrorText(e);
      return false;
    };
    c.on_callback = [this] {
      std::lock_guard<std::mutex> lock(mu);
      ++callbacks;
      cv.notify_all();
    };
    bridge = std::make_unique<qb::Bridge>(handle, c);
    // Started after bridge is assigned, since the thread reads that pointer.
    runner = std::thread([this] { bridge->run(); });
  }

  // Shoots a ball of this speed and waits until the library's callback had it.
  void shoot(double speed) {
    sd::sim::Shot s;
    s.ball_speed = speed;
    s.launch_elev = 12;
    s.backspin = 3000;
    sd::sim::complete_shot(s);
    std::unique_lock<std::mutex> lock(mu);
    // The count is taken before the trigger, so a callback that comes before the wait begins is
    // still noticed. The mutex is released around the trigger because on_callback needs it.
    const int before = callbacks;
    lock.unlock();
    radar.trigger_shot(s);
    lock.lock();
    ASSERT_TRUE(cv.wait_for(lock, kDeadline, [&] { return callbacks > before; })) << "no callback";
  }

  sd::sim::Simulator radar;
  int radar_port = 0;
  TQuellonHandle handle = 0;
  std::FILE* null_out = nullptr;
  std::unique_ptr<qb::Bridge> bridge;
  std::thread runner;
  std::mutex mu;
  std::condition_variable cv;
  int callbacks = 0;
};

// The speeds 50, 51 and 52 tell the shots apart: one sent before the break, one taken during it
// and one after the reconnect.
TEST_F(BridgeRun, AShotWithoutASimulatorIsNeverSentLater) {
  auto a = std::make_unique<FakeSimulator>();
  ASSERT_TRUE(a->bound());
  const int port = a->port();
  start(port);
  ASSERT_TRUE(a->wait_for(is_heartbeat)) << "no heartbeat on connecting";
  shoot(50);
  ASSERT_TRUE(a->wait_for([](const tools::JsonValue& o) { return std::abs(shot_speed(o) - 50) < 0.01; }));

  a.reset();  // the simulator goes away
  // The next shot must wait until the bridge has noticed the loss. Otherwise it could be taken
  // while the bridge still counts as connected, which is another case.
  ASSERT_TRUE(eventually([&] { return !bridge->simulator_connected(); }));
  shoot(51);  // taken while no simulator is connected

  FakeSimulator b(port);  // it comes back on its port
  ASSERT_TRUE(b.bound());
  ASSERT_TRUE(b.wait_for(is_heartbeat)) << "no reconnect";
  shoot(52);
  ASSERT_TRUE(b.wait_for([](const tools::JsonValue& o) { return shot_speed(o) > 0; }));
  // Rounding removes the error of the conversion to mph and back, so the list can be compared
  // exactly. A late 51 would show up as an extra or a wrong entry.
  std::vector<double> speeds;
  for (const tools::JsonValue& o : b.objects())
    if (shot_speed(o) > 0) speeds.push_back(std::round(shot_speed(o)));
  EXPECT_EQ(speeds, std::vector<double>{52});
}

TEST_F(BridgeRun, ShotNumbersRunOnAcrossReconnects) {
  auto a = std::make_unique<FakeSimulator>();
  const int port = a->port();
  start(port);
  ASSERT_TRUE(a->wait_for(is_heartbeat));
  shoot(40);
  ASSERT_TRUE(a->wait_for([](const tools::JsonValue& o) { return shot_speed(o) > 0; }));
  a.reset();
  FakeSimulator b(port);
  ASSERT_TRUE(b.wait_for(is_heartbeat));
  shoot(41);
  ASSERT_TRUE(b.wait_for([](const tools::JsonValue& o) { return shot_speed(o) > 0; }));
  // Heartbeats carry the number of the last shot sent: 1 before the shot, 2 after it.
  int last = 1;
  // Objects are kept in order of arrival, so last follows the numbering: heartbeats before the
  // shot must say 1 and those after it 2.
  for (const tools::JsonValue& o : b.objects()) {
    const double number = o.find("ShotNumber")->number;
    if (shot_speed(o) > 0) {
      EXPECT_EQ(number, 2);
      last = 2;
    } else {
      EXPECT_EQ(number, last);
    }
  }
}

}  // namespace
