// The process-wide control object of the legacy library: the one serial link,
// the transmit message, the request engine, the dispatcher of received
// messages, the host's callbacks and the records handed to them.
//
// Threads: everything runs on the host's thread inside an export; the exports
// hold mutex() (recursive, so callbacks may call exports) for their whole
// call. Only the abort flag is also touched without it.
//
// Receiving: bytes are read in runs into one buffer and fed to the parser one
// at a time; a complete frame is dispatched before the next byte is looked
// at. A callback that waits for input again (a command, or the pump) carries
// on with the bytes left in the same buffer, so messages are always
// dispatched once and in the order they arrived.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "kelbry.h"
#include "kelbry/error_texts.h"
#include "kelbry/legacy_port.h"
#include "platform/control_window.h"
#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"

namespace sd::kelbry {

// The answer a request waits for; 0 is idle.
enum AwaitedReply : std::int32_t {
  kAwaitNone = 0,
  kAwaitAck = 1,
  kAwaitDeviceInfo = 2,
  kAwaitExamine = 3,
  kAwaitSelfTest = 4,
  kAwaitDetectionMode = 5,
  kAwaitLaunchLocation = 6,
  kAwaitShot = 7,
  kAwaitSampleInfo = 8,
  kAwaitSampleData = 9,
  kAwaitPrc = 10,
  kAwaitTilt = 11,
  kAwaitModelCoef = 12,
  kAwaitRadarState = 13,
  kAwaitParams = 14,
  kAwaitClub = 15,
  kAwaitReset = 16,
};

// What the answer of a request does to the armed flag when it is dispatched.
enum class ArmEffect { kNone, kArm, kDisarm };

inline constexpr int kStandardTimeoutMs = 1000;

class Control {
 public:
  // Created on first use with the port closed; destroyed when the library is unloaded.
  static Control& instance();

  Control();
  ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  std::recursive_mutex& mutex() { return mutex_; }

  // ---- Link ----
  bool set_comms(const TCommInfo& info, const RetErr& err);
  TCommInfo comms() const;
  int poll_fd() const { return port_.poll_fd(); }
  void set_form_visible(bool visible) { window_.set_visible(visible); }
  bool form_visible() const { return window_.visible(); }
  // The control window, made on the calling thread by the first export that
  // runs (never while the library is being loaded).
  void ensure_window() { window_.ensure_created(); }

  // ---- Callbacks ----
  void set_trigger_callback(TKelbryTriggerCallback cb) { trigger_cb_ = cb; trigger_enabled_ = true; }
  void set_message_callback(TKelbryMessageCallback cb) { message_cb_ = cb; message_enabled_ = true; }
  void set_text_callback(TKelbryTextCallback cb) { text_cb_ = cb; }
  void set_status_callback(TKelbryStatusCallback cb) { status_cb_ = cb; }

  // Calls the status callback, when set, with the status record after
  // applying `text` (null: keep), current and total.
  void report_status(const char* text, std::int32_t current, std::int32_t total);
  // The same, changing only current.
  void report_progress(std::int32_t current);

  // ---- Abort (any thread) ----
  void request_abort() { abort_.store(true, std::memory_order_relaxed); }
  void clear_abort() { abort_.store(false, std::memory_order_relaxed); }
  bool abort_requested() const { return abort_.load(std::memory_order_relaxed); }

  // ---- Requests ----
  // Fails with errBusy while a request waits.
  bool check_idle(const RetErr& err) const;
  // Fails with errPortNotOpen without an open port.
  bool check_port(const RetErr& err) const;
  // Sends `type` with `size` data bytes to the target and waits for the
  // answer `awaited` for (timeout_ms div 55) x 55 ms, dispatching what
  // arrives. Includes both checks. On true reply() holds the answer.
  bool request(std::uint8_t type, const std::uint8_t* data, std::size_t size, AwaitedReply awaited,
               int timeout_ms, const RetErr& err, ArmEffect effect = ArmEffect::kNone);
  // The answer of the last successful request, as it arrived.
  const TRadarMessage& reply() const { return reply_; }

  // ---- Unsolicited messages ----
  // Waits at most timeout_ms for input, then dispatches all that arrived.
  // Returns the messages dispatched; -1 without a port, when the port failed
  // (the device is gone) before anything was dispatched, or when nested too deeply.
  int process_messages(int timeout_ms);

  // ---- Records the commands and callbacks share ----
  TFlightResults& last_shot() { return last_shot_; }
  T3DPoint& hitting_location() { return hitting_location_; }
  bool armed() const { return armed_; }
  // The fixed buffer behind ErrorText, ExamineEnvironment and TestSelf.
  const char* set_result_text(const char* text);
  const char* result_text() const { return result_text_; }

 private:
  class Receiver final : public FrameSink {
   public:
    void frame_received(const TRadarMessage& message) override {
      frame = message;
      ready = true;
    }
    void framing_error(int) override {}  // bad frames are dropped silently
    TRadarMessage frame{};
    bool ready = false;
  };

  bool transmit(const TRadarMessage& message);
  void acknowledge(const TRadarMessage& message);
  // Reads what the port has (false when it failed) and parses/dispatches it.
  bool read_and_process();
  void process_buffered();
  void dispatch(const TRadarMessage& message);
  void complete(AwaitedReply code, const TRadarMessage& message);
  void deliver_text(const TRadarMessage& message);
  void deliver_shot(const TRadarMessage& message);
  void reset_receiver();

  std::recursive_mutex mutex_;
  std::atomic<bool> abort_{false};

  LegacyPort port_;
  std::int32_t port_number_ = 1;
  std::int32_t baud_rate_ = 115200;
  std::uint8_t target_id_ = ID_DSP;
  platform::ControlWindow window_;

  TKelbryTriggerCallback trigger_cb_ = nullptr;
  bool trigger_enabled_ = false;
  TKelbryMessageCallback message_cb_ = nullptr;
  bool message_enabled_ = false;
  TKelbryTextCallback text_cb_ = nullptr;
  TKelbryStatusCallback status_cb_ = nullptr;

  TFlightResults last_shot_{};
  T3DPoint hitting_location_{};
  TStatusInfo status_{};
  char text_buffer_[KELBRY_TEXT_BUFFER_SIZE] = {};
  char result_text_[64] = {};

  // Request state.
  TRadarMessage tx_message_{};
  FrameEncoder encoder_;
  AwaitedReply awaited_ = kAwaitNone;
  bool reply_received_ = false;
  ArmEffect arm_effect_ = ArmEffect::kNone;
  TRadarMessage reply_{};
  bool armed_ = false;

  // Receive state.
  Receiver receiver_;
  FrameParser parser_{receiver_, MAX_MSG_DATA};
  std::uint8_t rx_buffer_[1024] = {};
  std::size_t rx_pos_ = 0;
  std::size_t rx_len_ = 0;
  int dispatch_depth_ = 0;
  int dispatched_ = 0;
};

}  // namespace sd::kelbry
