// Behaviour every link kind shares, run over a real loopback TCP connection
// and a real pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "transport/test/open_link.h"

namespace sd::testing {
namespace {

// Runs each test once per link kind against a live peer. The recorder is declared before the link
// and so destroyed after it, which keeps the callbacks' target alive until the transport is gone.
class LinkBehaviour : public ::testing::TestWithParam<LinkKind> {
 protected:
  void SetUp() override {
    link_ = std::make_unique<OpenLink>(GetParam(), rec_);
    ASSERT_TRUE(link_->ok());
  }
  TSportDevice& dev() { return link_->device(); }
  // Frames that reach the peer within timeout_ms (stops early once `count` are in).
  std::vector<TRadarMessage> peer_frames(std::size_t count, int timeout_ms = 5000) {
    std::vector<std::uint8_t> bytes;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<TRadarMessage> frames;
    while (frames.size() < count && ms_since(t0) < timeout_ms) {
      auto more = link_->peer_receive(1, static_cast<int>(timeout_ms - ms_since(t0)));
      // Bytes pile up and are decoded again from the start each time, so a frame split over
      // several receives is still found. The result may hold fewer frames than asked for on
      // timeout, so callers check the size.
      bytes.insert(bytes.end(), more.begin(), more.end());
      frames = frames_in(bytes);
    }
    return frames;
  }

  Recorder rec_;
  std::unique_ptr<OpenLink> link_;
};

// Carriage return, XON, XOFF and line feed must pass a serial line untouched,
// as must every byte value the framing escapes.
const std::vector<std::uint8_t> kLineControlBytes = {0x0D, 0x11, 0x13, 0x0A, 0x0D, 0x0A, 0xF0, 0xF1,
                                                     0xFD, 0xFA, 0x03, 0x1A, 0x7F, 0x00, 0xFF, 0x1C};

TEST_P(LinkBehaviour, FramesPassBothWaysUnchanged) {
  const TRadarMessage blocking = make_message(ID_DSP, MSG_CONNECT, kLineControlBytes);
  const TRadarMessage queued = make_message(ID_AVR, 0x21, {0x11, 0x13, 0x0D, 0x0A});
  ASSERT_TRUE(dev().SendMessageBlocking(&blocking));
  ASSERT_TRUE(dev().SendMessage(&queued));
  const auto frames = peer_frames(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(same_message(frames[0], blocking));
  EXPECT_TRUE(same_message(frames[1], queued));
  // The peer can have the frame before the writer thread raises its callback, hence the wait.
  ASSERT_TRUE(rec_.wait([&] { return rec_.sent.size() == 1; }));
  EXPECT_EQ(rec_.sent[0].MsgType, 0x21 | IS_DATA);  // the copy as encoded

  const TRadarMessage inbound = make_message(MY_ID, 0x41, kLineControlBytes);
  ASSERT_TRUE(link_->peer_send(frame_of(inbound)));
  ASSERT_TRUE(rec_.wait([&] { return rec_.received.size() == 1; }));
  EXPECT_TRUE(same_message(rec_.received[0], inbound));
  EXPECT_TRUE(rec_.read_errors.empty());
  EXPECT_TRUE(rec_.blocking_errors.empty());
}

TEST_P(LinkBehaviour, BadInputNeverLosesTheGoodFrameThatFollows) {
  const TRadarMessage good = make_message(MY_ID, 0x42, {1, 2, 3});
  std::vector<std::uint8_t> bad_checksum = frame_of(good);
  // Flips one bit in the second-last byte, leaving the frame's length and closing byte as they
  // were.
  bad_checksum[bad_checksum.size() - 2] ^= 0x01;
  std::vector<std::uint8_t> oversized = {MSG_HEAD};
  // With head and tail this makes 3002 bytes, more than one 2048-byte TCP read, so the parser has
  // to carry the overlong frame across reads.
  oversized.insert(oversized.end(), 3000, 0x55);
  oversized.push_back(MSG_TAIL);
  const std::vector<std::uint8_t> garbage = {0x01, 0x02, 0x03};
  const auto split = frame_of(good);

  for (const auto& bytes : {garbage, bad_checksum, oversized}) ASSERT_TRUE(link_->peer_send(bytes));
  // The first three bytes go out alone, so the reader may see the frame in two pieces. The yield
  // makes that likelier but does not force it; the test holds either way.
  ASSERT_TRUE(link_->peer_send({split.begin(), split.begin() + 3}));
  std::this_thread::yield();
  ASSERT_TRUE(link_->peer_send({split.begin() + 3, split.end()}));
  ASSERT_TRUE(link_->peer_send(frame_of(good)));

  ASSERT_TRUE(rec_.wait([&] { return rec_.received.size() == 2; }));
  EXPECT_TRUE(same_message(rec_.received[0], good));
  EXPECT_TRUE(same_message(rec_.received[1], good));
  // Looks for each code anywhere in the list, so neither their order nor repeated reports matter.
  for (int code : {-6, -2, -4}) {
    EXPECT_NE(std::find(rec_.read_errors.begin(), rec_.read_errors.end(), code), rec_.read_errors.end()) << code;
  }
}

// The gate holds the writer inside its first sent callback, so nothing leaves the queue while it
// is filled. On TCP, with a limit of 5, one message is in the callback, five wait and the seventh
// send is refused.
TEST_P(LinkBehaviour, QueueLimitThenCloseDropsWhatWaits) {
  Gate gate;
  std::atomic<int> in_callback{0};
  rec_.set_on_sent([&](const TRadarMessage&) {
    ++in_callback;
    gate.wait_open();
  });
  const TRadarMessage m = make_message(ID_DSP, 0x30, {7});
  ASSERT_TRUE(dev().SendMessage(&m));
  ASSERT_TRUE(rec_.wait([&] { return !rec_.sent.empty(); }));  // the writer now sits in its callback
  for (int i = 0; i < link_->queue_limit(); ++i) EXPECT_TRUE(dev().SendMessage(&m)) << i;
  EXPECT_FALSE(dev().SendMessage(&m));

  // Close joins the writer, which is stuck at the gate, so it needs its own thread.
  auto closed = std::async(std::launch::async, [&] { dev().Close(); });
  const auto t0 = std::chrono::steady_clock::now();
  while (dev().IsOpen() && ms_since(t0) < 5000) std::this_thread::yield();
  // Opened only once the transport reads as closed (or after 5 s); earlier, the writer could go on
  // to send the next queued message.
  gate.open();
  const auto released = std::chrono::steady_clock::now();
  ASSERT_EQ(closed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_LT(ms_since(released), 500);
  EXPECT_EQ(in_callback.load(), 1);
  // Asks for two frames so that a wrongly sent second one would show up within the 300 ms.
  EXPECT_EQ(peer_frames(2, 300).size(), 1u);  // only the first was sent
  EXPECT_FALSE(dev().SendMessage(&m));
}

TEST_P(LinkBehaviour, IdleCloseIsPromptAndReopenWorks) {
  const auto t0 = std::chrono::steady_clock::now();
  dev().Close();
  EXPECT_LT(ms_since(t0), 500);
  EXPECT_FALSE(dev().IsOpen());
  ASSERT_TRUE(link_->reopen());
  const TRadarMessage m = make_message(ID_DSP, 0x31, {});
  ASSERT_TRUE(dev().SendMessageBlocking(&m));
  const auto frames = peer_frames(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(same_message(frames[0], m));
}

TEST_P(LinkBehaviour, ReceivedCallbackMayQueueAnAcknowledgement) {
  const TRadarMessage ack = make_message(ID_DSP, MSG_ACKED, {});
  // Runs on the reader thread under its callback lock, so the send must not wait for the reader;
  // queueing a copy for the writer does not.
  rec_.set_on_received([&](const TRadarMessage&) { EXPECT_TRUE(dev().SendMessage(&ack)); });
  ASSERT_TRUE(link_->peer_send(frame_of(make_message(MY_ID, 0x43, {9}))));
  const auto frames = peer_frames(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_TRUE(same_message(frames[0], ack));
}

// A second function with the same effect, so the test swaps the function pointer as well as the
// tag; the tag decides which recorder gets the message.
void OtherReceived(const TRadarMessage* m, TransportTag tag) { Recorder::OnReceived(m, tag); }

TEST_P(LinkBehaviour, CallbackAndTagChangedWhileOpenTakeEffectForTheNextEvent) {
  ASSERT_TRUE(link_->peer_send(frame_of(make_message(MY_ID, 0x44, {1}))));
  ASSERT_TRUE(rec_.wait([&] { return rec_.received.size() == 1; }));

  Recorder other;
  dev().SetTag(other.tag());
  dev().SetOnMessageReceived(&OtherReceived);
  ASSERT_TRUE(link_->peer_send(frame_of(make_message(MY_ID, 0x45, {2}))));
  ASSERT_TRUE(other.wait([&] { return other.received.size() == 1; }));
  EXPECT_EQ(other.received[0].MsgType, 0x45 | IS_DATA);

  dev().SetOnMessageReceived(nullptr);
  ASSERT_TRUE(link_->peer_send(frame_of(make_message(MY_ID, 0x46, {3}))));
  const TRadarMessage probe = make_message(ID_DSP, 0x32, {});
  ASSERT_TRUE(dev().SendMessageBlocking(&probe));  // the link still works
  ASSERT_EQ(peer_frames(1).size(), 1u);
  // The tag still points at the local recorder, which dies at the end of this test, before the
  // fixture's link. Closing here joins both threads, so no callback can reach it later and the
  // counts below are final.
  dev().Close();
  EXPECT_EQ(other.received.size(), 1u);
  EXPECT_EQ(rec_.received.size(), 1u);
}

TEST_P(LinkBehaviour, ClosedTransportRefusesSends) {
  dev().Close();
  const TRadarMessage m = make_message(ID_DSP, 0x33, {1});
  const std::uint8_t raw[2] = {1, 2};
  EXPECT_FALSE(dev().SendMessage(&m));
  EXPECT_FALSE(dev().SendMessageBlocking(&m));
  EXPECT_FALSE(dev().SendRawBlocking(raw, 2));
  EXPECT_FALSE(dev().SetBaud(9600));
  // One zero for each of the two blocking sends; the refused queued send and speed change report
  // nothing.
  EXPECT_EQ(rec_.blocking_errors, (std::vector<int>{0, 0}));
  EXPECT_TRUE(rec_.write_errors.empty());
}

TEST_P(LinkBehaviour, RecordTooLargeToFrameIsRefused) {
  // One byte over the limit: 256 data bytes are refused by both kinds of send, while 255 pass
  // below. These refusals raise no error callback, unlike sends on a closed transport.
  TRadarMessage m = make_message(ID_DSP, 0x34, std::vector<std::uint8_t>(256, 0xF0));
  EXPECT_FALSE(dev().SendMessage(&m));
  EXPECT_FALSE(dev().SendMessageBlocking(&m));
  m.Size = MAX_MSG_DATA;
  EXPECT_FALSE(dev().SendMessageBlocking(&m));
  m.Size = 255;  // the largest frame, every byte escaped
  ASSERT_TRUE(dev().SendMessageBlocking(&m));
  const auto frames = peer_frames(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Size, 255);
  EXPECT_TRUE(rec_.blocking_errors.empty());
}

TEST_P(LinkBehaviour, SecondTransportOnTheSameDevice) {
  // A COM port is exclusive; a TCP listener takes any number of clients.
  EXPECT_EQ(link_->open_second_transport(), GetParam() == LinkKind::kTcp);
}

// Close runs on the reader thread here and cannot join it, yet the transport must read as closed
// before the callback returns. The second frame may already be in the reader's buffer and must
// still not be delivered.
TEST_P(LinkBehaviour, CloseFromTheReceivedCallbackThenReopen) {
  std::atomic<bool> closed_inside{false};
  rec_.set_on_received([&](const TRadarMessage&) {
    dev().Close();
    closed_inside = !dev().IsOpen();
  });
  ASSERT_TRUE(link_->peer_send(frame_of(make_message(MY_ID, 0x47, {}))));
  ASSERT_TRUE(link_->peer_send(frame_of(make_message(MY_ID, 0x48, {}))));
  ASSERT_TRUE(rec_.wait([&] { return !rec_.received.empty(); }));
  // The message can be recorded before Close has finished in the callback, so the flag is awaited
  // separately.
  const auto t0 = std::chrono::steady_clock::now();
  while (!closed_inside && ms_since(t0) < 5000) std::this_thread::yield();
  EXPECT_TRUE(closed_inside);
  // The next call from this thread finishes the teardown; the device can be opened again.
  bool reopened = false;
  while (!(reopened = link_->reopen()) && ms_since(t0) < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(reopened);
  EXPECT_EQ(rec_.received.size(), 1u);  // nothing delivered after the close
}

TEST_P(LinkBehaviour, CloseFromTheSentCallback) {
  rec_.set_on_sent([&](const TRadarMessage&) { dev().Close(); });
  const TRadarMessage m = make_message(ID_DSP, 0x35, {});
  ASSERT_TRUE(dev().SendMessage(&m));
  ASSERT_TRUE(rec_.wait([&] { return !rec_.sent.empty(); }));
  // Close runs on the writer thread, possibly after the wait above has returned, so the state is
  // polled.
  const auto t0 = std::chrono::steady_clock::now();
  while (dev().IsOpen() && ms_since(t0) < 5000) std::this_thread::yield();
  EXPECT_FALSE(dev().IsOpen());
  EXPECT_FALSE(dev().SendMessage(&m));
}

// The callback deletes the transport whose reader thread is running it, so that thread must finish
// without its owner. The recorder and the atomics belong to the test and outlive the transport.
TEST_P(LinkBehaviour, DestroyedFromItsOwnCallback) {
  std::unique_ptr<TSportDevice> owned = link_->release_device();
  std::atomic<TSportDevice*> device{owned.release()};
  std::atomic<bool> destroyed{false};
  rec_.set_on_received([&](const TRadarMessage&) {
    // The exchange hands the pointer to one callback only; another would get null, and deleting
    // null does nothing.
    delete device.exchange(nullptr);
    destroyed = true;
  });
  ASSERT_TRUE(link_->peer_send(frame_of(make_message(MY_ID, 0x49, {}))));
  const auto t0 = std::chrono::steady_clock::now();
  while (!destroyed && ms_since(t0) < 5000) std::this_thread::yield();
  ASSERT_TRUE(destroyed);
  // The threads finish on their own and release the device: it opens again.
  bool reopened = false;
  // The fixture's own device is gone, so a new transport is opened. On the exclusive COM port this
  // succeeds only once the old threads have released it, hence the retries.
  while (!(reopened = link_->open_second_transport()) && ms_since(t0) < 5000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(reopened);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkBehaviour, ::testing::Values(LinkKind::kTcp, LinkKind::kComPort),
                         [](const auto& info) { return link_name(info.param); });

}  // namespace
}  // namespace sd::testing
