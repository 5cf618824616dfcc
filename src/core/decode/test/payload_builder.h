// Builds message payloads field by field for the decoder tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "protocol/wire_encoding.h"
#include "sportdevice/radar_protocol.h"

namespace sd::test {

// The setters return the builder so that calls chain. Each k is a byte offset into Data, and the
// caller keeps k plus the field width inside it.
class PayloadBuilder {
 public:
  // Bytes that no setter touches stay zero. Size is what the caller states and does not follow the
  // writes, so truncated payloads can be built.
  explicit PayloadBuilder(std::uint16_t size) { std::memset(&m_, 0, sizeof m_); m_.Size = size; }

  PayloadBuilder& U8(std::size_t k, std::uint8_t v) { m_.Data[k] = v; return *this; }
  PayloadBuilder& I16(std::size_t k, std::int32_t v) { set_INT16(m_.Data + k, v); return *this; }
  PayloadBuilder& I24(std::size_t k, std::int32_t v) { set_INT24(m_.Data + k, v); return *this; }
  PayloadBuilder& F40(std::size_t k, float v) { set_FLOAT40(m_.Data + k, v); return *this; }
  PayloadBuilder& Bytes(std::size_t k, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) m_.Data[k++] = b;
    return *this;
  }

  const TRadarMessage& Message() const { return m_; }
  operator const TRadarMessage&() const { return m_; }

 private:
  TRadarMessage m_;
};

}  // namespace sd::test
