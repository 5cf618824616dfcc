/*
 * Builds each frame in the member buffer: encode sends the body through Put_Pad, which splits a
 * reserved value into two Put_NoPad calls, so the running sum counts the bytes as sent.
 */
#include "protocol/frame_encoder.h"

#include <cstring>

namespace sd {

namespace {
// Escape code of each byte value, 0 when the byte goes out as it is.
struct EscapeTable {
  std::uint8_t code[256] = {};
  constexpr EscapeTable() {
    code[MSG_HEAD] = 1;
    code[MSG_TAIL] = 2;
    code[MSG_PAD] = 3;
    code[MSG_ACK] = 4;
  }
};
constexpr EscapeTable kEscape;
}  // namespace

void FrameEncoder::Put_Pad(std::uint8_t x) {
  const std::uint8_t code = kEscape.code[x];
  if (code != 0) {
    // For example, 0xFD goes out as FD 03 and adds 0x100 to the sum.
    Put_NoPad(MSG_PAD);
    Put_NoPad(code);
  } else {
    Put_NoPad(x);
  }
}

bool FrameEncoder::encode(const TRadarMessage& RadarMessage, std::uint8_t from, TRadarMessage* sent) {
  // Reset before the size check, so a refused record leaves size() at 0.
  MsgTxIndex = 0;
  MsgTxCRC = 0;
  if (RadarMessage.Size > kMaxPayload) return false;

  const int size = RadarMessage.Size;
  std::uint8_t type = RadarMessage.MsgType;
  if (size > 0) type |= IS_DATA;

  Put_NoPad(MSG_HEAD);
  MsgTxCRC = 0;  // the start byte is not counted
  Put_Pad(RadarMessage.Destination);
  Put_Pad(from);
  Put_Pad(type);
  if (size > 0) {
    Put_Pad(static_cast<std::uint8_t>(size));
    for (int i = 0; i < size; ++i) Put_Pad(RadarMessage.Data[i]);
  }
  // Copied first because Put_Pad keeps adding to MsgTxCRC: sending the high byte would otherwise
  // change the low one.
  const auto crc = static_cast<std::uint16_t>(MsgTxCRC);
  Put_Pad(static_cast<std::uint8_t>(crc >> 8));
  Put_Pad(static_cast<std::uint8_t>(crc));
  Put_NoPad(MSG_TAIL);

  if (sent != nullptr) {
    std::memcpy(sent, &RadarMessage, sizeof(TRadarMessage));
    sent->MsgType = type;
  }
  return true;
}

}  // namespace sd
