#include "kelbry/control.h"

#include <algorithm>
#include <cstring>

#include "kelbry/legacy_decoders.h"
#include "platform/clock.h"

namespace sd::kelbry {

namespace {

constexpr int kTickMs = 55;
// Callbacks that pump again from inside a callback may nest this deep.
constexpr int kMaxDispatchDepth = 8;
// Reads per pump call, so a device that never stops sending cannot hold the host.
constexpr int kMaxReadsPerPump = 16;

class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

int ms_until(std::uint64_t deadline_ns) {
  const std::uint64_t now = platform::performance_counter_ns();
  if (now >= deadline_ns) return 0;
  return static_cast<int>((deadline_ns - now + 999999u) / 1000000u);
}

}  // namespace

Control& Control::instance() {
  static Control control;
  return control;
}

Control::Control() { set_result_text(""); }

Control::~Control() {
  window_.stop_watching();
  port_.close();
}

// ---- Link ------------------------------------------------------------------

bool Control::set_comms(const TCommInfo& info, const RetErr& err) {
  port_number_ = info.DeviceNo;
  baud_rate_ = info.BaudRate;
  target_id_ = info.TargetID;
  if (port_number_ < 0 || port_number_ > 255) return err.fail(errPortNotSupported);
  window_.stop_watching();
  port_.close();
  reset_receiver();
  if (port_number_ == 0) return true;
  if (!port_.open(port_number_, baud_rate_)) return err.fail(errPortNotOpen);
  // Where the window receives the port's input, it hands it back here on its thread.
  window_.watch(port_.serial(), [this] {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return read_and_process();
  });
  return true;
}

TCommInfo Control::comms() const {
  TCommInfo info{};
  info.DeviceNo = port_number_;
  info.BaudRate = baud_rate_;
  info.TargetID = target_id_;
  return info;
}

void Control::reset_receiver() {
  parser_.reset();
  receiver_.ready = false;
  rx_pos_ = rx_len_ = 0;
}

// ---- Status ----------------------------------------------------------------

void Control::report_status(const char* text, std::int32_t current, std::int32_t total) {
  if (status_cb_ == nullptr) return;
  if (text != nullptr) {
    const std::size_t n = std::min(std::strlen(text), sizeof status_.txt - 1);
    std::memcpy(status_.txt, text, n);
    status_.txt[n] = '\0';
  }
  status_.current = current;
  status_.total = total;
  status_cb_(&status_);
}

void Control::report_progress(std::int32_t current) { report_status(nullptr, current, status_.total); }

const char* Control::set_result_text(const char* text) {
  const std::size_t n = std::min(std::strlen(text), sizeof result_text_ - 1);
  std::memcpy(result_text_, text, n);
  result_text_[n] = '\0';
  return result_text_;
}

// ---- Requests --------------------------------------------------------------

bool Control::check_idle(const RetErr& err) const {
  return awaited_ == kAwaitNone ? true : err.fail(errBusy);
}

bool Control::check_port(const RetErr& err) const { return port_.is_open() ? true : err.fail(errPortNotOpen); }

bool Control::transmit(const TRadarMessage& message) {
  if (!encoder_.TxMessage(message)) return false;  // Size above 255
  return port_.write_frame(encoder_.data(), static_cast<std::size_t>(encoder_.size()));
}

bool Control::request(std::uint8_t type, const std::uint8_t* data, std::size_t size, AwaitedReply awaited,
                      int timeout_ms, const RetErr& err, ArmEffect effect) {
  if (!check_idle(err) || !check_port(err)) return false;
  if (size > static_cast<std::size_t>(FrameEncoder::kMaxPayload)) return err.fail(errTxFail);

  tx_message_ = TRadarMessage{};
  tx_message_.Destination = target_id_;
  tx_message_.From = MY_ID;
  tx_message_.MsgType = type;
  tx_message_.Size = static_cast<std::uint16_t>(size);
  if (size > 0) std::memcpy(tx_message_.Data, data, size);

  reply_received_ = false;
  awaited_ = awaited;
  arm_effect_ = effect;

  std::int32_t failure = errNoAck;
  if (!transmit(tx_message_)) {
    failure = errTxFail;
  } else {
    // The wait lasts whole 55 ms ticks, as it always has: 1000 ms gives 990 ms.
    const std::uint64_t ticks = timeout_ms > 0 ? static_cast<std::uint64_t>(timeout_ms / kTickMs) : 0;
    const std::uint64_t deadline = platform::performance_counter_ns() + ticks * kTickMs * 1000000u;
    for (;;) {
      process_buffered();
      if (reply_received_ || awaited_ == kAwaitNone) break;
      const int left = ms_until(deadline);
      if (left <= 0) break;
      if (window_.pumps_messages()) {
        // Received bytes arrive as the window's messages; other messages of
        // the thread are dispatched meanwhile, as a waiting window would.
        window_.pump(left, [&] { return reply_received_ || awaited_ == kAwaitNone || !port_.is_open(); });
        if (!port_.is_open()) break;
        continue;
      }
      if (port_.wait_input(left) == LegacyPort::Input::kTimedOut) continue;
      if (!read_and_process()) break;  // the port failed or was closed by a callback
    }
  }
  const bool ok = reply_received_;
  awaited_ = kAwaitNone;
  reply_received_ = false;
  arm_effect_ = ArmEffect::kNone;
  return ok ? true : err.fail(failure);
}

// ---- Receiving -------------------------------------------------------------

bool Control::read_and_process() {
  if (!port_.is_open()) return false;
  process_buffered();  // only a nested caller can find bytes left here
  const long n = port_.read(rx_buffer_, sizeof rx_buffer_);
  if (n < 0) return false;
  rx_pos_ = 0;
  rx_len_ = static_cast<std::size_t>(n);
  process_buffered();
  return true;
}

void Control::process_buffered() {
  while (rx_pos_ < rx_len_) {
    parser_.MsgAddChar(rx_buffer_[rx_pos_++]);
    if (!receiver_.ready) continue;
    receiver_.ready = false;
    // A copy: a callback that pumps again may receive the next frame meanwhile.
    const TRadarMessage message = receiver_.frame;
    try {
      dispatch(message);
    } catch (...) {
      // A failure while handling one message skips it; the stream goes on.
    }
  }
}

int Control::process_messages(int timeout_ms) {
  if (!port_.is_open() || dispatch_depth_ >= kMaxDispatchDepth) return -1;
  const int before = dispatched_;
  process_buffered();
  if (port_.wait_input(std::max(timeout_ms, 0)) == LegacyPort::Input::kReady) {
    for (int i = 0; i < kMaxReadsPerPump; ++i) {
      if (!read_and_process()) return dispatched_ > before ? dispatched_ - before : -1;  // hung up or closed
      if (rx_len_ == 0) break;
    }
  }
  return dispatched_ - before;
}

void Control::dispatch(const TRadarMessage& message) {
  if (message.Destination != MY_ID || message.From != target_id_) return;
  DepthGuard depth(dispatch_depth_);
  ++dispatched_;
  switch (message.MsgType & 0x7F) {
    case MSG_ACKED: complete(kAwaitAck, message); break;
    case MSG_PARM_SET: complete(kAwaitParams, message); break;  // the answer to a parameter read
    case MSG_LAUNCH_LOCATION: complete(kAwaitLaunchLocation, message); break;
    case MSG_DETECTION_MODE: complete(kAwaitDetectionMode, message); break;
    case MSG_EXAMINE: complete(kAwaitExamine, message); break;
    case MSG_SELF_TEST: complete(kAwaitSelfTest, message); break;
    case MSG_MODEL_COEF: complete(kAwaitModelCoef, message); break;
    case MSG_RADAR_STATE: complete(kAwaitRadarState, message); break;
    case MSG_IAP_RESET: complete(kAwaitReset, message); break;
    case MSG_TILT_ANGLE:
    case MSG_TILT_STORE: complete(kAwaitTilt, message); break;
    case MSG_TEXT: deliver_text(message); break;
    case MSG_DSP_INFO: complete(kAwaitDeviceInfo, message); break;
    case MSG_DIST_RESULTS: deliver_shot(message); break;
    case MSG_SAMPLE_INFO: complete(kAwaitSampleInfo, message); break;
    case MSG_GET_SAMPLE_DATA: complete(kAwaitSampleData, message); break;
    case MSG_GET_PRC: complete(kAwaitPrc, message); break;
    case MSG_CLUB_RESULTS:
    case MSG_CLUB_PRC: complete(kAwaitClub, message); break;
    default: {
      if (message_enabled_ && message_cb_ != nullptr) {
        TRadarMessage copy = message;
        message_cb_(&copy);
      }
      break;
    }
  }
}

void Control::complete(AwaitedReply code, const TRadarMessage& message) {
  // The first answer stays: a later message of the same kind never replaces it.
  if (awaited_ != code || reply_received_) return;
  reply_ = message;
  reply_received_ = true;
  // The armed state changes here, so a shot right behind the acknowledgement already sees it.
  if (arm_effect_ == ArmEffect::kArm) armed_ = true;
  if (arm_effect_ == ArmEffect::kDisarm) armed_ = false;
}

void Control::deliver_text(const TRadarMessage& message) {
  if (text_cb_ == nullptr) return;
  const std::size_t limit = std::min<std::size_t>({message.Size, MAX_TEXT_INFO_LEN, sizeof message.Data});
  std::size_t n = 0;
  for (std::size_t i = 0; i < limit && message.Data[i] != 0; ++i) {
    const std::uint8_t c = message.Data[i];
    if (c >= 32 && c <= 126 && n < sizeof text_buffer_ - 1) text_buffer_[n++] = static_cast<char>(c);
  }
  text_buffer_[n] = '\0';
  text_cb_(text_buffer_);
}

void Control::deliver_shot(const TRadarMessage& message) {
  if (awaited_ == kAwaitShot) {
    complete(kAwaitShot, message);
    armed_ = false;
    return;
  }
  acknowledge(message);
  decode_shot(last_shot_, message, hitting_location_);
  const bool deliver = armed_ && trigger_enabled_ && trigger_cb_ != nullptr;
  // Cleared before the call, so a callback that arms again stays armed.
  armed_ = false;
  if (deliver) trigger_cb_(&last_shot_);
}

void Control::acknowledge(const TRadarMessage& message) {
  TRadarMessage ack{};
  ack.Destination = target_id_;
  ack.From = MY_ID;
  ack.MsgType = MSG_ACKED;
  ack.Size = 2;
  ack.Data[0] = MY_ID;
  ack.Data[1] = static_cast<std::uint8_t>(message.MsgType & ~IS_DATA);
  (void)transmit(ack);  // a lost acknowledgement only makes the device send again
}

}  // namespace sd::kelbry
