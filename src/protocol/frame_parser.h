// Link framing, receive side: finds frames in a byte stream, undoes the
// escaping, checks the checksum and delivers each good frame.
//
// Errors (reported through FrameSink::framing_error, never fatal):
//   -1  start byte while a frame was open (the partial frame is dropped)
//   -2  checksum mismatch at the end byte
//   -3  end byte after fewer than 5 stored bytes
//   -4  plain byte while the receive buffer is full (the byte is dropped)
//   -5  escaped byte while the receive buffer is full (the byte is dropped)
//   -6  byte other than the start byte outside a frame (the byte is dropped)
//
// Guarantees, whatever the bytes and however they are split:
//   - the parser never reads or writes outside its own buffers and the input
//     range it is given, and never allocates;
//   - a delivered message carries only bytes of its own frame: a frame whose
//     type lacks IS_DATA has Size 0; otherwise Size is the smaller of the Size
//     byte and the payload bytes the frame really carried; Data beyond Size
//     and the reserved byte are zero;
//   - each good frame is delivered exactly once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sportdevice/radar_protocol.h"

namespace sd {

class FrameSink {
 public:
  virtual void frame_received(const TRadarMessage& message) = 0;
  virtual void framing_error(int code) = 0;

 protected:
  ~FrameSink() = default;
};

class FrameParser {
 public:
  static constexpr int kMaxRxSize = 2048;
  enum State : std::int32_t { msIDLE = 0, msIN_MSG = 1, msIN_PAD = 2 };

  // rx_size: bytes kept per frame, 512 (USB) or 2048 (COM port, TCP).
  FrameParser(FrameSink& sink, int rx_size);

  // One received byte.
  void MsgAddChar(std::uint8_t ch);

  // A run of received bytes; same result as MsgAddChar on each, in order.
  void feed(const std::uint8_t* data, std::size_t count);

  // Copies the last good frame into rm; returns whether one was pending and clears it.
  bool MsgGetPending(TRadarMessage& rm);

  State state() const { return MsgState; }
  void reset() { MsgState = msIDLE; MsgIndex = 0; }

 private:
  void store(std::uint8_t b, int overflow_code);
  void end_of_frame();

  FrameSink& sink_;
  int rx_size_;
  State MsgState = msIDLE;
  std::int32_t MsgIndex = 0;
  std::uint32_t weight_sum_ = 0;  // checksum weights of every stored byte
  int delivered_size_ = 0;  // Data of RadarMessage is zero from here on
  bool RadarMessagePending = false;
  TRadarMessage RadarMessage{};
  std::uint8_t MsgRxBuff[kMaxRxSize] = {};
};

}  // namespace sd
