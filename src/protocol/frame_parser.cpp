#include "protocol/frame_parser.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {
// Eight bytes at a time: which of them equal a given value (0x80 in each such byte).
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
inline std::uint64_t bytes_equal(std::uint64_t w, std::uint8_t value) {
  const std::uint64_t v = w ^ (kOnes * value);
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}
// Sum of the eight byte values.
inline std::uint32_t byte_sum(std::uint64_t w) {
  constexpr std::uint64_t kEven = 0x00FF00FF00FF00FFull;
  const std::uint64_t pairs = (w & kEven) + ((w >> 8) & kEven);
  return static_cast<std::uint32_t>((pairs * 0x0001000100010001ull) >> 48);
}
// Number of bytes flagged (0x80) in a bytes_equal result, without a popcount instruction.
inline std::uint32_t flagged_count(std::uint64_t flags) {
  return static_cast<std::uint32_t>(((flags >> 7) * kOnes) >> 56);
}
// 16 bytes of 0xFF then 16 of 0x00: loading at 16 - n gives a mask of the first n bytes.
alignas(16) constexpr std::uint8_t kPrefixMask[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
}  // namespace

void FrameParser::feed(const std::uint8_t* data, std::size_t count) {
  const std::uint8_t* p = data;
  const std::uint8_t* const end = data + count;
  while (p < end) {
    if (MsgState == msIN_MSG) {
      // Store the run of plain bytes up to the next framing byte in one go,
      // a word at a time while it fits. MSG_ACK counts as prefix + code.
      const std::uint8_t* const run = p;
      const int room = rx_size_ - MsgIndex;
      const std::uint8_t* const limit = end - p > room ? p + room : end;
      std::uint32_t sum = weight_sum_;
      std::uint8_t* out = MsgRxBuff + MsgIndex;
#if defined(__SSE2__)
      {
        const __m128i head = _mm_set1_epi8(static_cast<char>(MSG_HEAD));
        const __m128i tail = _mm_set1_epi8(static_cast<char>(MSG_TAIL));
        const __m128i pad = _mm_set1_epi8(static_cast<char>(MSG_PAD));
        const __m128i ack = _mm_set1_epi8(static_cast<char>(MSG_ACK));
        const __m128i ack_extra = _mm_set1_epi8(static_cast<char>(kWeight.w[MSG_ACK] - MSG_ACK));
        const __m128i zero = _mm_setzero_si128();
        __m128i sums = zero;  // two 64-bit lanes of byte sums
        bool framing_found = false;
        while (limit - p >= 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
          const __m128i framing = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, head), _mm_cmpeq_epi8(v, tail)),
                                               _mm_cmpeq_epi8(v, pad));
          const int bits = _mm_movemask_epi8(framing);
          // limit - p >= 16 means room for all 16 bytes; bytes past the run are rewritten later.
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
          if (bits == 0) {
            sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
            sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(v, ack), ack_extra), zero));
            out += 16;
            p += 16;
            continue;
          }
          const int plain = std::countr_zero(static_cast<unsigned>(bits));
          const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPrefixMask + 16 - plain));
          const __m128i kept = _mm_and_si128(v, keep);
          sums = _mm_add_epi64(sums, _mm_sad_epu8(kept, zero));
          sums = _mm_add_epi64(
              sums, _mm_sad_epu8(_mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(v, ack), keep), ack_extra), zero));
          out += plain;
          p += plain;
          framing_found = true;
          break;
        }
        // The low 32 bits of each lane are all the running sum keeps (also on 32-bit x86).
        sum += static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
        if (framing_found) goto run_done;
      }
#endif
      if constexpr (kLittleEndian) {
        while (limit - p >= 8) {
          std::uint64_t w;
          std::memcpy(&w, p, 8);
          const std::uint64_t framing =
              bytes_equal(w, MSG_HEAD) | bytes_equal(w, MSG_TAIL) | bytes_equal(w, MSG_PAD);
          if (framing != 0) {
            const int plain = std::countr_zero(framing) / 8;
            const std::uint64_t keep = (std::uint64_t{1} << (8 * plain)) - 1;  // plain < 8
            w &= keep;
            std::memcpy(out, &w, 8);  // room >= 8; bytes past `plain` are rewritten later
            sum += byte_sum(w) + (kWeight.w[MSG_ACK] - MSG_ACK) *
                                     flagged_count(bytes_equal(w, MSG_ACK) & keep);
            out += plain;
            p += plain;
            break;
          }
          std::memcpy(out, &w, 8);
          sum += byte_sum(w) + (kWeight.w[MSG_ACK] - MSG_ACK) *
                                   flagged_count(bytes_equal(w, MSG_ACK));
          out += 8;
          p += 8;
        }
      }
      while (p < limit) {
        const std::uint8_t b = *p;
        if (b >= MSG_HEAD && (b == MSG_HEAD || b == MSG_TAIL || b == MSG_PAD)) break;
        *out++ = b;
        sum += kWeight.w[b];
        ++p;
      }
#if defined(__SSE2__)
    run_done:
#endif
      MsgIndex += static_cast<std::int32_t>(p - run);
      weight_sum_ = sum;
      if (p == end) break;
      // The common escape (prefix and code in this read, room left) stays on this path.
      if (*p == MSG_PAD && end - p >= 2 && p[1] != MSG_HEAD && MsgIndex < rx_size_) {
        const std::uint8_t b = unpad(p[1]);
        MsgRxBuff[MsgIndex++] = b;
        weight_sum_ += kWeight.w[b];
        p += 2;
        continue;
      }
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
  if (&rm == &RadarMessage) {
    // Only what the previous message left beyond the new size needs clearing.
    if (delivered_size_ > size) std::memset(rm.Data + size, 0, static_cast<std::size_t>(delivered_size_ - size));
    delivered_size_ = size;
  } else {
    std::memset(rm.Data + size, 0, sizeof(rm.Data) - static_cast<std::size_t>(size));
  }
  return was_pending;
}

}  // namespace sd
