// A link whose peer goes away (TCP close or reset, a COM port that hangs up):
// the loss is reported once, the reader then sleeps until closed, and every
// send fails at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "transport/test/open_link.h"

namespace sd::testing {
namespace {

struct LossCase {
  const char* name;
  LinkKind kind;
  OpenLink::Loss how;
};

const LossCase kLossCases[] = {
    {"TcpPeerCloses", LinkKind::kTcp, OpenLink::Loss::kClose},
    {"TcpPeerResets", LinkKind::kTcp, OpenLink::Loss::kReset},
    {"ComPortHangsUp", LinkKind::kComPort, OpenLink::Loss::kClose},
};

class LinkLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(LinkLoss, ReportedOnceThenQuietAndEverySendFailsAtOnce) {
  Recorder rec;
  OpenLink link(GetParam().kind, rec);
  ASSERT_TRUE(link.ok());
  ASSERT_TRUE(link.peer_send(frame_of(make_message(MY_ID, 0x50, {1}))));
  ASSERT_TRUE(rec.wait([&] { return rec.received.size() == 1; }));

  link.lose_peer(GetParam().how);
  ASSERT_TRUE(rec.wait([&] { return !rec.read_errors.empty(); }));
  const long long wakeups0 = other_threads_wakeups();
  // Nothing more is reported, and the link's threads sleep (a reader polling
  // every millisecond would wake about 200 times in this window).
  EXPECT_FALSE(rec.wait([&] { return rec.read_errors.size() > 1; }, 200));
  EXPECT_LT(other_threads_wakeups() - wakeups0, 40);
  {
    std::lock_guard<std::mutex> l(rec.lock);
    ASSERT_EQ(rec.read_errors.size(), 1u);
    EXPECT_EQ(rec.read_errors[0], 0);
  }

  // Still open until closed, but nothing can be sent.
  EXPECT_TRUE(link.device().IsOpen());
  const TRadarMessage m = make_message(ID_DSP, 0x37, {2});
  EXPECT_FALSE(link.device().SendMessageBlocking(&m));
  EXPECT_FALSE(link.device().SendMessage(&m));
  {
    std::lock_guard<std::mutex> l(rec.lock);
    EXPECT_TRUE(rec.blocking_errors.empty());
    EXPECT_TRUE(rec.write_errors.empty());
  }
  const auto t1 = std::chrono::steady_clock::now();
  link.device().Close();
  EXPECT_LT(ms_since(t1), 500);
  EXPECT_FALSE(link.device().IsOpen());
}

// Closing and opening again gives a working link (TCP: the listener accepts a new peer).
TEST(LinkLossTcp, ReopenAfterTheLossWorks) {
  Recorder rec;
  OpenLink link(LinkKind::kTcp, rec);
  ASSERT_TRUE(link.ok());
  link.lose_peer(OpenLink::Loss::kClose);
  ASSERT_TRUE(rec.wait([&] { return !rec.read_errors.empty(); }));
  ASSERT_TRUE(link.reopen());
  const TRadarMessage m = make_message(ID_DSP, 0x37, {3});
  EXPECT_TRUE(link.device().SendMessageBlocking(&m));
  EXPECT_EQ(frames_in(link.peer_receive(frame_of(m).size(), 5000)).size(), 1u);
  ASSERT_TRUE(link.peer_send(frame_of(make_message(MY_ID, 0x51, {4}))));
  EXPECT_TRUE(rec.wait([&] { return rec.received.size() == 1; }));
  std::lock_guard<std::mutex> l(rec.lock);
  EXPECT_EQ(rec.read_errors.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkLoss, ::testing::ValuesIn(kLossCases),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sd::testing
