/*
 * Supplies the transport tests with messages, their encoded frames, and a thread-safe record of
 * callbacks. The static callbacks turn the tag back into the Recorder, append under its lock and
 * then notify, which wakes a test thread blocked in wait(). Frames go through the real
 * FrameEncoder and FrameParser. The recorder must outlive the callbacks of the device it is
 * attached to, since the tag is its bare address.
 */
#include "transport/test/transport_fixture.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"

namespace sd::testing {

TRadarMessage make_message(std::uint8_t destination, std::uint8_t type, const std::vector<std::uint8_t>& payload) {
  TRadarMessage m{};
  m.Destination = destination;
  m.From = MY_ID;
  m.MsgType = type;
  m.Size = static_cast<std::uint16_t>(payload.size());
  // The payload must fit m.Data, as the copy is bounded only by the payload's own size. An empty
  // one is skipped because its data() may be null.
  if (!payload.empty()) std::memcpy(m.Data, payload.data(), payload.size());
  return m;
}

std::vector<std::uint8_t> frame_of(const TRadarMessage& message) {
  FrameEncoder encoder;
  // A message the encoder refuses gives an empty vector, not a partial frame.
  if (!encoder.TxMessage(message)) return {};
  return {encoder.data(), encoder.data() + encoder.size()};
}

namespace {
struct CollectingSink final : FrameSink {
  std::vector<TRadarMessage> frames;
  std::vector<int>* errors = nullptr;
  void frame_received(const TRadarMessage& m) override { frames.push_back(m); }
  void framing_error(int code) override {
    if (errors != nullptr) errors->push_back(code);
  }
};
}  // namespace

std::vector<TRadarMessage> frames_in(const std::vector<std::uint8_t>& bytes, std::vector<int>* errors) {
  CollectingSink sink;
  sink.errors = errors;
  // The parser starts afresh on each call, so a frame split over two calls is not joined; pass the
  // whole stream at once.
  FrameParser parser(sink, FrameParser::kMaxRxSize);
  if (!bytes.empty()) parser.feed(bytes.data(), bytes.size());
  return sink.frames;
}

// Only the difference between two calls is meaningful, and only while the same threads live: a
// thread that ends takes its count out of the sum.
long long other_threads_wakeups() {
  const std::string self = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
  long long total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    // The caller's own sleeps, such as those in Recorder::wait, must not count.
    if (task.path().filename() == self) continue;
    // If the thread has ended since the listing, the open fails, the loop reads nothing and it
    // adds 0.
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      const std::string key = "voluntary_ctxt_switches:";
      // Matching from column 0 keeps out the nonvoluntary_ctxt_switches line, which contains the
      // same text.
      if (line.compare(0, key.size(), key) == 0) total += std::stoll(line.substr(key.size()));
    }
  }
  return total;
}

bool same_message(const TRadarMessage& a, const TRadarMessage& b) {
  // IS_DATA is implied by a payload, so type 0x37 with one byte equals 0x37 | IS_DATA with that
  // byte. Without a payload the types must match exactly.
  const std::uint8_t type_a = a.Size > 0 ? (a.MsgType | IS_DATA) : a.MsgType;
  const std::uint8_t type_b = b.Size > 0 ? (b.MsgType | IS_DATA) : b.MsgType;
  return a.Destination == b.Destination && type_a == type_b && a.Size == b.Size &&
         std::memcmp(a.Data, b.Data, a.Size) == 0;
}

void Recorder::attach(TSportDevice& device) {
  device.SetTag(tag());
  device.SetOnMessageReceived(&Recorder::OnReceived);
  device.SetOnMessageSent(&Recorder::OnSent);
  device.SetOnCommsReadError(&Recorder::OnReadError);
  device.SetOnCommsWriteError(&Recorder::OnWriteError);
  device.SetOnCommsBlockingWriteError(&Recorder::OnBlockingWriteError);
}

void Recorder::OnReceived(const TRadarMessage* message, TransportTag tag) {
  Recorder& r = from(tag);
  std::function<void(const TRadarMessage&)> action;
  {
    std::lock_guard<std::mutex> l(r.lock);
    r.received.push_back(*message);
    // Copied under the lock but run after it is released, so the action may itself call wait() or
    // set_on_received() without deadlocking on the non-recursive mutex.
    action = r.on_received_;
  }
  r.changed.notify_all();
  if (action) action(*message);
}

void Recorder::OnSent(const TRadarMessage* message, TransportTag tag) {
  Recorder& r = from(tag);
  std::function<void(const TRadarMessage&)> action;
  {
    std::lock_guard<std::mutex> l(r.lock);
    r.sent.push_back(*message);
    action = r.on_sent_;
  }
  r.changed.notify_all();
  if (action) action(*message);
}

void Recorder::OnReadError(std::int32_t code, TransportTag tag) {
  Recorder& r = from(tag);
  {
    std::lock_guard<std::mutex> l(r.lock);
    r.read_errors.push_back(code);
  }
  r.changed.notify_all();
}

void Recorder::OnWriteError(std::int32_t code, TransportTag tag) {
  Recorder& r = from(tag);
  {
    std::lock_guard<std::mutex> l(r.lock);
    r.write_errors.push_back(code);
  }
  r.changed.notify_all();
}

void Recorder::OnBlockingWriteError(std::int32_t code, TransportTag tag) {
  Recorder& r = from(tag);
  {
    std::lock_guard<std::mutex> l(r.lock);
    r.blocking_errors.push_back(code);
  }
  r.changed.notify_all();
}

bool Recorder::wait(const std::function<bool()>& done, int timeout_ms) {
  std::unique_lock<std::mutex> l(lock);
  // A condition that already holds returns at once; on timeout the result is what done gives then.
  // Since done runs with the lock held, it must not take it again.
  return changed.wait_for(l, std::chrono::milliseconds(timeout_ms), done);
}

void Recorder::set_on_received(std::function<void(const TRadarMessage&)> action) {
  std::lock_guard<std::mutex> l(lock);
  on_received_ = std::move(action);
}

void Recorder::set_on_sent(std::function<void(const TRadarMessage&)> action) {
  std::lock_guard<std::mutex> l(lock);
  on_sent_ = std::move(action);
}

void Gate::open() {
  {
    std::lock_guard<std::mutex> l(m_);
    // Never reset, so a wait that begins after open() returns true immediately.
    open_ = true;
  }
  cv_.notify_all();
}

bool Gate::wait_open(int timeout_ms) {
  std::unique_lock<std::mutex> l(m_);
  return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [this] { return open_; });
}

}  // namespace sd::testing
