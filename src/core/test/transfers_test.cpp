// Sample, track and club transfers of a sensor core against the device
// simulator over loopback TCP (and one over a pseudo-terminal).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/sport_sensor_core.h"
#include "protocol/wire_encoding.h"
#include "sim/handlers_transfers.h"
#include "sim/sample_memory.h"
#include "sim/simulator.h"

namespace sd {
namespace {

using namespace std::chrono_literals;

// One progress callback's arguments, copied out, with the id of the thread that ran it. Block
// downloads report on the host thread and fast downloads on another one, and the tests tell them
// apart by that id.
struct Report {
  std::string txt;
  std::int32_t current, total;
  std::thread::id thread;
};

// What the progress callback saw; SetAbort once `abort_after` reports came.
struct StatusLog {
  // Guards reports, because during a fast download the callback appends from a thread other than
  // the one the test runs on.
  std::mutex m;
  std::vector<Report> reports;
  // A negative value never aborts. The count is compared with the size of reports, so clearing
  // reports starts it again for the next transfer.
  int abort_after = -1;
  TSportSensorCore* core = nullptr;
};
// The callback is a plain function with no context argument, so the fixture publishes its log
// here. It must be set whenever a core can still report, since OnStatus dereferences it unchecked.
StatusLog* gLog = nullptr;

void SPORTDEVICE_CALL OnStatus(const TStatusInfo* s, std::int32_t) {
  std::lock_guard<std::mutex> lock(gLog->m);
  gLog->reports.push_back({s->txt, s->current, s->total, std::this_thread::get_id()});
  // The comparison is >=, so the report that reaches the limit and each later one call SetAbort,
  // still holding the log's mutex.
  if (gLog->abort_after >= 0 && static_cast<int>(gLog->reports.size()) >= gLog->abort_after) gLog->core->SetAbort();
}

// Copies the frames that reached the simulator with this message type, in log order. Tests use it
// to check what the core really asked for.
std::vector<TRadarMessage> Received(const sim::Simulator& sim, std::uint8_t type) {
  std::vector<TRadarMessage> out;
  for (const sim::LoggedFrame& f : sim.frame_log())
    if (f.received() && f.type() == type) out.push_back(f.message);
  return out;
}

// Stream requests (not cancels) as (channel, start, count).
struct Range {
  int channel, start, count;
  bool operator==(const Range&) const = default;
};
// In a stream message the start is the 24-bit value at Data[3], the count the one at Data[6], the
// kind is in Data[9] and the zero-based channel in Data[11]. Passing darsCHANNEL_ABORT as
// data_type lists the cancels instead.
std::vector<Range> StreamRequests(const sim::Simulator& sim, std::uint8_t data_type = darsCHANNEL_REQ) {
  std::vector<Range> out;
  for (const TRadarMessage& m : Received(sim, MSG_DARRAY_GET))
    if (m.Data[9] == data_type) out.push_back({m.Data[11], CINT24(m.Data + 3), CINT24(m.Data + 6)});
  return out;
}

sim::Outcome Answer(const TRadarMessage& m) { return sim::Outcome{{sim::Reply(m)}}; }

// The host's sample array for uploads (3 MB, so on the heap).
struct SampleStore {
  TSamplesArray Samples{};
};

class Transfers : public ::testing::Test {
 protected:
  // The log is published before the callback is registered, so no report can find gLog null.
  // Several tests compare exact request counts, which a log that dropped frames would falsify.
  void SetUp() override {
    gLog = &log;
    core = std::make_unique<TSportSensorCore>(5);
    log.core = core.get();
    core->SetOnStatus(&OnStatus);
    sim.set_log_limit(0);
  }
  // The order matters: the core goes first, while the simulator and the log it may still use
  // exist, and gLog is cleared only when nothing is left to call OnStatus.
  void TearDown() override {
    core.reset();
    sim.stop();
    gLog = nullptr;
  }
  // Port 0 lets the system pick a free port, so parallel test runs don't collide. The helper
  // returns void because the ASSERT macros leave a function with a bare return.
  void ConnectTcp() {
    const int port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0) << sim.last_error();
    std::int32_t err = 0;
    ASSERT_TRUE(core->OpenTCPComms(ID_DSP, "127.0.0.1", static_cast<std::uint16_t>(port), err)) << err;
  }
  // Replaces the whole stream configuration as well as the samples, so a call without the third
  // argument drops any loss or denied channels set earlier.
  void Memory(int channels, int samples, const sim::FastStreamConfig& stream = {}) {
    sim.with_state([&](sim::DeviceState& s) {
      s.sample_memory->synthesize(channels, samples);
      s.sample_memory->stream = stream;
      s.sample_memory->reseed();
    });
  }
  // Every sample of the memory arrived; the rest of the record is zero.
  void ExpectMemory(const TSampleInfo& info) {
    sim.with_state([&](sim::DeviceState& s) {
      const sim::SampleMemory& mem = *s.sample_memory;
      // Mismatches are counted over the full record and checked once, because an EXPECT per sample
      // could print hundreds of thousands of failures.
      int wrong = 0;
      for (int c = 0; c < MAX_CHANNELS; ++c)
        for (int i = 0; i < MAX_SAMPLES; ++i) wrong += info.Samples[c][i] != mem.at(c, i);
      EXPECT_EQ(wrong, 0);
    });
  }
  // Returns a copy taken under the lock, so the test can assert on it at leisure while reports may
  // still arrive.
  std::vector<Report> Reports() {
    std::lock_guard<std::mutex> lock(log.m);
    return log.reports;
  }
  // Waits until the simulator holds a last shot, since track and club downloads read from it and
  // would otherwise race the trigger.
  void Shoot() {
    sim.trigger_shot();
    ASSERT_TRUE(sim.wait_for([&] { return sim.state().has_last_shot; }, 5s));
  }

  StatusLog log;
  sim::Simulator sim;
  std::unique_ptr<TSportSensorCore> core;
  std::unique_ptr<TSampleInfo> info = std::make_unique<TSampleInfo>();
  std::int32_t err = 0;
};

TEST_F(Transfers, BlockDownloadAsksSixtySixtyTenAndReportsOnTheHostThread) {
  Memory(2, 130);
  ConnectTcp();
  ASSERT_TRUE(core->DownloadSamples(*info, err)) << err;
  ExpectMemory(*info);
  EXPECT_EQ(info->NumSamples, 130);
  EXPECT_EQ(info->NumChannels, 2);
  // A block carries at most 60 samples, so 130 samples split into 60 + 60 + 10, and channel 2
  // starts only after channel 1 is complete.
  std::vector<int> counts;
  for (const TRadarMessage& m : Received(sim, MSG_GET_SAMPLE_DATA)) counts.push_back(CINT16(m.Data + 4));
  EXPECT_EQ(counts, (std::vector<int>{60, 60, 10, 60, 60, 10}));
  const std::vector<Report> r = Reports();
  // One report for the header, three for each of the two channels and a closing one with empty
  // text make 8. Index 6 is therefore the last block of channel 2.
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r.front().txt, "SampleInfo");
  EXPECT_EQ(r[6].txt, "Channel 2 of 2");
  EXPECT_EQ(r[6].current, 130);
  EXPECT_EQ(r.back().txt, "");
  EXPECT_EQ(r.back().total, 1);
  for (const Report& x : r) EXPECT_EQ(x.thread, std::this_thread::get_id());
}

TEST_F(Transfers, BlockDownloadRetriesAnAnswerToAnotherBlock) {
  Memory(1, 100);
  int calls = 0;
  sim.set_responder(MSG_GET_SAMPLE_DATA, [&calls](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = sim::on_sample_block_request(s, r);
    // 100 samples need two blocks, starting at 0 and 60. The second answer claims start 0, so the
    // core must refuse it and ask again, which makes 3 requests. Only call 2 is altered, so the
    // retry succeeds.
    if (++calls == 2) set_INT24(&o.replies[0].message.Data[1], 0);  // the second block answered as the first
    return o;
  });
  ConnectTcp();
  ASSERT_TRUE(core->DownloadSamples(*info, err)) << err;
  EXPECT_EQ(Received(sim, MSG_GET_SAMPLE_DATA).size(), 3u);
  ExpectMemory(*info);
}

TEST_F(Transfers, UploadSendsBlocksOf126And8BytesAndDownloadsTheSameBack) {
  Memory(1, 10);
  ConnectTcp();
  auto store_ = std::make_unique<SampleStore>();
  TSamplesArray* samples = &store_->Samples;
  // Gives each sample a value within -2000..1999, which fits the two bytes it gets on the wire.
  // The channel offset makes swapped channels show: sample 60 is 220 in channel 0 and 1220 in
  // channel 1.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 61; ++i) (*samples)[c][i] = (i * 37 + c * 1000) % 4000 - 2000;
  const TSampleStoreInfo store{61, 2, samples};
  ASSERT_TRUE(core->UploadSamples(store, err)) << err;
  std::vector<int> sizes;
  for (const TRadarMessage& m : Received(sim, MSG_STORE_SAMPLE_DATA)) sizes.push_back(m.Size);
  // Each block is 6 bytes of header plus 2 per sample. 61 samples go as 60 and 1, so the sizes are
  // 6 + 120 = 126 and 6 + 2 = 8, once per channel.
  EXPECT_EQ(sizes, (std::vector<int>{126, 8, 126, 8}));
  const std::vector<Report> r = Reports();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0].txt, "Sample Upload");
  EXPECT_EQ(r[0].total, 61);
  EXPECT_EQ(r[1].txt, "Channel 1 of 2");
  EXPECT_EQ(r[1].current, 60);
  EXPECT_EQ(r[2].current, 61);
  EXPECT_EQ(r[3].txt, "Channel 2 of 2");
  EXPECT_EQ(r[5].txt, "");

  // The device started with 1 channel of 10 samples, so reading back 61 shows that the upload
  // replaced the record's size as well as its values.
  ASSERT_TRUE(core->DownloadSamplesFast(*info, err)) << err;
  EXPECT_EQ(info->NumSamples, 61);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 61; ++i) ASSERT_EQ(info->Samples[c][i], (*samples)[c][i]) << c << " " << i;
}

TEST_F(Transfers, UploadRefusesRecordsBeyondTheMemory) {
  ConnectTcp();
  auto store_ = std::make_unique<SampleStore>();
  TSamplesArray* samples = &store_->Samples;
  // One bad field each: a seventh channel, a negative channel count, one sample more than the
  // record holds, a negative sample count and a null array. Each is refused before anything is
  // sent, and err is overwritten with errZero.
  const TSampleStoreInfo bad[] = {{10, 7, samples}, {10, -1, samples}, {131073, 1, samples},
                                  {-5, 1, samples}, {10, 1, nullptr}};
  for (const TSampleStoreInfo& store : bad) {
    err = 99;
    EXPECT_FALSE(core->UploadSamples(store, err));
    EXPECT_EQ(err, errZero);
  }
  EXPECT_TRUE(Received(sim, MSG_STORE_SAMPLE_DATA).empty());
}

// Fast download under block loss, reordering and repeats: every sample exact.
TEST_F(Transfers, FastDownloadRecoversEverySampleUnderLoss) {
  struct Case {
    double loss, reorder, repeat;
    int bits;
  };
  // The cases run from a perfect link to 30 % loss. The last two fix the width at 24 bits, the
  // widest allowed, and at 13 bits, where samples straddle byte boundaries.
  const Case cases[] = {{0.0, 0.0, 0.0, 0}, {0.05, 0.02, 0.02, 0}, {0.30, 0.05, 0.05, 0}, {0.05, 0.0, 0.0, 24},
                        {0.0, 0.0, 0.0, 13}};
  ConnectTcp();
  for (const Case& c : cases) {
    sim::FastStreamConfig stream;
    stream.loss = c.loss;
    stream.reorder = c.reorder;
    stream.repeat = c.repeat;
    stream.bits_per_sample = c.bits;
    Memory(3, 3000, stream);
    sim.clear_log();
    // The temporary lock_guard lives until the end of the full expression, so the clear after the
    // comma still runs under the lock.
    std::lock_guard<std::mutex>(log.m), log.reports.clear();
    ASSERT_TRUE(core->DownloadSamplesFast(*info, err)) << c.loss;
    ExpectMemory(*info);
    EXPECT_EQ(info->NumChannels, 3);
    if (c.loss > 0) {
      // Three channels cost one request each when nothing is lost, so more than 3 means that gaps
      // were requested separately.
      EXPECT_GT(StreamRequests(sim).size(), 3u) << "lost ranges were asked again";
    }
    const std::vector<Report> r = Reports();
    ASSERT_GE(r.size(), 2u);
    // The fast download's channel text ends in a full stop, unlike the block download's, and no
    // empty closing report follows it.
    EXPECT_EQ(r.back().txt, "Channel 3 of 3.");
    EXPECT_EQ(r.back().current, 3000);
    EXPECT_EQ(r.back().total, 3000);
    EXPECT_NE(r.back().thread, std::this_thread::get_id());  // the reader thread
  }
}

TEST_F(Transfers, FastDownloadFetchesGapsLastPushedFirst) {
  Memory(1, 1000);
  int requests = 0;
  sim.set_responder(MSG_DARRAY_GET, [&requests](sim::DeviceState& s, const TRadarMessage& r) {
    // Only the first data request gets the gappy answer. Cancels leave the function before the
    // counter is touched, and later requests are served normally.
    if (r.Data[9] != darsCHANNEL_REQ || ++requests > 1) return sim::on_sample_stream_request(s, r);
    sim::Outcome o;
    for (int start : {0, 400, 800}) {  // 200-399 and 600-799 never sent
      // Reuses the simulator's own handler on a narrowed copy of the request, keeping the data
      // blocks and dropping the completion that each part would bring.
      TRadarMessage part = r;
      set_INT24(&part.Data[3], start);
      set_INT24(&part.Data[6], 200);
      for (const sim::Reply& reply : sim::on_sample_stream_request(s, part).replies)
        if (reply.message.Data[9] == darsCHANNEL_DATA) o.replies.push_back(reply);
    }
    // A single completion for the full range ends the answer. It is taken from the back because
    // the handler puts it last.
    TRadarMessage done = sim::on_sample_stream_request(s, r).replies.back().message;
    o.replies.emplace_back(done);
    return o;
  });
  ConnectTcp();
  ASSERT_TRUE(core->DownloadSamplesFast(*info, err)) << err;
  // The gaps are found in the order 200, 600 but fetched from the end of the list, so 600-799 is
  // requested before 200-399.
  EXPECT_EQ(StreamRequests(sim), (std::vector<Range>{{0, 0, 1000}, {0, 600, 200}, {0, 200, 200}}));
  ExpectMemory(*info);
}

TEST_F(Transfers, DeniedChannelFailsWithOneCancel) {
  sim::FastStreamConfig stream;
  // Channels count from 0, so the second of three is denied. Channel 0 arrives, channel 1 fails
  // and channel 2 is never requested, which gives 2 requests.
  stream.denied_channels = {1};
  Memory(3, 500, stream);
  ConnectTcp();
  err = 42;
  EXPECT_FALSE(core->DownloadSamplesFast(*info, err));
  // This failure leaves err as the caller set it, so a caller can't rely on err alone to learn why
  // the download returned false.
  EXPECT_EQ(err, 42);  // not written
  EXPECT_TRUE(sim.wait_for([&] { return StreamRequests(sim, darsCHANNEL_ABORT).size() == 1; }, 2s));
  EXPECT_EQ(StreamRequests(sim).size(), 2u);
  // Samples received before the failure stay in the record.
  EXPECT_EQ(info->Samples[0][499], sim.with_state([](sim::DeviceState& s) { return s.sample_memory->at(0, 499); }));
}

TEST_F(Transfers, AbortReturnsTrueWithSevenForTheFastDownloadAndFalseForTheOthers) {
  Memory(3, 2000);
  ConnectTcp();
  log.abort_after = 3;  // SampleInfo and two blocks of channel 1
  err = 0;
  // An aborted fast download still returns true, so callers must look at err as well to know
  // whether the record is complete.
  EXPECT_TRUE(core->DownloadSamplesFast(*info, err));
  EXPECT_EQ(err, errAbort);
  EXPECT_TRUE(sim.wait_for([&] { return !StreamRequests(sim, darsCHANNEL_ABORT).empty(); }, 2s));
  EXPECT_EQ(info->Samples[1][1000], 0);
  EXPECT_EQ(info->Samples[2][5], 0);

  // abort_after is still 3, so the reports must be cleared or the very first report of the next
  // transfer would already abort it.
  std::lock_guard<std::mutex>(log.m), log.reports.clear();
  err = 0;
  EXPECT_FALSE(core->DownloadSamples(*info, err));
  EXPECT_EQ(err, errAbort);
  // A full download would take 34 blocks for each of the 3 channels. At most 3 requests shows that
  // it stopped soon after the abort.
  EXPECT_LE(Received(sim, MSG_GET_SAMPLE_DATA).size(), 3u);

  std::lock_guard<std::mutex>(log.m), log.reports.clear();
  auto store_ = std::make_unique<SampleStore>();
  TSamplesArray* samples = &store_->Samples;
  // 200 samples need four blocks, so the third report, after the opening one and two blocks, comes
  // with data still to send.
  const TSampleStoreInfo store{200, 1, samples};
  err = 0;
  EXPECT_FALSE(core->UploadSamples(store, err));
  EXPECT_EQ(err, errAbort);
}

TEST_F(Transfers, SilentDeviceGetsCancelsAfterTheInactivityLimit) {
  Memory(1, 500);
  // Shortened from the core's own limits so that the test ends in under a second or so.
  core->FastTransferLimits.InactivityMs = 200;
  core->FastTransferLimits.CancelWaitMs = 100;
  sim.set_responder(MSG_DARRAY_GET, [](sim::DeviceState&, const TRadarMessage&) { return sim::Outcome{}; });
  ConnectTcp();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(core->DownloadSamplesFast(*info, err));
  // The core waits 200 ms for data, then sends 5 cancels and waits 100 ms after each for a
  // confirmation, so it can't return before 700 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 200ms + 5 * 100ms);
  EXPECT_TRUE(sim.wait_for([&] { return StreamRequests(sim, darsCHANNEL_ABORT).size() == 5; }, 2s));
  // Silence leads to cancelling, not to a second data request.
  EXPECT_EQ(StreamRequests(sim).size(), 1u);
}

// Retired (disposed) while it cancels: no wait for a confirmation that
// never comes; the download ends aborted.
TEST_F(Transfers, RetiringEndsTheCancelsAtOnce) {
  Memory(1, 500);
  core->FastTransferLimits.InactivityMs = 100;
  core->FastTransferLimits.CancelWaitMs = 60000;  // would hold the test for minutes
  sim.set_responder(MSG_DARRAY_GET, [](sim::DeviceState&, const TRadarMessage&) { return sim::Outcome{}; });
  ConnectTcp();
  bool ok = false;
  // The download blocks its caller, so it needs a thread of its own while the test retires the
  // core. ok and err are read only after the join.
  std::thread host([&] { ok = core->DownloadSamplesFast(*info, err); });
  // Waits for the first cancel to reach the simulator, so that Retire falls into the wait for its
  // confirmation rather than into the transfer.
  ASSERT_TRUE(sim.wait_for([&] { return !StreamRequests(sim, darsCHANNEL_ABORT).empty(); }, 5s));
  core->Retire();
  host.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(err, errAbort);
  // An unconfirmed cancel is normally sent 5 times. One shows that Retire ended the series and not
  // just the current wait.
  EXPECT_EQ(StreamRequests(sim, darsCHANNEL_ABORT).size(), 1u);
}

TEST_F(Transfers, CompletionWithoutSamplesIsRequestedFiveTimes) {
  Memory(1, 500);
  sim.set_responder(MSG_DARRAY_GET, [](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = sim::on_sample_stream_request(s, r);
    // Keeps only the last reply. The device then claims to be done with all 500 samples missing,
    // so the core asks for the range again, 5 requests in all, before it gives up.
    o.replies.erase(o.replies.begin(), o.replies.end() - 1);  // only the completion
    return o;
  });
  ConnectTcp();
  EXPECT_FALSE(core->DownloadSamplesFast(*info, err));
  EXPECT_EQ(StreamRequests(sim).size(), 5u);
}

TEST_F(Transfers, TheHundredTwentyNinthGapStopsTheTransfer) {
  sim::FastStreamConfig stream;
  // 16 bits per sample and 2 bytes per block put each sample in its own block, so dropping a block
  // loses exactly one sample.
  stream.bits_per_sample = 16;
  stream.stream_bytes = 2;  // one sample per block
  Memory(1, 300, stream);
  sim.set_responder(MSG_DARRAY_GET, [](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = sim::on_sample_stream_request(s, r);
    std::erase_if(o.replies, [](const sim::Reply& x) {
      // Every other sample lost, and no completion that could overtake the stop.
      return x.message.Data[9] != darsCHANNEL_DATA || CINT24(x.message.Data + 3) % 2 == 1;
    });
    return o;
  });
  ConnectTcp();
  EXPECT_FALSE(core->DownloadSamplesFast(*info, err));
  EXPECT_EQ(StreamRequests(sim).size(), 1u);
  EXPECT_TRUE(sim.wait_for([&] { return StreamRequests(sim, darsCHANNEL_ABORT).size() == 1; }, 2s));
  // With odd samples lost, gap n shows when sample 2n arrives, so the 129th appears with sample
  // 258 of 300. The list is full by then: the transfer is cancelled instead of overrunning it, and
  // the count stays at the maximum.
  EXPECT_EQ(core->MissedBlockCount, MAX_MISSED_BLOCK_COUNT);
}

TEST_F(Transfers, BlocksThatFailTheChecksAreDroppedAndFetchedAgain) {
  Memory(1, 600);
  int requests = 0;
  sim.set_responder(MSG_DARRAY_GET, [&requests](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = sim::on_sample_stream_request(s, r);
    if (r.Data[9] != darsCHANNEL_REQ || ++requests > 1) return o;
    // The first request: every data block is spoilt in one of several ways,
    // then the good ones follow too late (below the next expected sample).
    std::vector<sim::Reply> spoilt;
    int k = 0;
    for (const sim::Reply& reply : o.replies) {
      if (reply.message.Data[9] != darsCHANNEL_DATA) continue;
      TRadarMessage m = reply.message;
      // The faults rotate with the block number, so the seventh data block is again sent with the
      // wrong channel.
      switch (k++ % 6) {
        case 0: m.Data[11] = 3; break;                              // another channel
        case 1: m.Data[10] = 0; break;                              // 0 bits
        case 2: m.Data[10] = 25; break;                             // 25 bits
        case 3: m.Size = static_cast<std::uint16_t>(m.Size - 1); break;  // count beyond the payload
        case 4: set_INT24(&m.Data[3], 700); break;                  // outside the range
        case 5: m.Data[10] = 12, set_INT24(&m.Data[6], 129); break;  // 129 x 12 bits > 1536
      }
      spoilt.emplace_back(m);
    }
    o.replies.insert(o.replies.begin(), spoilt.begin(), spoilt.end());
    return o;
  });
  ConnectTcp();
  ASSERT_TRUE(core->DownloadSamplesFast(*info, err)) << err;
  // The check covers the other channels too, so a spoilt block written to channel 3 would show as
  // non-zero samples there.
  ExpectMemory(*info);
}

TEST_F(Transfers, HeaderClaimingSixteenMillionIsClampedToTheRecord) {
  Memory(1, 300);
  sim.set_responder(MSG_SAMPLE_INFO, [](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = sim::on_sample_info_request(s, r);
    // Sets both 24-bit counts of the header to their largest value, 16777215. The core reads them
    // as unsigned and reports them unchanged in info, but must not use them as loop or array
    // bounds.
    set_INT24(&o.replies[0].message.Data[0], 0xFFFFFF);
    set_INT24(&o.replies[0].message.Data[3], 0xFFFFFF);
    return o;
  });
  ConnectTcp();
  EXPECT_FALSE(core->DownloadSamplesFast(*info, err));
  EXPECT_EQ(info->NumSamples, 0xFFFFFF);
  EXPECT_EQ(info->NumChannels, 0xFFFFFF);
  for (const Range& r : StreamRequests(sim)) {
    // Requests stay within the 6 channels and MAX_SAMPLES that the record has room for, whatever
    // the header says.
    EXPECT_LT(r.channel, 6);
    EXPECT_LE(r.start + r.count, MAX_SAMPLES);
  }
  ExpectMemory(*info);
}

TEST_F(Transfers, StreamedBlockEndingAtTheLastSampleIsAccepted) {
  Memory(1, MAX_SAMPLES);
  ConnectTcp();
  // Start plus count equals MAX_SAMPLES exactly. A bounds check using < instead of <= would refuse
  // this block and lose the last sample.
  ASSERT_TRUE(core->DownloadSampleSelectionFast(*info, 0, MAX_SAMPLES - 100, 100, err));
  const std::int32_t last = sim.with_state([](sim::DeviceState& s) { return s.sample_memory->at(0, MAX_SAMPLES - 1); });
  EXPECT_EQ(info->Samples[0][MAX_SAMPLES - 1], last);
}

TEST_F(Transfers, TrackDownloadOfTheLastShot) {
  ConnectTcp();
  Shoot();
  auto prc = std::make_unique<TPrcInfo>();
  ASSERT_TRUE(core->DownloadPrc(*prc, err)) << err;
  const sim::Shot shot = sim.state().last_shot;
  // For a track, Gain carries the number of points, so the last valid point is at Gain - 1.
  ASSERT_EQ(prc->Gain, static_cast<std::int32_t>(shot.track.size()));
  EXPECT_NEAR(prc->PrcPoint[prc->Gain - 1].Time, shot.track.back().time, 1e-4);
  EXPECT_EQ(Reports().front().txt, "PrcInfo");
}

TEST_F(Transfers, TrackDownloadCountsPointsFromGain) {
  struct Case {
    int gain;
    std::size_t requests;
  };
  ConnectTcp();
  for (const Case& c : {Case{500, 40}, Case{0, 0}}) {
    // gain is captured by value because the responder stays installed after the loop, when c no
    // longer exists.
    sim.set_responder(MSG_SAMPLE_INFO, [gain = c.gain](sim::DeviceState& s, const TRadarMessage& r) {
      sim::Outcome o = sim::on_sample_info_request(s, r);
      set_INT24(&o.replies[0].message.Data[51], gain);
      return o;
    });
    sim.set_responder(MSG_GET_PRC, [](sim::DeviceState&, const TRadarMessage& r) {
      TRadarMessage m = sim::answer_to(r, MSG_GET_PRC);
      // Answers with as many 23-byte records as Data[2] asks for, after 3 echoed bytes; two
      // records make 3 + 46 = 49 bytes.
      m.Size = static_cast<std::uint16_t>(3 + 23 * r.Data[2]);
      m.Data[0] = r.Data[0], m.Data[1] = r.Data[1], m.Data[2] = r.Data[2];
      return Answer(m);
    });
    sim.clear_log();
    auto prc = std::make_unique<TPrcInfo>();
    // A track without points is a success that sends no point request at all.
    EXPECT_TRUE(core->DownloadPrc(*prc, err)) << c.gain;
    EXPECT_EQ(Received(sim, MSG_GET_PRC).size(), c.requests) << c.gain;
  }
}

TEST_F(Transfers, ClubDownloadOfTheLastShot) {
  ConnectTcp();
  Shoot();
  auto club = std::make_unique<TClubPrcInfo>();
  ASSERT_TRUE(core->DownloadClub(*club, err)) << err;
  EXPECT_EQ(club->NumClubPrcPoints, sim::kClubTrackPoints);
  EXPECT_EQ(Received(sim, MSG_CLUB_PRC).size(), 4u);  // 5 + 5 + 5 + 3
  // The numbering is centred on the middle of the track: with 18 points, index 17 has n = 17 - 9 =
  // 8.
  EXPECT_EQ(club->ClubPrc[17].n, 17 - sim::kClubTrackPoints / 2);
  EXPECT_GT(club->ClubPrc[17].TrueSpeed, 0.0f);
}

TEST_F(Transfers, ClubDownloadWhosePointsAreRefusedFailsAfterFiveTries) {
  ConnectTcp();
  Shoot();
  sim.set_responder(MSG_CLUB_PRC, [](sim::DeviceState& s, const TRadarMessage& r) {
    sim::Outcome o = sim::on_club_points_request(s, r);
    set_INT16(&o.replies[0].message.Data[36], 4);  // PointsToSend differs from the 5 records
    return o;
  });
  auto club = std::make_unique<TClubPrcInfo>();
  err = 0;
  EXPECT_FALSE(core->DownloadClub(*club, err));
  const std::vector<TRadarMessage> asked = Received(sim, MSG_CLUB_PRC);
  ASSERT_EQ(asked.size(), 5u);
  // Each try asks from index 0 again: a refused answer never advances the position, and the fifth
  // one ends the download with errNoAck.
  for (const TRadarMessage& m : asked) EXPECT_EQ(CINT16(m.Data), 0);
  EXPECT_EQ(err, errNoAck);
}

// The same fast download over a pseudo-terminal.
TEST_F(Transfers, FastAndBlockDownloadOverAPty) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("core-transfers-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("SPORTDEVICE_COMPORT_DIR", dir.c_str(), 1);
  const std::string slave = sim.start_pty();
  ASSERT_FALSE(slave.empty()) << sim.last_error();
  // create_symlink fails if the name exists, so a link left by an earlier run is removed first.
  std::filesystem::remove(dir / "com9");
  std::filesystem::create_symlink(slave, dir / "com9");
  sim::FastStreamConfig stream;
  stream.loss = 0.05;
  Memory(2, 2000, stream);
  // Port number 9 is found through the com9 link in the directory that the environment variable
  // names, so both must be in place before OpenComms.
  const TCommInfo comm{9, 115200, ID_DSP};
  ASSERT_TRUE(core->OpenComms(comm, err)) << err;
  EXPECT_TRUE(core->DownloadSamplesFast(*info, err)) << err;
  ExpectMemory(*info);
  // The default stream settings end the loss, and the block download then takes 60 + 60 + 60 + 20
  // samples over the same open port.
  Memory(1, 200);
  EXPECT_TRUE(core->DownloadSamples(*info, err)) << err;
  EXPECT_EQ(info->Samples[0][199], sim.with_state([](sim::DeviceState& s) { return s.sample_memory->at(0, 199); }));
  core->CloseComms();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sd
