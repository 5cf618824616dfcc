// Long operations through the exports against the simulator: transfers and
// firmware downloads, what else the instance serves meanwhile, RetErr after
// a success that needed retries, and disposing an instance while one runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/wire_encoding.h"
#include "sim/handlers_transfers.h"
#include "sim/sample_memory.h"
#include "sim_fixture.h"

namespace sd::test {
namespace {

using namespace std::chrono_literals;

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

}  // namespace
}  // namespace sd::test
