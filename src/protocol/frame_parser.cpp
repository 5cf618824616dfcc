#include "protocol/frame_parser.h"

#include <algorithm>
#include <cstring>

namespace sd {

namespace {
// Checksum weight of a stored byte: the escaped form counts prefix + code.
struct WeightTable {
  std::uint16_t w[256] = {};
  constexpr WeightTable() {
    for (int i = 0; i < 256; ++i) w[i] = static_cast<std::uint16_t>(i);
    w[MSG_HEAD] = MSG_PAD + 1;
    w[MSG_TAIL] = MSG_PAD + 2;
    w[MSG_PAD] = MSG_PAD + 3;
    w[MSG_ACK] = MSG_PAD + 4;
  }
};
constexpr WeightTable kWeight;

// Byte value stored for an escape code: codes 1 to 4 name the reserved bytes,
// code 0 and any other value give 0.
constexpr std::uint8_t unpad(std::uint8_t code) {
  switch (code) {
    case 1: return MSG_HEAD;
    case 2: return MSG_TAIL;
    case 3: return MSG_PAD;
    case 4: return MSG_ACK;
    default: return 0;
  }
}

constexpr int kHeaderBytes = 4;    // Destination, From, MsgType, Size
constexpr int kChecksumBytes = 2;
constexpr int kMinFrameBytes = 5;  // a frame without payload
}  // namespace

FrameParser::FrameParser(FrameSink& sink, int rx_size)
    : sink_(sink), rx_size_(std::clamp(rx_size, kMinFrameBytes, kMaxRxSize)) {}

void FrameParser::store(std::uint8_t b, int overflow_code) {
  if (MsgIndex < rx_size_) {
    MsgRxBuff[MsgIndex++] = b;
    weight_sum_ += kWeight.w[b];
  } else {
    sink_.framing_error(overflow_code);
  }
}

void FrameParser::MsgAddChar(std::uint8_t ch) {
  if (ch == MSG_HEAD) {
    if (MsgState != msIDLE) sink_.framing_error(-1);
    MsgIndex = 0;
    weight_sum_ = 0;
    MsgState = msIN_MSG;
    return;
  }
  switch (MsgState) {
    case msIDLE:
      sink_.framing_error(-6);
      break;
    case msIN_MSG:
      if (ch == MSG_TAIL) {
        MsgState = msIDLE;
        end_of_frame();
      } else if (ch == MSG_PAD) {
        MsgState = msIN_PAD;
      } else {
        store(ch, -4);
      }
      break;
    case msIN_PAD:
      MsgState = msIN_MSG;
      store(unpad(ch), -5);
      break;
  }
}

void FrameParser::feed(const std::uint8_t* data, std::size_t count) {
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + count;
  while (p < end) {
    if (MsgState == msIN_MSG) {
      // Store the run of plain bytes up to the next framing byte in one go.
      const std::uint8_t* run = p;
      const int room = rx_size_ - MsgIndex;
      const std::uint8_t* limit = end - p > room ? p + room : end;
      std::uint32_t sum = weight_sum_;
      std::uint8_t* out = MsgRxBuff + MsgIndex;
      while (p < limit) {
        const std::uint8_t b = *p;
        if (b >= MSG_HEAD && (b == MSG_HEAD || b == MSG_TAIL || b == MSG_PAD)) break;
        *out++ = b;
        sum += kWeight.w[b];
        ++p;
      }
      MsgIndex += static_cast<std::int32_t>(p - run);
      weight_sum_ = sum;
      if (p == end) break;
      // A framing byte, or a plain byte that no longer fits: the byte rules decide.
    }
    MsgAddChar(*p++);
  }
}

void FrameParser::end_of_frame() {
  if (MsgIndex < kMinFrameBytes) {
    sink_.framing_error(-3);
    return;
  }
  const std::uint8_t hi = MsgRxBuff[MsgIndex - 2];
  const std::uint8_t lo = MsgRxBuff[MsgIndex - 1];
  const std::uint32_t computed = (weight_sum_ - kWeight.w[hi] - kWeight.w[lo]) & 0xFFFF;
  const std::uint32_t received = (static_cast<std::uint32_t>(hi) << 8) | lo;
  if (computed != received) {
    sink_.framing_error(-2);
    return;
  }
  RadarMessagePending = true;
  MsgGetPending(RadarMessage);
  sink_.frame_received(RadarMessage);
}

bool FrameParser::MsgGetPending(TRadarMessage& rm) {
  const bool was_pending = RadarMessagePending;
  RadarMessagePending = false;
  rm.Destination = MsgRxBuff[0];
  rm.From = MsgRxBuff[1];
  rm.MsgType = MsgRxBuff[2];
  rm.Reserved = 0;
  int size = 0;
  if ((rm.MsgType & IS_DATA) != 0) {
    const int carried = MsgIndex - kHeaderBytes - kChecksumBytes;
    size = std::min<int>(MsgRxBuff[3], std::max(carried, 0));
  }
  rm.Size = static_cast<std::uint16_t>(size);
  std::memcpy(rm.Data, MsgRxBuff + kHeaderBytes, static_cast<std::size_t>(size));
  std::memset(rm.Data + size, 0, sizeof(rm.Data) - static_cast<std::size_t>(size));
  return was_pending;
}

}  // namespace sd
