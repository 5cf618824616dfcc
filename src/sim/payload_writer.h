// Builds a device message payload field by field in wire order. Writes past
// MAX_MSG_DATA are dropped (and remembered), so a builder can never overrun
// the record.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "protocol/wire_encoding.h"
#include "sportdevice/radar_protocol.h"

namespace sd::sim {

// A message from the device address `from` to the host.
inline TRadarMessage device_message(std::uint8_t from, std::uint8_t type) {
  TRadarMessage m{};
  m.Destination = MY_ID;
  m.From = from;
  m.MsgType = type;
  return m;
}

class PayloadWriter {
 public:
  explicit PayloadWriter(TRadarMessage& m) : m_(m) { m_.Size = 0; }

  void u8(std::uint32_t v) {
    if (room(1)) m_.Data[m_.Size++] = static_cast<std::uint8_t>(v);
  }
  void i16(std::int32_t v) {
    if (room(2)) set_INT16(m_.Data + m_.Size, v), m_.Size += 2;
  }
  void i24(std::int32_t v) {
    if (room(3)) set_INT24(m_.Data + m_.Size, v), m_.Size += 3;
  }
  void f40(float v) {
    if (room(5)) set_FLOAT40(m_.Data + m_.Size, v), m_.Size += 5;
  }
  // A physical value times its decimal scale, rounded, as INT24 / INT16.
  void scaled24(double v, double scale) { i24(saturating_round(v * scale)); }
  void scaled16(double v, double scale) { i16(saturating_round(v * scale)); }
  // A text in a fixed field of n bytes, NUL-padded (cut when longer).
  void text(const std::string& s, std::size_t n) {
    if (!room(n)) return;
    std::memset(m_.Data + m_.Size, 0, n);
    std::memcpy(m_.Data + m_.Size, s.data(), s.size() < n ? s.size() : n);
    m_.Size = static_cast<std::uint16_t>(m_.Size + n);
  }
  void bytes(const std::uint8_t* p, std::size_t n) {
    if (!room(n)) return;
    std::memcpy(m_.Data + m_.Size, p, n);
    m_.Size = static_cast<std::uint16_t>(m_.Size + n);
  }

  std::size_t size() const { return m_.Size; }
  bool overflowed() const { return overflowed_; }

 private:
  bool room(std::size_t n) {
    if (m_.Size + n <= MAX_MSG_DATA) return true;
    overflowed_ = true;
    return false;
  }
  TRadarMessage& m_;
  bool overflowed_ = false;
};

}  // namespace sd::sim
