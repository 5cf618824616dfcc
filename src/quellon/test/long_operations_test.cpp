// Long operations through the exports against the simulator: transfers and
// firmware downloads, what else the instance serves meanwhile, RetErr after
// a success that needed retries, and disposing an instance while one runs.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace sd::test
