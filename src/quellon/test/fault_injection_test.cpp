// Platform failures injected under the exports (the platform layer's test
// hook, reachable here because this program links the libraries statically):
// a thread that cannot start, a link that cannot be allocated, a socket or
// port that cannot open, a read or a write that fails, at each stage of an
// instance's life. Each export returns its documented error, nothing is left
// behind (descriptors, threads; memory under the leak checker) and the
// instance works again once the fault is gone.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/test/loopback_listener.h"
#include "platform/test/pty_pair.h"
#include "quellon.h"
#include "sim/boot_manager.h"
#include "sim/sample_memory.h"
#include "sim_fixture.h"

namespace sd::test {
namespace {

using platform::Fault;
namespace faults = platform::fault_testing;
using namespace std::chrono_literals;

std::size_t entries_in(const char* dir) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++n;
  return n;
}

// Descriptors and threads of this process.
struct Resources {
  std::size_t fds = entries_in("/proc/self/fd");
  std::size_t threads = entries_in("/proc/self/task");
  // Nothing more than `before` (a thread that was just ending then may be gone now).
  bool within(const Resources& before) const { return fds <= before.fds && threads <= before.threads; }
};

// The kernel drops a joined thread's entry and a peer's closed descriptor a
// moment after the call that ends them returns: wait for that, with a deadline.
::testing::AssertionResult ReturnsTo(const Resources& before) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  Resources now;
  while (!now.within(before) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    now = Resources{};
  }
  if (now.within(before)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "descriptors " << before.fds << " -> " << now.fds << ", threads "
                                       << before.threads << " -> " << now.threads;
}

std::vector<std::uint8_t> image_of(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 5 + 1);
  return image;
}

class Faults : public ::testing::Test {
 protected:
  Faults() : recorder(9) {}

  void SetUp() override {
    faults::Clear();
    port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0) << sim.last_error();
    sim.with_state([](sim::DeviceState& s) { s.sample_memory->synthesize(1, 240); });
    sim::install_boot_manager(sim, std::make_shared<sim::BootManager>(sim::BootManagerConfig{}));
    handle = NewInstance(recorder.tag(), nullptr);
    ASSERT_NE(handle, 0u);
    SetCommsReadErrorCallback(handle, &HostRecorder::OnReadError);
    idle = Resources{};
  }

  void TearDown() override {
    faults::Clear();
    DisposeInstance(handle);
    sim.stop();
  }

  bool Open(std::int32_t& err) { return OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err); }

  // Closes, checks that nothing of the link is left, then that a fresh link works.
  void CloseThenExpectUsable() {
    CloseComms(handle);
    EXPECT_TRUE(sim.wait_for([&] { return !sim.connected(); }, 5000ms));
    EXPECT_TRUE(ReturnsTo(idle));
    faults::Clear();
    std::int32_t err = 0;
    ASSERT_TRUE(Open(err)) << err;
    TKelbryInfo info{};
    EXPECT_TRUE(GetKelbryInfo(handle, &info, &err)) << err;
    CloseComms(handle);
  }

  std::size_t ReadErrors() {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    return recorder.read_errors.size();
  }

  HostRecorder recorder;
  sim::Simulator sim;
  int port = 0;
  TQuellonHandle handle = 0;
  Resources idle;
};

struct OpenFault {
  const char* name;
  Fault point;
  int after;  // uses that succeed first
};

// The second thread start of an open is its writer.
const OpenFault kOpenFaults[] = {{"SocketOrPortOpen", Fault::kOpen, 0},
                                 {"LinkAllocation", Fault::kLinkAllocation, 0},
                                 {"ReaderThreadStart", Fault::kThreadStart, 0},
                                 {"WriterThreadStart", Fault::kThreadStart, 1}};

TEST_F(Faults, OpenThatCannotCompleteLeavesNothingAndReportsPortNotOpened) {
  for (const OpenFault& f : kOpenFaults) {
    SCOPED_TRACE(f.name);
    faults::FailNext(f.point, 1, f.after);
    std::int32_t err = 0;
    EXPECT_FALSE(Open(err));
    EXPECT_EQ(err, errPortNotOpened);
    EXPECT_EQ(faults::Remaining(f.point), 0);
    err = 0;
    EXPECT_FALSE(Disarm(handle, &err));  // no link: nothing is sent
    EXPECT_EQ(err, errPortNotOpened);
    CloseThenExpectUsable();
  }
}

// A peer that never answers the connect (its accept queue is full): the open
// is abandoned at its deadline (shortened here from 21 s) and leaves nothing.
TEST_F(Faults, ConnectThatIsNeverAnsweredIsAbandonedAtItsDeadline) {
  {
    testing::FullListener full;
    if (!full.ok()) GTEST_SKIP() << "this system answers connects to a full accept queue";
    const Resources before;
    faults::SetConnectDeadlineMs(300);
    std::int32_t err = 0;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenTCPComms(handle, ID_DSP, "127.0.0.1", full.port(), &err));
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(err, errPortNotOpened);
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 10s);
    EXPECT_TRUE(ReturnsTo(before));
  }
  CloseThenExpectUsable();
}

TEST(FaultsOnComPort, OpenThatCannotCompleteLeavesThePortAsFound) {
  constexpr int kCom = 12;
  faults::Clear();
  testing::PtyPair pty(kCom);
  ASSERT_TRUE(pty.ok());
  const testing::LineSettings found = pty.slave_settings();
  const TQuellonHandle h = NewInstance(1, nullptr);
  // A thread that runs through the test: what a first thread brings along
  // (the thread sanitizer's own) is there before the count is taken.
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  std::thread resident([&] {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return finished; });
  });
  const Resources idle;
  for (const OpenFault& f : kOpenFaults) {
    SCOPED_TRACE(f.name);
    faults::FailNext(f.point, 1, f.after);
    TCommInfo comm{kCom, 115200, ID_DSP};
    std::int32_t err = 0;
    EXPECT_FALSE(OpenComms(h, &comm, &err));
    EXPECT_EQ(err, errPortNotOpened);
    EXPECT_TRUE(ReturnsTo(idle));
    EXPECT_EQ(pty.slave_settings(), found);
    faults::Clear();
    EXPECT_TRUE(OpenComms(h, &comm, &err)) << err;  // not left locked
    CloseComms(h);
    EXPECT_EQ(pty.slave_settings(), found);
  }
  DisposeInstance(h);
  {
    std::lock_guard<std::mutex> lock(m);
    finished = true;
  }
  cv.notify_all();
  resident.join();
}

TEST_F(Faults, FailedWriteFailsOneRequestAndTheLinkGoesOn) {
  std::int32_t err = 0;
  ASSERT_TRUE(Open(err)) << err;
  faults::FailNext(Fault::kWrite);
  TKelbryInfo info{};
  EXPECT_FALSE(GetKelbryInfo(handle, &info, &err));
  EXPECT_EQ(err, errTxFail);
  EXPECT_TRUE(GetKelbryInfo(handle, &info, &err)) << err;
  EXPECT_EQ(ReadErrors(), 0u);
  CloseThenExpectUsable();
}

TEST_F(Faults, FailedReadLosesTheLinkOnce) {
  std::int32_t err = 0;
  ASSERT_TRUE(Open(err)) << err;
  faults::FailNext(Fault::kRead);
  TRadarState state{};
  EXPECT_FALSE(GetRadarState(handle, &state, &err));  // its answer is never read: it ends with the loss
  EXPECT_EQ(err, errTxFail);
  ASSERT_TRUE(recorder.wait_for([](const HostRecorder& r) { return !r.read_errors.empty(); }));
  EXPECT_FALSE(GetRadarState(handle, &state, &err));
  EXPECT_EQ(err, errTxFail);
  EXPECT_EQ(ReadErrors(), 1u);
  CloseThenExpectUsable();
  EXPECT_EQ(ReadErrors(), 1u);
}

// Long operations whose link fails part way: each ends with the error of the
// request that failed, and the next attempt succeeds.
struct LongOperation {
  const char* name;
  std::function<bool(TQuellonHandle, std::int32_t&)> run;
  // The error once every later write fails: a transfer stops at its failed
  // request; a firmware download counts a block that could not be sent as
  // unanswered and gives up after its retries.
  std::int32_t write_failure;
};

bool Download(TQuellonHandle h, std::int32_t& err) {
  auto info = std::make_unique<TSampleInfo>();
  return DownloadSamples(h, info.get(), &err) != 0;
}

bool Upload(TQuellonHandle h, std::int32_t& err) {
  struct Store {
    TSamplesArray Samples{};
  };
  auto samples = std::make_unique<Store>();
  const TSampleStoreInfo store{240, 1, &samples->Samples};
  return UploadSamples(h, &store, &err) != 0;
}

bool DspFirmware(TQuellonHandle h, std::int32_t& err) {
  const std::vector<std::uint8_t> image = image_of(2048);
  return WriteFirmware(h, image.data(), static_cast<std::int32_t>(image.size()), "", &err) != 0;
}

bool AvrFirmware(TQuellonHandle h, std::int32_t& err) {
  const std::vector<std::uint8_t> image = image_of(1024);
  return WriteAVRFirmware(h, image.data(), static_cast<std::int32_t>(image.size()), "", &err) != 0;
}

const LongOperation kLongOperations[] = {{"DownloadSamples", &Download, errTxFail},
                                         {"UploadSamples", &Upload, errTxFail},
                                         {"WriteFirmware", &DspFirmware, errNoAck},
                                         {"WriteAVRFirmware", &AvrFirmware, errNoAck}};

TEST_F(Faults, WriteFailingPartWayEndsALongOperationWithItsError) {
  for (const LongOperation& op : kLongOperations) {
    SCOPED_TRACE(op.name);
    std::int32_t err = 0;
    ASSERT_TRUE(Open(err)) << err;
    faults::FailNext(Fault::kWrite, 1000000, 2);  // every write after the first two
    err = 0;
    EXPECT_FALSE(op.run(handle, err));
    EXPECT_EQ(err, op.write_failure);
    faults::Clear();
    err = 0;
    EXPECT_TRUE(op.run(handle, err)) << err;
    CloseThenExpectUsable();
  }
}

// The link is lost under a long operation: the request in flight ends with the
// loss and nothing more can be sent, so the operation ends at once.
TEST_F(Faults, LinkLostPartWayEndsALongOperation) {
  for (const LongOperation& op : kLongOperations) {
    SCOPED_TRACE(op.name);
    std::int32_t err = 0;
    ASSERT_TRUE(Open(err)) << err;
    faults::FailNext(Fault::kRead, 1, 2);
    err = 0;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(op.run(handle, err));
    EXPECT_EQ(err, errTxFail);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);  // not the firmware's silence limits
    CloseThenExpectUsable();
  }
}

// Faults armed when the host closes: Close still returns and leaves nothing.
TEST_F(Faults, CloseWithFaultsArmedLeavesNothing) {
  std::int32_t err = 0;
  ASSERT_TRUE(Open(err)) << err;
  faults::FailNext(Fault::kWrite, 100);
  faults::FailNext(Fault::kRead, 100);
  CloseThenExpectUsable();
}

// A COM port to the simulator: a failed write fails one request, a failed
// read loses the link (reported once), and the port opens again afterwards.
TEST(FaultsOnComPort, ReadAndWriteFaultsOnRequests) {
  constexpr int kCom = 14;
  faults::Clear();
  sim::Simulator sim;
  const std::string slave = sim.start_pty();
  ASSERT_FALSE(slave.empty()) << sim.last_error();
  const auto dir = std::filesystem::temp_directory_path() / ("quellon-faults-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir / ("com" + std::to_string(kCom)));
  std::filesystem::create_symlink(slave, dir / ("com" + std::to_string(kCom)));
  ::setenv("SPORTDEVICE_COMPORT_DIR", dir.c_str(), 1);
  HostRecorder recorder(10);
  const TQuellonHandle h = NewInstance(recorder.tag(), nullptr);
  SetCommsReadErrorCallback(h, &HostRecorder::OnReadError);
  TCommInfo comm{kCom, 115200, ID_DSP};
  std::int32_t err = 0;
  ASSERT_TRUE(OpenComms(h, &comm, &err)) << err;
  TKelbryInfo info{};
  faults::FailNext(Fault::kWrite);
  EXPECT_FALSE(GetKelbryInfo(h, &info, &err));
  EXPECT_EQ(err, errTxFail);
  EXPECT_TRUE(GetKelbryInfo(h, &info, &err)) << err;

  faults::FailNext(Fault::kRead);
  EXPECT_FALSE(GetKelbryInfo(h, &info, &err));
  EXPECT_EQ(err, errTxFail);
  EXPECT_FALSE(GetKelbryInfo(h, &info, &err));
  EXPECT_EQ(err, errTxFail);
  CloseComms(h);
  {
    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.read_errors, std::vector<int>{0});
  }
  faults::Clear();
  ASSERT_TRUE(OpenComms(h, &comm, &err)) << err;
  EXPECT_TRUE(GetKelbryInfo(h, &info, &err)) << err;
  DisposeInstance(h);
  sim.stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sd::test
