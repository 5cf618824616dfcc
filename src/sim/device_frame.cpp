#include "sim/device_frame.h"

namespace sd::sim {

namespace {

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void plain(std::uint8_t b) {
    out_.push_back(b);
    sum_ = static_cast<std::uint16_t>(sum_ + b);
  }
  void escaped(std::uint8_t b) {
    std::uint8_t code = 0;
    switch (b) {
      case MSG_HEAD: code = 1; break;
      case MSG_TAIL: code = 2; break;
      case MSG_PAD: code = 3; break;
      case MSG_ACK: code = 4; break;
      default: break;
    }
    if (code != 0) {
      plain(MSG_PAD);
      plain(code);
    } else {
      plain(b);
    }
  }
  std::uint16_t sum() const { return sum_; }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint16_t sum_ = 0;
};

}  // namespace

bool encode_device_frame(const TRadarMessage& m, std::vector<std::uint8_t>& frame) {
  frame.clear();
  if (m.Size > 255) return false;
  frame.reserve(8 + 2 * (m.Size + 6));
  frame.push_back(MSG_HEAD);  // not counted
  Writer w(frame);
  w.escaped(m.Destination);
  w.escaped(m.From);
  w.escaped(static_cast<std::uint8_t>(m.Size > 0 ? (m.MsgType | IS_DATA) : m.MsgType));
  if (m.Size > 0) {
    w.escaped(static_cast<std::uint8_t>(m.Size));
    for (int i = 0; i < m.Size; ++i) w.escaped(m.Data[i]);
  }
  const std::uint16_t sum = w.sum();
  w.escaped(static_cast<std::uint8_t>(sum >> 8));
  w.escaped(static_cast<std::uint8_t>(sum & 0xFF));
  frame.push_back(MSG_TAIL);
  return true;
}

}  // namespace sd::sim
