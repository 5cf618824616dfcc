// Block-by-block downloads against the simulator's legacy answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelbry_library.h"
#include "protocol/wire_encoding.h"
#include "sim/legacy_handlers.h"
#include "sim/shot.h"
#include "sim/shot_payloads.h"

namespace kelbry_test {
namespace {

using sd::sim::DeviceState;
using sd::sim::LoggedFrame;
using sd::sim::Outcome;

// Runs downloads on the connected fixture and checks them from both ends: the record the library
// filled, and the requests found in the simulator's frame log.
class KelbryTransfers : public KelbryOnSim {
 protected:
  // The requests of one type the simulator received, in order.
  std::vector<TRadarMessage> requests(std::uint8_t type) const {
    std::vector<TRadarMessage> out;
    for (const LoggedFrame& f : sim.frame_log())
      if (f.received() && f.type() == type) out.push_back(f.message);
    return out;
  }
  void announce_samples(std::int32_t samples, std::int32_t channels) {
    // The values are captured by copy because the responder outlives this call.
    sim.set_responder(MSG_SAMPLE_INFO, [=](DeviceState&, const TRadarMessage&) {
      return Outcome{{sd::sim::Reply(sd::sim::legacy_sample_info_message(samples, channels))}};
    });
  }
};

TEST_F(KelbryTransfers, SamplesComeInBlocksOf120And120And10ForFourChannels) {
  announce_samples(250, 6);  // six announced, four kept
  auto info = std::make_unique<TSampleInfo>();
  std::int32_t err = -1;
  ASSERT_EQ(api().DownloadSamples(info.get(), &err), 1) << err;

  const std::vector<TRadarMessage> sent = requests(MSG_GET_SAMPLE_DATA);
  // 250 samples need three blocks per channel, and four channels make 12 requests.
  ASSERT_EQ(sent.size(), 12u);
  const int expected_counts[3] = {120, 120, 10};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(sent[i].Size, 6);
    // Channels are fetched one after the other. Request 7 asks for channel 2 from sample 120, and
    // request 11 for channel 3 from sample 240 with a count of 10.
    EXPECT_EQ(sent[i].Data[0], i / 3);                                          // channel
    EXPECT_EQ(sd::CINT24(sent[i].Data + 1), static_cast<int>(i % 3) * 120);    // first sample
    EXPECT_EQ(sd::CINT16(sent[i].Data + 4), expected_counts[i % 3]);           // count
  }
  // The first and last samples and the two on either side of a block boundary would expose a block
  // stored in the wrong place.
  for (int c = 0; c < 4; ++c)
    for (int i : {0, 119, 120, 249}) EXPECT_EQ(info->Samples[c][i], sd::sim::legacy_sample_value(c, i)) << c << "/" << i;

  const std::vector<TStatusInfo>& st = recorded().statuses;
  ASSERT_EQ(st.size(), 14u);  // header, 12 blocks, done
  EXPECT_STREQ(st.front().txt, "SampleInfo");
  EXPECT_EQ(st.front().total, 250);
  EXPECT_STREQ(st[1].txt, "Channel 1 of 4");
  // current is the running total within the channel: 120 after the first block, and 120 + 120 + 10
  // = 250 after the last.
  EXPECT_EQ(st[1].current, 120);
  EXPECT_STREQ(st[12].txt, "Channel 4 of 4");
  EXPECT_EQ(st[12].current, 250);
  EXPECT_STREQ(st.back().txt, "");
  EXPECT_EQ(st.back().current, 0);
  EXPECT_EQ(st.back().total, 1);
}

TEST_F(KelbryTransfers, AnAnswerForAnotherBlockIsRetried) {
  announce_samples(250, 1);
  static bool misplaced_once;
  misplaced_once = false;
  sim.set_responder(MSG_GET_SAMPLE_DATA, [](DeviceState& s, const TRadarMessage& r) {
    TRadarMessage asked = r;
    // The three bytes from Data + 1 hold the first sample asked for, so 120 marks the second
    // block. The flag spoils only its first answer, and the retry gets the right one.
    if (!misplaced_once && sd::CINT24(r.Data + 1) == 120) {
      misplaced_once = true;
      sd::set_INT24(asked.Data + 1, 0);  // the device answers with the first block again
    }
    return sd::sim::on_legacy_sample_block(s, asked);
  });
  auto info = std::make_unique<TSampleInfo>();
  std::int32_t err = -1;
  ASSERT_EQ(api().DownloadSamples(info.get(), &err), 1) << err;
  // Three blocks and one repeat.
  EXPECT_EQ(requests(MSG_GET_SAMPLE_DATA).size(), 4u);  // the second block twice
  // Sample 200 belongs to the block from 120 to 239, so its value must come from the repeated
  // answer.
  EXPECT_EQ(info->Samples[0][200], sd::sim::legacy_sample_value(0, 200));
}

TEST_F(KelbryTransfers, SetAbortFromTheStatusCallbackStopsTheDownload) {
  announce_samples(1000, 4);
  api().SetStatusCallback(
      [](PStatusInfo status) {
        // The total reaches 240 after the second block. The abort must take effect before a third
        // request goes out, hence the count of two below.
        if (std::string(status->txt) == "Channel 1 of 4" && status->current >= 240) api().SetAbort();
      },
      0);
  auto info = std::make_unique<TSampleInfo>();
  std::int32_t err = -1;
  EXPECT_EQ(api().DownloadSamples(info.get(), &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_ABORTED);
  EXPECT_EQ(requests(MSG_GET_SAMPLE_DATA).size(), 2u);

  // The next download starts with the flag cleared.
  announce_samples(10, 1);
  err = -1;
  EXPECT_EQ(api().DownloadSamples(info.get(), &err), 1) << err;
}

TEST_F(KelbryTransfers, TrackOfEightyPointsInBlocksOfEight) {
  sd::sim::Shot shot = *sd::sim::find_builtin_shot("driver");
  // The built-in track is dropped so that complete_shot produces one with the wanted number of
  // points.
  shot.track.clear();
  sd::sim::complete_shot(shot, 80);
  ASSERT_EQ(shot.track.size(), 80u);
  sim.trigger_shot(shot);
  // The download starts only once the simulator holds the shot and the library has acknowledged
  // it, so the two exchanges do not mix.
  ASSERT_TRUE(pump_until([&] { return sim.state().has_last_shot && requests(MSG_ACKED).size() >= 1; }));

  auto info = std::make_unique<TPrcInfo>();
  std::int32_t err = -1;
  ASSERT_EQ(api().DownloadPrc(info.get(), &err), 1) << err;
  const std::vector<TRadarMessage> sent = requests(MSG_GET_PRC);
  ASSERT_EQ(sent.size(), 10u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // Data[1] is the first point of the block, running 0, 8, 16 up to 72; Data[2] is the number of
    // points.
    EXPECT_EQ(sent[i].Data[1], 8 * i);
    EXPECT_EQ(sent[i].Data[2], 8);
  }
  EXPECT_EQ(info->NumChannels, 6);
  EXPECT_EQ(info->PrcPoint[79].n, 40 + 32 * 79);
  EXPECT_NEAR(info->PrcPoint[79].Time, shot.track[79].time, 1e-4);
  EXPECT_STREQ(recorded().statuses.front().txt, "PrcInfo");
  EXPECT_EQ(recorded().statuses.front().total, 80);
  EXPECT_EQ(recorded().statuses.back().total, 1);
}

TEST_F(KelbryTransfers, AShorterTrackFillsItsPointsAndTheRestStaysEmpty) {
  sd::sim::Shot shot = *sd::sim::find_builtin_shot("driver");
  shot.track.clear();
  sd::sim::complete_shot(shot, 21);  // blocks 16-23 hold 5 points, 24 on none
  sim.trigger_shot(shot);
  ASSERT_TRUE(pump_until([&] { return sim.state().has_last_shot && requests(MSG_ACKED).size() >= 1; }));

  auto info = std::make_unique<TPrcInfo>();
  std::int32_t err = -1;
  ASSERT_EQ(api().DownloadPrc(info.get(), &err), 1) << err;
  EXPECT_EQ(requests(MSG_GET_PRC).size(), 10u);  // every block answered at the first try
  EXPECT_EQ(info->PrcPoint[20].n, 40 + 32 * 20);
  EXPECT_NEAR(info->PrcPoint[20].Time, shot.track[20].time, 1e-4);
  // Point 21 shares a block with the last real point, while point 79 lies in a block without any.
  // make_unique zeroed the record, so both must still read 0.
  EXPECT_EQ(info->PrcPoint[21].n, 0);
  EXPECT_EQ(info->PrcPoint[79].n, 0);
}

TEST_F(KelbryTransfers, ClubDownloadStopsAtEightyPoints) {
  sim.set_responder(MSG_CLUB_RESULTS, [](DeviceState&, const TRadarMessage&) {
    TRadarMessage m = sd::sim::club_results_message(*sd::sim::find_builtin_shot("7-iron"));
    m.Data[0] = 95;  // more points than the record holds
    return Outcome{{sd::sim::Reply(m)}};
  });
  auto info = std::make_unique<TClubPrcInfo>();
  std::int32_t err = -1;
  ASSERT_EQ(api().DownloadClub(info.get(), &err), 1) << err;
  EXPECT_EQ(info->NumClubPrcPoints, 80);
  const std::vector<TRadarMessage> sent = requests(MSG_CLUB_PRC);
  // Club points are fetched one per request, with indexes 0 to 79; the announced 95 is cut to 80.
  ASSERT_EQ(sent.size(), 80u);
  EXPECT_EQ(sd::CINT16(sent.back().Data), 79);
  EXPECT_EQ(info->ClubPrc[79].n, 39);
  EXPECT_FLOAT_EQ(info->ClubPrc[79].X, 0.29f);
  EXPECT_FLOAT_EQ(info->ClubPrc[0].Time, -0.04f);
  EXPECT_STREQ(recorded().statuses.front().txt, "ClubInfo");
  EXPECT_EQ(recorded().statuses.front().total, 80);
  // Entry 0 is the header, so entry 80 belongs to the last point. current is a zero-based index
  // here, not a running total as in the sample download.
  EXPECT_EQ(recorded().statuses[80].current, 79);
}

}  // namespace
}  // namespace kelbry_test
