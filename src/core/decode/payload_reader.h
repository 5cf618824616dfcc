// A bounded view of one message payload. Every read takes a byte offset from
// the start of the view; bytes at or past the end read as zero, so a field
// that the payload does not carry decodes as 0 and nothing outside the view
// is ever touched.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "protocol/wire_encoding.h"
#include "sportdevice/radar_protocol.h"

namespace sd {

class PayloadReader {
 public:
  constexpr PayloadReader() = default;
  constexpr PayloadReader(const std::uint8_t* data, std::size_t size)
      : data_(size == 0 ? nullptr : data), size_(data == nullptr ? 0 : size) {}

  // The valid payload of a message: min(Size, MAX_MSG_DATA) bytes.
  static PayloadReader Of(const TRadarMessage& message) {
    return {message.Data, std::min<std::size_t>(message.Size, MAX_MSG_DATA)};
  }

  std::size_t Size() const { return size_; }

  // The part from offset on (empty when offset is past the end).
  PayloadReader From(std::size_t offset) const {
    if (offset >= size_) return {};
    return {data_ + offset, size_ - offset};
  }

  std::uint8_t B(std::size_t k) const { return k < size_ ? data_[k] : 0; }
  std::int32_t U16(std::size_t k) const { Bytes<2> b(*this, k); return CINT16(b.v); }
  std::int32_t U24(std::size_t k) const { Bytes<3> b(*this, k); return CINT24(b.v); }
  std::int32_t S16(std::size_t k) const { return SignExtend16(U16(k)); }
  std::int32_t S24(std::size_t k) const { return SignExtend24(U24(k)); }
  float F40(std::size_t k) const { Bytes<5> b(*this, k); return CFLOAT40(b.v); }

 private:
  // The n bytes at k, zero where the payload ends.
  template <std::size_t n>
  struct Bytes {
    std::uint8_t v[n] = {};
    Bytes(const PayloadReader& r, std::size_t k) {
      if (k < r.size_) std::memcpy(v, r.data_ + k, std::min(n, r.size_ - k));
    }
  };

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace sd
