/*
 * Checks the frame encoder and parser against each other and against hand-written wire bytes. A
 * record from make goes through encode, and the resulting bytes are fed to a parser that reports
 * into a Recorder, whose two lists the tests then inspect. Tests about leftover state or split
 * input keep one parser across several feeds, while parse starts a fresh one. The last test also
 * uses the single-byte entry as the reference for the bulk path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"

namespace sd {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects what the parser delivers and reports.
struct Recorder : FrameSink {
  std::vector<TRadarMessage> frames;
  std::vector<int> errors;
  // Stores a copy, because the parser passes the same RadarMessage object on each delivery and
  // overwrites it with the next frame.
  void frame_received(const TRadarMessage& m) override { frames.push_back(m); }
  void framing_error(int code) override { errors.push_back(code); }
};

TRadarMessage make(std::uint8_t dest, std::uint8_t type, Bytes data, std::uint8_t from = 0) {
  TRadarMessage m{};
  m.Destination = dest;
  m.From = from;
  m.MsgType = type;
  m.Size = static_cast<std::uint16_t>(data.size());
  // An empty vector may return a null data(), which memcpy must not be given even for 0 bytes.
  if (!data.empty()) std::memcpy(m.Data, data.data(), data.size());
  return m;
}

Bytes encode(const TRadarMessage& m) {
  FrameEncoder enc;
  EXPECT_TRUE(enc.TxMessage(m));
  // Copies the bytes out, since the encoder and its buffer end with this function.
  return Bytes(enc.data(), enc.data() + enc.size());
}

// A frame still open when wire ends shows up in neither list, so a test of partial input has to
// look at the parser's state instead.
Recorder parse(const Bytes& wire, int rx_size = 2048) {
  Recorder r;
  FrameParser p(r, rx_size);
  p.feed(wire.data(), wire.size());
  return r;
}

struct WorkedFrame { TRadarMessage message; Bytes wire; };

// Checksums worked by hand, in hex. In the third frame 40 + 10 + 97 + 03 = EA, the escape FD 01
// adds FE, 00 adds nothing and FD 03 adds 100, which gives 02E8, sent as 02 E8.
std::vector<WorkedFrame> worked_frames() {
  return {
      {make(0x30, 0x28, {}), {0xF0, 0x30, 0x10, 0x28, 0x00, 0x68, 0xF1}},
      {make(0x30, 0x15, {0x10, 0x28}), {0xF0, 0x30, 0x10, 0x95, 0x02, 0x10, 0x28, 0x01, 0x0F, 0xF1}},
      {make(0x40, 0x17, {0xF0, 0x00, 0xFD}),
       {0xF0, 0x40, 0x10, 0x97, 0x03, 0xFD, 0x01, 0x00, 0xFD, 0x03, 0x02, 0xE8, 0xF1}},
  };
}

TEST(Framing, WorkedFramesBothWays) {
  for (const auto& w : worked_frames()) {
    EXPECT_EQ(encode(w.message), w.wire);
    // From in the record is never sent: the host's address always is.
    TRadarMessage other_from = w.message;
    other_from.From = 0x30;
    EXPECT_EQ(encode(other_from), w.wire);

    const Recorder r = parse(w.wire);
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_TRUE(r.errors.empty());
    const TRadarMessage& got = r.frames[0];
    EXPECT_EQ(got.Destination, w.message.Destination);
    EXPECT_EQ(got.From, MY_ID);
    // The encoder sets IS_DATA only when there is payload: type 0x15 with two bytes arrives as
    // 0x95, while 0x28 without payload stays 0x28.
    EXPECT_EQ(got.MsgType, w.message.MsgType | (w.message.Size > 0 ? IS_DATA : 0));
    EXPECT_EQ(got.Size, w.message.Size);
    EXPECT_EQ(0, std::memcmp(got.Data, w.message.Data, w.message.Size));
  }
}

TEST(Framing, EncoderReportsTheCopyAsSentAndRefusesOversizedRecords) {
  FrameEncoder enc;
  TRadarMessage sent{};
  ASSERT_TRUE(enc.TxMessage(make(0x30, MSG_PARM_SET, Bytes(68, 1), 0x30), &sent));
  EXPECT_EQ(sent.MsgType, 0xA0);
  // The copy keeps the record's own From, although the frame itself carries MY_ID.
  EXPECT_EQ(sent.From, 0x30);

  TRadarMessage big = make(0x30, 0x20, {});
  // Only the Size field is raised, to one above the limit; the refusal comes before Data is read.
  big.Size = 256;
  EXPECT_FALSE(enc.TxMessage(big));
  EXPECT_EQ(enc.size(), 0);

  // The worst case of escaping fits: every byte a reserved value.
  TRadarMessage worst = make(0xF0, 0x7D, Bytes(255, 0xFA));
  // Bytes used: start 1, Destination 2, MY_ID 1, type 2 (0x7D with IS_DATA becomes the reserved
  // 0xFD), Size 1, payload 510, checksum 02FF 2, end 1. That is 520 of 524.
  ASSERT_TRUE(enc.TxMessage(worst));
  EXPECT_LE(enc.size(), FrameEncoder::kBufferSize);
  const Recorder r = parse(Bytes(enc.data(), enc.data() + enc.size()));
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0].Size, 255);
  EXPECT_EQ(r.frames[0].Data[254], 0xFA);
}

TEST(Framing, ErrorCodesAndResynchronisation) {
  struct Case { const char* name; Bytes wire; std::vector<int> errors; std::size_t frames; };
  // The short frame stores 3 bytes where 5 are needed. The bad one sums to 0x68 but carries 0x69.
  // A start byte after an escape prefix is not taken as a code: it drops the open frame with a
  // single -1 and begins the next. An end byte after a finished frame finds the parser idle, hence
  // -6.
  const Case cases[] = {
      {"idle bytes before a frame", {0x00, 0x00, 0xF0, 0x30, 0x10, 0x28, 0x00, 0x68, 0xF1}, {-6, -6}, 1},
      {"start inside a frame", {0xF0, 0x30, 0xF0, 0x30, 0x10, 0x28, 0x00, 0x68, 0xF1}, {-1}, 1},
      {"too short", {0xF0, 0x30, 0x10, 0x28, 0xF1}, {-3}, 0},
      {"bad checksum", {0xF0, 0x30, 0x10, 0x28, 0x00, 0x69, 0xF1}, {-2}, 0},
      {"escape then start", {0xF0, 0x30, 0xFD, 0xF0, 0x30, 0x10, 0x28, 0x00, 0x68, 0xF1}, {-1}, 1},
      {"end byte after a frame", {0xF0, 0x30, 0x10, 0x28, 0x00, 0x68, 0xF1, 0xF1}, {-6}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Recorder r = parse(c.wire);
    EXPECT_EQ(r.errors, c.errors);
    EXPECT_EQ(r.frames.size(), c.frames);
  }
}

TEST(Framing, EscapeFollowedByEndByteStoresZeroAndKeepsTheFrameOpen) {
  Recorder r;
  FrameParser p(r, 2048);
  const Bytes wire = {0xF0, 0x30, 0xFD, 0xF1};
  p.feed(wire.data(), wire.size());
  // 0xF1 was consumed as the code of the escape, so it did not close the frame.
  EXPECT_EQ(p.state(), FrameParser::msIN_MSG);
  EXPECT_TRUE(r.errors.empty());
  // Unknown escape codes store 0 as well: 30 00 28 00 then checksum 0x58.
  const Bytes rest = {0x28, 0xFD, 0x07, 0x00, 0x58, 0xF1};
  p.feed(rest.data(), rest.size());
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0].From, 0x00);
  // Type 0x28 lacks IS_DATA, so the extra zero stored before the checksum does not count as
  // payload.
  EXPECT_EQ(r.frames[0].Size, 0);
}

TEST(Framing, OverflowReportsEachExcessByteAndRejectsTheFrame) {
  for (int rx_size : {512, 2048}) {
    SCOPED_TRACE(rx_size);
    Bytes wire = {0xF0};
    // Fills the buffer exactly, which is not yet an error; the next stored byte is the first to be
    // refused.
    for (int i = 0; i < rx_size; ++i) wire.push_back(0x11);
    wire.push_back(0x22);              // plain byte beyond the buffer
    wire.push_back(0xFD);              // escaped byte beyond the buffer
    wire.push_back(0x01);
    wire.push_back(0xF1);
    const Recorder r = parse(wire, rx_size);
    // The prefix 0xFD reports nothing by itself; its code gives the -5. At the end byte the last
    // two stored bytes read as checksum 0x1111, while the rest sum to 0x21DE for 512 or 0x87DE for
    // 2048, hence -2.
    EXPECT_EQ(r.errors, (std::vector<int>{-4, -5, -2}));
    EXPECT_TRUE(r.frames.empty());
  }
}

TEST(Framing, CopyOutCarriesOnlyTheFramesOwnBytes) {
  Recorder r;
  FrameParser p(r, 2048);
  // A long frame first, leaving its payload in the buffer.
  const Bytes first = encode(make(0x10, 0x63, Bytes(200, 0x55)));
  p.feed(first.data(), first.size());
  // A frame without IS_DATA: Size 0, nothing stale.
  const Bytes no_data = encode(make(0x10, MSG_ACKED, {}));
  p.feed(no_data.data(), no_data.size());
  // A frame whose Size byte claims more than it carries: 4 payload bytes, Size 100.
  Bytes lying = {0x10, 0x30, 0xE3, 100, 1, 2, 3, 4};
  // The frame is built by hand because the encoder always writes a true Size. No byte here is
  // reserved, nor is the checksum 0x0191, so the plain sum matches what the parser computes
  // without any escaping.
  std::uint32_t sum = 0;
  for (auto b : lying) sum += b;
  lying.push_back(static_cast<std::uint8_t>(sum >> 8));
  lying.push_back(static_cast<std::uint8_t>(sum));
  lying.insert(lying.begin(), 0xF0);
  lying.push_back(0xF1);
  p.feed(lying.data(), lying.size());

  ASSERT_EQ(r.frames.size(), 3u);
  // Starts at 1 because frame 0 rightly holds 200 bytes of 0x55; the later two must show none of
  // them.
  for (std::size_t k = 1; k < 3; ++k) {
    const TRadarMessage& m = r.frames[k];
    for (int i = m.Size; i < MAX_MSG_DATA; ++i) ASSERT_EQ(m.Data[i], 0) << "frame " << k << " byte " << i;
    EXPECT_EQ(m.Reserved, 0);
  }
  EXPECT_EQ(r.frames[1].Size, 0);
  // Ten stored bytes less 4 of header and 2 of checksum leave 4, which is smaller than the claimed
  // 100.
  EXPECT_EQ(r.frames[2].Size, 4);
  EXPECT_EQ(r.frames[2].Data[3], 4);
}

TEST(Framing, FramesSplitDownToOneByteArriveOnce) {
  Bytes stream;
  for (const auto& w : worked_frames()) stream.insert(stream.end(), w.wire.begin(), w.wire.end());
  // The stream is 30 bytes long, so 64 passes it in one call. Chunks of 1 cut both escapes between
  // prefix and code, and chunks of 2 cut the second one, so the pending escape must survive from
  // one feed to the next.
  for (std::size_t chunk : {1u, 2u, 3u, 7u, 64u}) {
    SCOPED_TRACE(chunk);
    Recorder r;
    FrameParser p(r, 512);
    for (std::size_t i = 0; i < stream.size(); i += chunk) {
      p.feed(stream.data() + i, std::min(chunk, stream.size() - i));
    }
    EXPECT_EQ(r.frames.size(), 3u);
    EXPECT_TRUE(r.errors.empty());
  }
  // Byte by byte through the single-byte entry gives the same.
  Recorder r;
  FrameParser p(r, 512);
  for (auto b : stream) p.MsgAddChar(b);
  EXPECT_EQ(r.frames.size(), 3u);
}

TEST(Framing, RandomRecordsRoundTripAndRandomNoiseIsHarmless) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937 rng(20261220);
  std::uniform_int_distribution<int> byte(0, 255);
  Recorder r;
  FrameParser p(r, 2048);
  for (int n = 0; n < 2000; ++n) {
    TRadarMessage m{};
    m.Destination = static_cast<std::uint8_t>(byte(rng));
    // Bit 7 is left clear because the encoder sets it for records with payload; the comparison
    // below masks it again.
    m.MsgType = static_cast<std::uint8_t>(byte(rng) & 0x7F);
    m.Size = static_cast<std::uint16_t>(byte(rng));
    for (int i = 0; i < m.Size; ++i) m.Data[i] = static_cast<std::uint8_t>(byte(rng));
    const Bytes wire = encode(m);
    // Feed in random pieces.
    std::size_t i = 0;
    while (i < wire.size()) {
      const std::size_t piece = std::min<std::size_t>(wire.size() - i, 1 + byte(rng) % 40);
      p.feed(wire.data() + i, piece);
      i += piece;
    }
    ASSERT_EQ(r.frames.size(), 1u) << n;
    const TRadarMessage& got = r.frames[0];
    EXPECT_EQ(got.Destination, m.Destination);
    EXPECT_EQ(got.From, MY_ID);
    EXPECT_EQ(got.MsgType & 0x7F, m.MsgType);
    EXPECT_EQ(got.Size, m.Size);
    // Compares the full Data array, not just Size bytes: m starts zeroed, so leftovers from a
    // longer earlier record would show.
    EXPECT_EQ(0, std::memcmp(got.Data, m.Data, MAX_MSG_DATA));
    EXPECT_TRUE(r.errors.empty());
    // Emptied each round, so the size check above catches a lost frame as well as one delivered
    // twice.
    r.frames.clear();
  }
  // Noise with good frames mixed in: any bytes, any split, both buffer sizes,
  // dense and sparse frame boundaries (so long runs overflow the buffer).
  // Delivered frames carry only own bytes, and the run-at-a-time path reports
  // exactly what the byte-at-a-time rules do.
  for (int rx : {512, 2048}) {
    // Out of 4096 picks, 256 makes about one in 16 a start or end byte, and 2 about one in 2048.
    for (int boundaries_in_4096 : {256, 2}) {
      SCOPED_TRACE(testing::Message() << rx << " " << boundaries_in_4096);
      std::uniform_int_distribution<int> pick(0, 4095);
      Bytes junk;
      while (junk.size() < (1u << 16)) {
        const int v = pick(rng);
        if (v < boundaries_in_4096) {
          junk.push_back(static_cast<std::uint8_t>(0xF0 + (v % 2)));
        } else if (v < boundaries_in_4096 + 4) {
          // Four picks in 4096 insert a whole valid frame, with 57 to 60 payload bytes in the
          // dense case and 3 to 6 in the sparse one.
          const Bytes good = encode(make(0x10, 0x50, Bytes(1 + v % 200, static_cast<std::uint8_t>(v))));
          junk.insert(junk.end(), good.begin(), good.end());
        } else {
          const int b = byte(rng);  // boundaries come only from the picks above
          // MSG_PAD is let through, so the noise also contains escapes with arbitrary codes.
          junk.push_back(static_cast<std::uint8_t>(b == MSG_HEAD || b == MSG_TAIL ? 0x55 : b));
        }
      }
      Recorder runs, bytes;
      FrameParser by_runs(runs, rx), by_bytes(bytes, rx);
      std::size_t i = 0;
      while (i < junk.size()) {
        // Pieces run from 1 to 2041 bytes, long enough for the bulk path to work on wide runs and
        // reach a full buffer.
        const std::size_t piece = std::min<std::size_t>(junk.size() - i, 1 + byte(rng) * 8);
        by_runs.feed(junk.data() + i, piece);
        i += piece;
      }
      for (auto b : junk) by_bytes.MsgAddChar(b);
      // Without this, two empty lists would pass the comparisons below.
      EXPECT_FALSE(runs.frames.empty());
      for (const auto& m : runs.frames) {
        for (int k = m.Size; k < MAX_MSG_DATA; ++k) ASSERT_EQ(m.Data[k], 0);
      }
      EXPECT_EQ(runs.errors, bytes.errors);
      ASSERT_EQ(runs.frames.size(), bytes.frames.size());
      for (std::size_t k = 0; k < runs.frames.size(); ++k)
        ASSERT_EQ(0, std::memcmp(&runs.frames[k], &bytes.frames[k], sizeof(TRadarMessage))) << k;
    }
  }
}

}  // namespace
}  // namespace sd
