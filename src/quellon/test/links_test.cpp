// The COM-port path over a pseudo-terminal, and several instances used from
// parallel threads, each with its own simulated radar.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim_fixture.h"

namespace sd::test {
namespace {

using std::chrono::milliseconds;

// Gives each test a simulated radar on a pseudo-terminal that the library can open as COM port 7.
// The link com7 in a private directory points to the terminal, and an environment variable names
// that directory to the library.
class ComPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's
    // directories.
    dir = std::filesystem::temp_directory_path() / ("quellon-com-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("SPORTDEVICE_COMPORT_DIR", dir.c_str(), 1);
    slave = sim.start_pty();
    ASSERT_FALSE(slave.empty()) << sim.last_error();
    // create_symlink throws if the name already exists, so a link left over from an earlier run
    // goes first.
    std::filesystem::remove(dir / "com7");
    std::filesystem::create_symlink(slave, dir / "com7");
  }
  void TearDown() override {
    sim.stop();
    // Removes the link itself, not the terminal it points to.
    std::filesystem::remove_all(dir);
  }

  sim::Simulator sim;
  std::filesystem::path dir;
  std::string slave;
};

TEST_F(ComPort, ConnectIdentifyArmAndReceiveAShot) {
  HostRecorder recorder(3);
  const TQuellonHandle h = NewInstance(recorder.tag(), nullptr);
  SetTrigger2Callback(h, &HostRecorder::OnTrigger2);
  TCommInfo comm{7, 115200, ID_DSP};
  std::int32_t err = 0;
  ASSERT_TRUE(OpenComms(h, &comm, &err)) << err;
  TKelbryInfo info{};
  ASSERT_TRUE(GetKelbryInfo(h, &info, &err)) << err;
  EXPECT_FLOAT_EQ(info.KbryCodeVersion, 2.17f);
  ASSERT_TRUE(Arm(h, 0, &err)) << err;
  // The shot comes through the callback some time after Arm has returned, hence the wait.
  EXPECT_TRUE(recorder.wait_for([](const HostRecorder& r) { return !r.shots2.empty(); }));
  TCommInfo missing{8, 115200, ID_DSP};  // no com8 link: fails, and closed COM7 first
  EXPECT_FALSE(OpenComms(h, &missing, &err));
  EXPECT_EQ(err, errPortNotOpened);
  // Disarm confirms that the failed open left no link behind: with COM7 still open it would have
  // reached the simulator.
  EXPECT_FALSE(Disarm(h, &err));
  EXPECT_EQ(err, errPortNotOpened);
  DisposeInstance(h);
}

TEST_F(ComPort, LinkGoneUnderARequestIsTransmitFailure) {
  const TQuellonHandle h = NewInstance(1, nullptr);
  TCommInfo comm{7, 115200, ID_DSP};
  std::int32_t err = 0;
  ASSERT_TRUE(OpenComms(h, &comm, &err)) << err;
  sim.stop();  // the pty's other side goes away
  // Cleared so that errTxFail must come from Arm.
  err = 0;
  EXPECT_FALSE(Arm(h, 0, &err));
  EXPECT_EQ(err, errTxFail);
  DisposeInstance(h);
}

TEST(ParallelInstances, EachThreadDrivesItsOwnInstance) {
  constexpr int kInstances = 4;
  std::vector<std::unique_ptr<HostRecorder>> recorders;
  std::vector<std::unique_ptr<sim::Simulator>> sims;
  std::vector<TQuellonHandle> handles;
  for (int i = 0; i < kInstances; ++i) {
    // Tags 8 to 11 fit the recorder's range of 0 to 15 and differ per instance, so a shot
    // delivered to the wrong instance leaves another recorder empty and its wait fails.
    recorders.push_back(std::make_unique<HostRecorder>(8 + i));
    sims.push_back(std::make_unique<sim::Simulator>());
    // Reads the current settings and changes the delay alone, so the other values stay as they
    // were.
    sim::ShotSettings s = sims.back()->shot_settings();
    s.delay = milliseconds(5);
    sims.back()->set_shot_settings(s);
    const int port = sims.back()->start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    handles.push_back(NewInstance(8 + i, nullptr));
    std::int32_t err = 0;
    ASSERT_TRUE(OpenTCPComms(handles.back(), ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err));
    SetTrigger2Callback(handles.back(), &HostRecorder::OnTrigger2);
  }
  // Sized before the threads start and never resized; each thread writes its own element, so no
  // lock is needed.
  std::vector<int> failures(kInstances, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kInstances; ++i) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    // Everything else is shared by reference and outlives them thanks to the joins below.
    threads.emplace_back([&, i] {
      std::int32_t err = 0;
      for (int k = 0; k < 20; ++k) {
        TRadarState state{};
        TKelbryInfo info{};
        if (!GetRadarState(handles[i], &state, &err)) ++failures[i];
        if (!GetKelbryInfo(handles[i], &info, &err)) ++failures[i];
      }
      if (!Arm(handles[i], 0, &err)) ++failures[i];
      if (!recorders[i]->wait_for([](const HostRecorder& r) { return !r.shots2.empty(); })) ++failures[i];
    });
  }
  // All threads must have ended before the failure counts are read and the handles disposed.
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kInstances; ++i) {
    EXPECT_EQ(failures[i], 0) << i;
    DisposeInstance(handles[i]);
  }
}

// Concurrent requests on one instance: each gets its own answer or busy.
TEST(ParallelInstances, ManyThreadsShareOneInstance) {
  HostRecorder recorder(14);
  sim::Simulator sim;
  const int port = sim.start_tcp("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  const TQuellonHandle h = NewInstance(14, nullptr);
  std::int32_t err = 0;
  ASSERT_TRUE(OpenTCPComms(h, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err));
  // One slot per thread, as above. EXPECT checks wait until after the joins.
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 50; ++k) {
        std::int32_t e = 0;
        // Threads 0 and 2 ask for the radar state, 1 and 3 for the device information, so two
        // kinds of answers are under way on one link.
        if (t % 2 == 0) {
          TRadarState state{};
          if (!GetRadarState(h, &state, &e) && e != errCommsBusy) ++wrong[t];
        } else {
          TKelbryInfo info{};
          // A success must carry the simulator's version 2.17, which would expose an answer handed
          // to the wrong request. A failure is accepted with errCommsBusy and counted as wrong
          // with any other code.
          if (GetKelbryInfo(h, &info, &e) ? info.KbryCodeVersion != 2.17f : e != errCommsBusy) ++wrong[t];
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << t;
  DisposeInstance(h);
  sim.stop();
}

}  // namespace
}  // namespace sd::test
