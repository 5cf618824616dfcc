// Link framing, transmit side: one TRadarMessage becomes one frame
//   F0, escaped(Destination, MY_ID, MsgType|IS_DATA, Size, Data..., checksum hi, lo), F1
// where F0, F1, FD and FA inside the frame are sent as FD followed by 1, 2, 3, 4,
// and the checksum is the 16-bit sum of the escaped body bytes as sent.
//
// Guarantee: the encoder never writes past its buffer, whatever the record
// holds. The buffer holds the worst case (a 255-byte payload made only of
// reserved values); a record with Size above 255 is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sportdevice/radar_protocol.h"

namespace sd {

class FrameEncoder {
 public:
  static constexpr int kMaxPayload = 255;
  static constexpr int kBufferSize = 524;  // 8 + 255 + 261 escapes

  // Encodes `RadarMessage`; false (and an empty frame) when its Size exceeds
  // 255. `sent` (optional) receives the copy as encoded: From as given,
  // MsgType with IS_DATA set when Size > 0.
  [[nodiscard]] bool TxMessage(const TRadarMessage& RadarMessage, TRadarMessage* sent = nullptr) {
    return encode(RadarMessage, MY_ID, sent);
  }

  // The device side of the link (the simulator): the record's own From is sent.
  [[nodiscard]] bool TxDeviceMessage(const TRadarMessage& RadarMessage) {
    return encode(RadarMessage, RadarMessage.From, nullptr);
  }

  const std::uint8_t* data() const { return MsgTxBuff; }
  int size() const { return MsgTxIndex; }

  void Put_NoPad(std::uint8_t x) {
    MsgTxBuff[MsgTxIndex++] = x;
    MsgTxCRC = (MsgTxCRC + x) & 0xFFFF;
  }
  void Put_Pad(std::uint8_t x);

 private:
  bool encode(const TRadarMessage& RadarMessage, std::uint8_t from, TRadarMessage* sent);

  std::int32_t MsgTxIndex = 0;
  std::int32_t MsgTxCRC = 0;
  std::uint8_t MsgTxBuff[kBufferSize] = {};
};

}  // namespace sd
