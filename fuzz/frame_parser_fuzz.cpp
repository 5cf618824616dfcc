// Link framing: the input is a received byte stream. It goes through the
// parser byte by byte, in one run, and in runs whose lengths the stream's own
// bytes choose, with both receive sizes; every way must give the same frames
// and errors as a plain model of the byte rules, and every delivered record
// must keep the parser's guarantees. The input also becomes a record that
// must encode within the encoder's buffer and parse back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"

namespace {

constexpr int kRxSizes[] = {512, 2048};

// What a parser delivered and reported, in order: 0 for a frame (the next
// one of frames), else the error code.
struct Events {
  std::vector<int> codes;
  std::vector<TRadarMessage> frames;
  void frame(const TRadarMessage& message) {
    codes.push_back(0);
    frames.push_back(message);
  }
  void error(int code) { codes.push_back(code); }
  bool operator==(const Events& o) const {
    return codes == o.codes && frames.size() == o.frames.size() &&
           std::equal(frames.begin(), frames.end(), o.frames.begin(), [](const TRadarMessage& a, const TRadarMessage& b) {
             return std::memcmp(&a, &b, sizeof(TRadarMessage)) == 0;
           });
  }
};

// What every record the parser hands out must hold.
void check_record(const TRadarMessage& m) {
  FUZZ_CHECK(m.Reserved == 0);
  FUZZ_CHECK(m.Size <= sd::FrameEncoder::kMaxPayload);
  if ((m.MsgType & IS_DATA) == 0) FUZZ_CHECK(m.Size == 0);
  for (std::size_t i = m.Size; i < sizeof m.Data; ++i) FUZZ_CHECK(m.Data[i] == 0);
}

struct Recorder final : sd::FrameSink {
  Events events;
  void frame_received(const TRadarMessage& message) override {
    check_record(message);
    events.frame(message);
  }
  void framing_error(int code) override {
    FUZZ_CHECK(code <= -1 && code >= -6);
    events.error(code);
  }
};

// The byte rules written out plainly, one byte at a time, as the oracle.
std::uint8_t unpad(std::uint8_t code) {
  switch (code) {
    case 1: return MSG_HEAD;
    case 2: return MSG_TAIL;
    case 3: return MSG_PAD;
    case 4: return MSG_ACK;
    default: return 0;
  }
}

std::uint32_t weight(std::uint8_t stored) {
  switch (stored) {
    case MSG_HEAD: return MSG_PAD + 1;
    case MSG_TAIL: return MSG_PAD + 2;
    case MSG_PAD: return MSG_PAD + 3;
    case MSG_ACK: return MSG_PAD + 4;
    default: return stored;
  }
}

Events model(const std::uint8_t* data, std::size_t size, int rx_size) {
  enum { kIdle, kInFrame, kAfterPad } state = kIdle;
  std::vector<std::uint8_t> stored;
  Events events;
  const auto store = [&](std::uint8_t b, int overflow_code) {
    if (stored.size() < static_cast<std::size_t>(rx_size)) {
      stored.push_back(b);
    } else {
      events.error(overflow_code);
    }
  };
  const auto end_of_frame = [&] {
    const std::size_t n = stored.size();
    if (n < 5) {
      events.error(-3);
      return;
    }
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 2 < n; ++i) sum += weight(stored[i]);
    if ((sum & 0xFFFF) != ((static_cast<std::uint32_t>(stored[n - 2]) << 8) | stored[n - 1])) {
      events.error(-2);
      return;
    }
    TRadarMessage m{};
    m.Destination = stored[0];
    m.From = stored[1];
    m.MsgType = stored[2];
    if ((stored[2] & IS_DATA) != 0) {
      const int carried = static_cast<int>(n) - 6;  // header and checksum bytes aside
      m.Size = static_cast<std::uint16_t>(std::min<int>(stored[3], std::max(carried, 0)));
      std::memcpy(m.Data, stored.data() + 4, m.Size);
    }
    events.frame(m);
  };
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b == MSG_HEAD) {
      if (state != kIdle) events.error(-1);
      stored.clear();
      state = kInFrame;
      continue;
    }
    switch (state) {
      case kIdle:
        events.error(-6);
        break;
      case kInFrame:
        if (b == MSG_TAIL) {
          state = kIdle;
          end_of_frame();
        } else if (b == MSG_PAD) {
          state = kAfterPad;
        } else {
          store(b, -4);
        }
        break;
      case kAfterPad:
        state = kInFrame;
        store(unpad(b), -5);
        break;
    }
  }
  return events;
}

void check_stream(const std::uint8_t* data, std::size_t size, int rx_size) {
  const Events expected = model(data, size, rx_size);

  Recorder by_byte;
  sd::FrameParser p1(by_byte, rx_size);
  for (std::size_t i = 0; i < size; ++i) p1.MsgAddChar(data[i]);
  FUZZ_CHECK(by_byte.events == expected);

  Recorder whole;
  sd::FrameParser p2(whole, rx_size);
  p2.feed(data, size);
  FUZZ_CHECK(whole.events == expected);
  FUZZ_CHECK(p2.state() == p1.state());

  // Runs of 1 to 64 bytes, each run's length taken from its first byte.
  Recorder split;
  sd::FrameParser p3(split, rx_size);
  for (std::size_t at = 0; at < size;) {
    const std::size_t run = std::min<std::size_t>(1 + (data[at] & 0x3F), size - at);
    p3.feed(data + at, run);
    at += run;
  }
  FUZZ_CHECK(split.events == expected);
  FUZZ_CHECK(p3.state() == p1.state());

  // Copying out mid-stream hands out only the open frame's own bytes.
  TRadarMessage copy;
  std::memset(&copy, 0xA5, sizeof copy);
  FUZZ_CHECK(!p3.MsgGetPending(copy));
  check_record(copy);
}

// The input as a record: Destination, From, MsgType, Size, then the payload.
void check_round_trip(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  TRadarMessage record{};
  record.Destination = data[0];
  record.From = data[1];
  record.MsgType = data[2];
  record.Reserved = 0x5A;  // never sent
  record.Size = data[3];
  for (std::size_t i = 0; i < record.Size; ++i) record.Data[i] = 4 + i < size ? data[4 + i] : 0;
  // Bytes past Size are not sent.
  for (std::size_t i = record.Size; i < sizeof record.Data; ++i) record.Data[i] = static_cast<std::uint8_t>(i);

  sd::FrameEncoder encoder;
  FUZZ_CHECK(encoder.TxDeviceMessage(record));
  const int wire_size = encoder.size();
  FUZZ_CHECK(wire_size >= 7 && wire_size <= sd::FrameEncoder::kBufferSize);
  const std::uint8_t* wire = encoder.data();
  FUZZ_CHECK(wire[0] == MSG_HEAD && wire[wire_size - 1] == MSG_TAIL);
  for (int i = 1; i + 1 < wire_size; ++i) {
    FUZZ_CHECK(wire[i] != MSG_HEAD && wire[i] != MSG_TAIL && wire[i] != MSG_ACK);
  }

  for (const int rx_size : kRxSizes) {
    Recorder r;
    sd::FrameParser parser(r, rx_size);
    parser.feed(wire, static_cast<std::size_t>(wire_size));
    FUZZ_CHECK(r.events.codes.size() == 1 && r.events.frames.size() == 1);
    const TRadarMessage& got = r.events.frames[0];
    FUZZ_CHECK(got.Destination == record.Destination);
    FUZZ_CHECK(got.From == record.From);
    FUZZ_CHECK(got.MsgType == (record.Size > 0 ? (record.MsgType | IS_DATA) : record.MsgType));
    FUZZ_CHECK(got.Size == record.Size);
    FUZZ_CHECK(std::memcmp(got.Data, record.Data, record.Size) == 0);
    FUZZ_CHECK(parser.state() == sd::FrameParser::msIDLE);
  }

  // A payload above 255 bytes is refused and nothing is left to send.
  record.Size = static_cast<std::uint16_t>(256 + data[3]);
  FUZZ_CHECK(!encoder.TxMessage(record));
  FUZZ_CHECK(encoder.size() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const int rx_size : kRxSizes) check_stream(data, size, rx_size);
  check_round_trip(data, size);
  return 0;
}
