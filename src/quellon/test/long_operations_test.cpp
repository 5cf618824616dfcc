// Long operations through the exports against the simulator: transfers and
// firmware downloads, what else the instance serves meanwhile, RetErr after
// a success that needed retries, and disposing an instance while one runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <cstdlib>
#include <functional>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/wire_encoding.h"
#include "sim/boot_manager.h"
#include "sim/handlers_transfers.h"
#include "sim/sample_memory.h"
#include "sim_fixture.h"

namespace sd::test {
namespace {

using namespace std::chrono_literals;

// Progress reports of the instance with the fixture's tag.
struct StatusLog {
  std::mutex mutex;
  std::vector<TStatusInfo> reports;
  std::function<void()> on_report;  // runs after each report is noted, on the reporting thread
};
StatusLog gStatus;

void SPORTDEVICE_CALL OnStatus(const TStatusInfo* info, std::int32_t) {
  std::function<void()> then;
  {
    std::lock_guard<std::mutex> lock(gStatus.mutex);
    gStatus.reports.push_back(*info);
    then = gStatus.on_report;
  }
  if (then) then();
}

// Runs `call` on its own thread; a call that has not returned by the deadline
// ends the test program (it would hang otherwise).
template <typename Result>
Result within(std::chrono::milliseconds deadline, std::function<Result()> call, const char* what) {
  std::packaged_task<Result()> task(std::move(call));
  std::future<Result> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(deadline) != std::future_status::ready) {
    ADD_FAILURE() << what << " has not returned after " << deadline.count() << " ms";
    std::fprintf(stderr, "%s never returned\n", what);
    std::_Exit(1);
  }
  runner.join();
  return done.get();
}

std::vector<std::uint8_t> image_of(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

class LongOperations : public SimConnection {
 protected:
  explicit LongOperations(std::int32_t tag = 6) : SimConnection(tag) {}
  void Memory(int channels, int samples, const sim::FastStreamConfig& stream = {}) {
    sim.with_state([&](sim::DeviceState& s) {
      s.sample_memory->synthesize(channels, samples);
      s.sample_memory->stream = stream;
      s.sample_memory->reseed();
    });
  }

  void SetUp() override {
    SimConnection::SetUp();
    {
      std::lock_guard<std::mutex> lock(gStatus.mutex);
      gStatus.reports.clear();
      gStatus.on_report = nullptr;
    }
    SetStatusCallback(handle, &OnStatus);
  }
  void TearDown() override {
    SimConnection::TearDown();
    std::lock_guard<std::mutex> lock(gStatus.mutex);
    gStatus.on_report = nullptr;
  }
  std::vector<TStatusInfo> Reports() {
    std::lock_guard<std::mutex> lock(gStatus.mutex);
    return gStatus.reports;
  }

  std::unique_ptr<TSampleInfo> info = std::make_unique<TSampleInfo>();
};

// A block that needed a second try does not leave its failure behind.
TEST_F(LongOperations, SuccessAfterARetriedBlockLeavesRetErrAsItWas) {
  Memory(1, 100);
  int calls = 0;
  sim.set_responder(MSG_GET_SAMPLE_DATA, [&calls](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = sim::on_sample_block_request(s, r);
    if (++calls == 2) set_INT24(&o.replies[0].message.Data[1], 0);  // the second block answered as the first
    return o;
  });
  std::int32_t err = 12345;
  EXPECT_TRUE(DownloadSamples(handle, info.get(), &err));
  EXPECT_EQ(err, 12345);
  EXPECT_EQ(calls, 3);

  // The same for a sample block whose acknowledgement was lost once.
  int stores = 0;
  sim.set_responder(MSG_STORE_SAMPLE_DATA, [&stores](sim::DeviceState& s, const TRadarMessage& r) {
    return ++stores == 1 ? sim::Outcome{} : sim::on_sample_store(s, r);
  });
  struct Store {
    TSamplesArray Samples{};
  };
  auto samples = std::make_unique<Store>();
  const TSampleStoreInfo store{60, 1, &samples->Samples};
  err = 12345;
  EXPECT_TRUE(UploadSamples(handle, &store, &err));
  EXPECT_EQ(err, 12345);
  EXPECT_EQ(stores, 2);
}

// The boot manager's "whole image written" answer overtakes the answer of an
// earlier block: that block adds nothing beyond the image, the written count
// stays at the image size, and the download ends without waiting for resends.
TEST_F(LongOperations, FirmwareCountsNeverPassTheImageNorGoBack) {
  sim::BootManagerConfig config;
  config.all_written_after = 22;  // the last of the 22 blocks of 4096 bytes
  auto boot = std::make_shared<sim::BootManager>(config);
  sim::install_boot_manager(sim, boot);
  std::vector<sim::Reply> held;
  sim.set_responder(MSG_BOOT_MAN_PROG_BLOCK, [boot, &held](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = boot->on_block(s, r);
    const int block = r.Size >= 2 ? (r.Data[0] << 8) | r.Data[1] : -1;
    if (r.Size > 0 && block == 20 && held.empty()) {
      held = o.replies;
      return sim::Outcome{};
    }
    if (r.Size > 0 && block == 21) o.replies.insert(o.replies.end(), held.begin(), held.end());
    return o;
  });
  const std::vector<std::uint8_t> img = image_of(4096);
  std::int32_t err = -1;
  ASSERT_TRUE(WriteFirmware(handle, img.data(), 4096, "", &err)) << err;
  EXPECT_EQ(boot->image(ID_DSP), img);
  std::int32_t last_written = 0;
  for (const TStatusInfo& r : Reports()) {
    if (r.total != 4096) continue;
    EXPECT_LE(std::atoi(r.txt), 4096) << r.txt;
    EXPECT_LE(r.current, 4096);
    EXPECT_GE(r.current, last_written) << r.txt;
    last_written = r.current;
  }
  EXPECT_EQ(boot->receipts(ID_DSP, 20), 1);  // nothing was resent
}

// The result and RetErr of a long operation.
struct Outcome {
  bool ok = false;
  std::int32_t err = errZero;
};

// DisposeInstance from the progress callback of an operation that reports on
// the host's thread: it returns, the operation ends with errAbort, and the
// instance goes (its link closes) once the operation has unwound.
TEST_F(LongOperations, DisposeFromAProgressCallbackReturnsAndAbortsTheOperation) {
  Memory(2, 600);
  auto boot = std::make_shared<sim::BootManager>();
  const std::vector<std::uint8_t> img = image_of(1000);
  struct Case {
    const char* name;
    std::function<bool(TQuellonHandle, std::int32_t*)> run;
    int dispose_at = 1;         // the report whose callback disposes
    bool aborted_result = false;  // what the aborted operation returns
  };
  struct Store {
    TSamplesArray Samples{};
  };
  auto samples = std::make_unique<Store>();
  const TSampleStoreInfo store{600, 2, &samples->Samples};
  const Case cases[] = {
      {"DownloadSamples", [&](TQuellonHandle h, std::int32_t* e) { return DownloadSamples(h, info.get(), e) != 0; }},
      {"UploadSamples", [&](TQuellonHandle h, std::int32_t* e) { return UploadSamples(h, &store, e) != 0; }},
      {"WriteAVRFirmware",
       [&](TQuellonHandle h, std::int32_t* e) { return WriteAVRFirmware(h, img.data(), 1000, "", e) != 0; }},
      // Its block reports come on the link's reader thread.
      {"DownloadSamplesFast",
       [&](TQuellonHandle h, std::int32_t* e) { return DownloadSamplesFast(h, info.get(), e) != 0; }, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (handle == 0) {
      std::int32_t err = -1;
      handle = NewInstance(recorder.tag(), &err);
      ASSERT_NE(handle, 0u);
      ASSERT_TRUE(OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err)) << err;
      SetStatusCallback(handle, &OnStatus);
    }
    ASSERT_TRUE(sim.wait_for([&] { return sim.connected(); }, 5s));
    sim::install_boot_manager(sim, boot);
    const int connections = sim.connections();
    const TQuellonHandle h = handle;
    std::atomic<int> reports{0};
    {
      std::lock_guard<std::mutex> lock(gStatus.mutex);
      gStatus.on_report = [h, &reports, at = c.dispose_at] {
        if (++reports == at) DisposeInstance(h);
      };
    }
    const Outcome out = within<Outcome>(10s, [&] {
      Outcome o;
      o.ok = c.run(h, &o.err);
      return o;
    }, c.name);
    handle = 0;
    EXPECT_EQ(out.ok, c.aborted_result);
    EXPECT_EQ(out.err, errAbort);
    EXPECT_EQ(reports.load(), c.dispose_at);  // no callback after DisposeInstance
    // The instance is gone: its link is closed and the handle is dead.
    EXPECT_TRUE(sim.wait_for([&] { return !sim.connected(); }, 5s));
    std::int32_t err = 0;
    TRadarState state{};
    EXPECT_FALSE(GetRadarState(h, &state, &err));
    EXPECT_EQ(err, errPortNotOpened);
    EXPECT_EQ(sim.connections(), connections);
  }
}

// CloseComms from a progress callback, on the host's thread or on the link's
// reader thread, ends the running operation at once (well before any of its
// time limits) with false and errAbort; the link closes and the instance
// stays usable.
TEST_F(LongOperations, CloseCommsFromAProgressCallbackEndsTheOperationAtOnce) {
  Memory(2, 600);
  auto boot = std::make_shared<sim::BootManager>();
  const std::vector<std::uint8_t> img = image_of(1000);
  struct Case {
    const char* name;
    std::function<bool(TQuellonHandle, std::int32_t*)> run;
    int close_at = 1;  // the report whose callback closes
  };
  struct Store {
    TSamplesArray Samples{};
  };
  auto samples = std::make_unique<Store>();
  const TSampleStoreInfo store{600, 2, &samples->Samples};
  const Case cases[] = {
      {"DownloadSamples", [&](TQuellonHandle h, std::int32_t* e) { return DownloadSamples(h, info.get(), e) != 0; }},
      {"UploadSamples", [&](TQuellonHandle h, std::int32_t* e) { return UploadSamples(h, &store, e) != 0; }},
      {"WriteAVRFirmware",
       [&](TQuellonHandle h, std::int32_t* e) { return WriteAVRFirmware(h, img.data(), 1000, "", e) != 0; }},
      // These report on the link's reader thread: the streamed download's
      // blocks (it would wait 2 s for more, then cancel 5 times for 1 s) and
      // the boot manager's block answers (1.5 s of silence).
      {"DownloadSamplesFast",
       [&](TQuellonHandle h, std::int32_t* e) { return DownloadSamplesFast(h, info.get(), e) != 0; }, 2},
      {"WriteFirmware",
       [&](TQuellonHandle h, std::int32_t* e) { return WriteFirmware(h, img.data(), 1000, "", e) != 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sim.wait_for([&] { return sim.connected(); }, 5s));
    sim::install_boot_manager(sim, boot);
    const TQuellonHandle h = handle;
    std::atomic<int> reports{0};
    {
      std::lock_guard<std::mutex> lock(gStatus.mutex);
      gStatus.on_report = [this, h, &reports, at = c.close_at] {
        if (++reports != at) return;
        // A message reaches the reader while the callback runs: on the
        // host's thread the close may not wait for the reader meanwhile.
        const int texts = sim.count(sim::LoggedFrame::Direction::Sent, MSG_TEXT);
        TRadarMessage text{};
        text.Destination = MY_ID;
        text.From = ID_DSP;
        text.MsgType = MSG_TEXT;
        text.Size = 3;
        text.Data[0] = 'h';
        text.Data[1] = 'i';
        sim.send_message(text);
        EXPECT_TRUE(sim.wait_for(
            [&] { return sim.count(sim::LoggedFrame::Direction::Sent, MSG_TEXT) > texts; }, 5s));
        CloseComms(h);
      };
    }
    const auto start = std::chrono::steady_clock::now();
    const Outcome out = within<Outcome>(10s, [&] {
      Outcome o;
      o.ok = c.run(h, &o.err);
      return o;
    }, c.name);
    const auto took = std::chrono::steady_clock::now() - start;
    {
      std::lock_guard<std::mutex> lock(gStatus.mutex);
      gStatus.on_report = nullptr;
    }
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.err, errAbort);
    EXPECT_LT(took, 3s);
    EXPECT_TRUE(sim.wait_for([&] { return !sim.connected(); }, 5s));
    std::int32_t err = 0;
    TRadarState state{};
    EXPECT_FALSE(GetRadarState(h, &state, &err));
    EXPECT_EQ(err, errPortNotOpened);
    // Opened again, the instance works.
    ASSERT_TRUE(OpenTCPComms(h, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err)) << err;
    ASSERT_TRUE(sim.wait_for([&] { return sim.connected(); }, 5s));
    err = 0;
    EXPECT_TRUE(GetRadarState(h, &state, &err)) << err;
  }
}

// Opening or changing the link from a progress callback on the calling
// thread (which holds the instance while a message waits on the reader) is
// refused; the operation goes on and succeeds.
TEST_F(LongOperations, OpeningFromAProgressCallbackOnTheCallingThreadIsRefused) {
  Memory(1, 120);
  std::atomic<int> reports{0};
  Outcome open, baud;
  {
    std::lock_guard<std::mutex> lock(gStatus.mutex);
    gStatus.on_report = [&] {
      if (++reports != 1) return;
      const int texts = sim.count(sim::LoggedFrame::Direction::Sent, MSG_TEXT);
      TRadarMessage text{};
      text.Destination = MY_ID;
      text.From = ID_DSP;
      text.MsgType = MSG_TEXT;
      text.Size = 1;
      sim.send_message(text);
      EXPECT_TRUE(sim.wait_for(
          [&] { return sim.count(sim::LoggedFrame::Direction::Sent, MSG_TEXT) > texts; }, 5s));
      open.ok = OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &open.err) != 0;
      baud.err = 12345;
      baud.ok = SetCommsBaudRate(handle, 115200, &baud.err) != 0;
    };
  }
  const int connections = sim.connections();
  const Outcome out = within<Outcome>(10s, [&] {
    Outcome o;
    o.ok = DownloadSamples(handle, info.get(), &o.err) != 0;
    return o;
  }, "DownloadSamples");
  EXPECT_TRUE(out.ok) << out.err;
  EXPECT_FALSE(open.ok);
  EXPECT_EQ(open.err, errPortNotOpened);
  EXPECT_FALSE(baud.ok);
  EXPECT_EQ(baud.err, 12345);
  EXPECT_TRUE(sim.connected());
  EXPECT_EQ(sim.connections(), connections);
}

// A request from a progress callback on the calling thread (which holds the
// instance, so the reader could not hand over its answer) fails at once and
// is not sent, as from a callback on the reader thread: errNoAck where the
// engine is free between the microcontroller's blocks, errCommsBusy where
// the transfer holds it. A send without an answer fails the same way. The
// operation goes on and succeeds.
TEST_F(LongOperations, RequestsFromAProgressCallbackOnTheCallingThreadFailAtOnce) {
  Memory(1, 120);
  auto boot = std::make_shared<sim::BootManager>();
  sim::install_boot_manager(sim, boot);
  const std::vector<std::uint8_t> img = image_of(300);
  struct Store {
    TSamplesArray Samples{};
  };
  auto samples = std::make_unique<Store>();
  const TSampleStoreInfo store{120, 1, &samples->Samples};
  struct Case {
    const char* name;
    std::function<bool(TQuellonHandle, std::int32_t*)> run;
    std::int32_t request_err;  // of a request waiting for its answer
    std::int32_t send_err;     // of a send without an answer
  };
  const Case cases[] = {
      {"WriteAVRFirmware",
       [&](TQuellonHandle h, std::int32_t* e) { return WriteAVRFirmware(h, img.data(), 300, "", e) != 0; },
       errNoAck, errTxFail},
      {"DownloadSamples", [&](TQuellonHandle h, std::int32_t* e) { return DownloadSamples(h, info.get(), e) != 0; },
       errCommsBusy, errCommsBusy},
      {"UploadSamples", [&](TQuellonHandle h, std::int32_t* e) { return UploadSamples(h, &store, e) != 0; },
       errCommsBusy, errCommsBusy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t gets = received(sim, MSG_DPARAM_GET).size();
    const std::size_t sets = received(sim, MSG_DPARAM_SET).size();
    std::atomic<int> reports{0};
    Outcome request, send;
    std::chrono::steady_clock::duration took{};
    {
      std::lock_guard<std::mutex> lock(gStatus.mutex);
      gStatus.on_report = [&] {
        if (++reports != 1) return;
        std::int32_t value = 0;
        float real = 0;
        const auto start = std::chrono::steady_clock::now();
        request.ok = GetDynamicParam(handle, 1, &value, &real, &request.err) != 0;  // 1 s limit
        took = std::chrono::steady_clock::now() - start;
        send.ok = SetDynamicParamInt(handle, 255, 0, &send.err) != 0;
      };
    }
    const Outcome out = within<Outcome>(10s, [&] {
      Outcome o;
      o.ok = c.run(handle, &o.err);
      return o;
    }, c.name);
    {
      std::lock_guard<std::mutex> lock(gStatus.mutex);
      gStatus.on_report = nullptr;
    }
    EXPECT_TRUE(out.ok) << out.err;
    EXPECT_FALSE(request.ok);
    EXPECT_EQ(request.err, c.request_err);
    EXPECT_LT(took, 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    EXPECT_FALSE(send.ok);
    EXPECT_EQ(send.err, c.send_err);
    EXPECT_EQ(received(sim, MSG_DPARAM_GET).size(), gets);
    EXPECT_EQ(received(sim, MSG_DPARAM_SET).size(), sets);
  }
}

// CloseComms from another thread while the device streams nothing: the
// streamed download does not wait for blocks nor cancel, it ends at once.
TEST_F(LongOperations, CloseCommsFromAnotherThreadEndsAStreamedDownloadAtOnce) {
  sim::FastStreamConfig silent;
  silent.loss = 1;
  silent.never_complete = true;
  Memory(1, 600, silent);
  Outcome out;
  std::thread host([&] { out.ok = DownloadSamplesFast(handle, info.get(), &out.err) != 0; });
  ASSERT_TRUE(sim.wait_for([&] { return !received(sim, MSG_DARRAY_GET).empty(); }, 5s));
  const auto start = std::chrono::steady_clock::now();
  CloseComms(handle);
  host.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.err, errAbort);
  EXPECT_TRUE(sim.wait_for([&] { return !sim.connected(); }, 5s));
}

// DisposeInstance from another thread does not wait out a running long
// operation: the operation ends with errAbort at once, nothing more is sent.
TEST_F(LongOperations, DisposeAbortsARunningOperationAtOnce) {
  auto boot = std::make_shared<sim::BootManager>();
  const std::vector<std::uint8_t> img = image_of(1000);
  struct Case {
    const char* name;
    std::function<void()> silence;        // makes the device stop answering the operation
    std::function<bool(TQuellonHandle, std::int32_t*)> run;
    std::function<std::size_t()> sent;   // requests of the operation the device received
    bool aborted_result;
  };
  const Case cases[] = {
      // Each block would be tried 5 times, 1.5 s each.
      {"DownloadSamples",
       [&] {
         Memory(1, 600);
         sim.set_responder(MSG_GET_SAMPLE_DATA,
                           [](sim::DeviceState&, const TRadarMessage&) { return sim::Outcome{}; });
       },
       [&](TQuellonHandle h, std::int32_t* e) { return DownloadSamples(h, info.get(), e) != 0; },
       [&] { return received(sim, MSG_GET_SAMPLE_DATA).size(); }, false},
      // The device streams nothing and never completes: 2 s, then 5 cancels of 1 s.
      {"DownloadSamplesFast",
       [&] {
         sim::FastStreamConfig silent;
         silent.loss = 1;
         silent.never_complete = true;
         Memory(1, 600, silent);
       },
       [&](TQuellonHandle h, std::int32_t* e) { return DownloadSamplesFast(h, info.get(), e) != 0; },
       [&] {
         std::size_t requests = 0;  // the cancel that the abort sends is not one
         for (const TRadarMessage& m : received(sim, MSG_DARRAY_GET)) requests += m.Data[9] == darsCHANNEL_REQ;
         return requests;
       },
       true},
      // No block is ever answered: 1.5 s of silence.
      {"WriteFirmware",
       [&] {
         sim::BootManagerConfig config;
         config.loss = 1;
         boot = std::make_shared<sim::BootManager>(config);
         sim::install_boot_manager(sim, boot);
       },
       [&](TQuellonHandle h, std::int32_t* e) { return WriteFirmware(h, img.data(), 1000, "", e) != 0; },
       [&] { return static_cast<std::size_t>(boot->receipts(ID_DSP, 0)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (handle == 0) {
      std::int32_t err = -1;
      handle = NewInstance(recorder.tag(), &err);
      ASSERT_NE(handle, 0u);
      ASSERT_TRUE(OpenTCPComms(handle, ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), &err)) << err;
    }
    ASSERT_TRUE(sim.wait_for([&] { return sim.connected(); }, 5s));
    sim.clear_log();
    c.silence();
    const TQuellonHandle h = handle;
    Outcome out;
    std::thread host([&] { out.ok = c.run(h, &out.err) != 0; });
    ASSERT_TRUE(sim.wait_for([&] { return c.sent() > 0; }, 5s));
    within<int>(1s * 3, [&] {
      DisposeInstance(h);
      return 0;
    }, "DisposeInstance");
    host.join();
    handle = 0;
    EXPECT_EQ(out.ok, c.aborted_result);
    EXPECT_EQ(out.err, errAbort);
    EXPECT_EQ(c.sent(), 1u);  // no resend, no retry went out
    ASSERT_TRUE(sim.wait_for([&] { return !sim.connected(); }, 5s));
  }
}

TEST_F(LongOperations, DisposeEndsAPausedMicrocontrollerDownload) {
  auto boot = std::make_shared<sim::BootManager>();
  sim::install_boot_manager(sim, boot);
  const TQuellonHandle h = handle;
  std::promise<void> paused;
  std::atomic<bool> once{false};
  {
    std::lock_guard<std::mutex> lock(gStatus.mutex);
    gStatus.on_report = [h, &paused, &once] {
      if (once.exchange(true)) return;
      SetPauseFlag(h, 1);
      paused.set_value();
    };
  }
  const std::vector<std::uint8_t> img = image_of(1000);
  Outcome out;
  std::thread host([&] { out.ok = WriteAVRFirmware(h, img.data(), 1000, "", &out.err) != 0; });
  ASSERT_EQ(paused.get_future().wait_for(5s), std::future_status::ready);
  within<int>(5s, [&] {
    DisposeInstance(h);
    return 0;
  }, "DisposeInstance");
  host.join();
  handle = 0;
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.err, errAbort);
}

// While the device streams a fast sample download, and between the blocks
// of a microcontroller download, the instance serves ordinary requests; only
// a second long operation is refused.
TEST_F(LongOperations, OrdinaryRequestsAreServedDuringStreamedAndMicrocontrollerDownloads) {
  sim::FastStreamConfig silent;
  silent.loss = 1;  // the device sends no block ...
  silent.never_complete = true;  // ... and never completes: the download waits
  Memory(1, 600, silent);
  Outcome fast;
  std::thread host([&] { fast.ok = DownloadSamplesFast(handle, info.get(), &fast.err) != 0; });
  ASSERT_TRUE(sim.wait_for([&] { return !received(sim, MSG_DARRAY_GET).empty(); }, 5s));
  std::int32_t err = 0;
  TRadarState state{};
  EXPECT_TRUE(GetRadarState(handle, &state, &err)) << err;
  TKelbryInfo kinfo{};
  EXPECT_TRUE(GetKelbryInfo(handle, &kinfo, &err)) << err;
  auto second = std::make_unique<TSampleInfo>();
  err = 0;
  EXPECT_FALSE(DownloadSamples(handle, second.get(), &err));
  EXPECT_EQ(err, errCommsBusy);
  const std::vector<std::uint8_t> img = image_of(300);
  err = 0;
  EXPECT_FALSE(WriteAVRFirmware(handle, img.data(), 300, "", &err));
  EXPECT_EQ(err, errCommsBusy);
  SetAbort(handle);
  host.join();
  // Aborted while waiting for blocks: true with errAbort. (Had the device's
  // 2 s of silence run out first, the download would be cancelling and end
  // false without touching RetErr.)
  if (fast.ok) {
    EXPECT_EQ(fast.err, errAbort);
  } else {
    EXPECT_EQ(fast.err, errZero);
  }

  // The microcontroller download, paused after its first block.
  auto boot = std::make_shared<sim::BootManager>();
  sim::install_boot_manager(sim, boot);
  const TQuellonHandle h = handle;
  std::promise<void> paused;
  std::atomic<bool> once{false};
  {
    std::lock_guard<std::mutex> lock(gStatus.mutex);
    gStatus.on_report = [h, &paused, &once] {
      if (once.exchange(true)) return;
      SetPauseFlag(h, 1);
      paused.set_value();
    };
  }
  Outcome avr;
  std::thread writer([&] { avr.ok = WriteAVRFirmware(h, img.data(), 300, "", &avr.err) != 0; });
  ASSERT_EQ(paused.get_future().wait_for(5s), std::future_status::ready);
  err = 0;
  EXPECT_TRUE(GetRadarState(h, &state, &err)) << err;
  err = 0;
  EXPECT_FALSE(DownloadSamplesFast(h, second.get(), &err));
  EXPECT_EQ(err, errCommsBusy);
  err = 0;
  EXPECT_FALSE(WriteFirmware(h, img.data(), 300, "", &err));
  EXPECT_EQ(err, errCommsBusy);
  SetPauseFlag(h, 0);
  writer.join();
  EXPECT_TRUE(avr.ok) << avr.err;
  EXPECT_EQ(boot->image(ID_AVR), img);
}

// A request from a progress report of the microcontroller download (on the
// download's thread, between two blocks) could never have its answer
// dispatched while the report runs: it fails at once, nothing is sent, and
// the download goes on.
TEST_F(LongOperations, ARequestFromAMicrocontrollerProgressReportFailsAtOnce) {
  auto boot = std::make_shared<sim::BootManager>();
  sim::install_boot_manager(sim, boot);
  const std::vector<std::uint8_t> img = image_of(300);
  const TQuellonHandle h = handle;
  std::atomic<bool> once{false};
  std::atomic<bool> answered{true};
  std::atomic<std::int32_t> request_err{0};
  {
    std::lock_guard<std::mutex> lock(gStatus.mutex);
    gStatus.on_report = [h, &once, &answered, &request_err] {
      if (once.exchange(true)) return;
      std::int32_t e = 0;
      answered = SendDeviceModuleMessageWithCustomTimeout(h, "status", 3000, &e) != 0;
      request_err = e;
    };
  }
  sim.clear_log();
  std::int32_t err = 0;
  const bool ok = within<bool>(20s, [&] { return WriteAVRFirmware(h, img.data(), 300, "", &err) != 0; },
                               "WriteAVRFirmware");
  EXPECT_TRUE(ok) << err;
  EXPECT_TRUE(once.load());
  EXPECT_FALSE(answered.load());
  EXPECT_EQ(request_err.load(), errNoAck);
  EXPECT_TRUE(received(sim, MSG_DEVICE_MODULE_CONF_STRING).empty());
  EXPECT_EQ(boot->image(ID_AVR), img);
}

}  // namespace
}  // namespace sd::test
