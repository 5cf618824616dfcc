// Framing throughput on a stream of realistic frames (payloads of 2 to 255
// random bytes, so a few bytes need escaping), against memchr over the same
// buffer as the ceiling.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"

namespace {

std::vector<TRadarMessage> make_records(std::size_t count) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> size(2, 255);
  std::vector<TRadarMessage> records(count);
  for (auto& m : records) {
    m = TRadarMessage{};
    m.Destination = 0x10;
    m.MsgType = 0x54;
    m.Size = static_cast<std::uint16_t>(size(rng));
    for (int i = 0; i < m.Size; ++i) m.Data[i] = static_cast<std::uint8_t>(byte(rng));
  }
  return records;
}

const std::vector<std::uint8_t>& stream() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> out;
    sd::FrameEncoder enc;
    for (const auto& m : make_records(8192)) {
      if (!enc.TxMessage(m)) std::abort();
      out.insert(out.end(), enc.data(), enc.data() + enc.size());
    }
    return out;
  }();
  return bytes;
}

struct CountingSink : sd::FrameSink {
  std::size_t frames = 0;
  std::size_t errors = 0;
  void frame_received(const TRadarMessage& m) override { frames += m.Size > 0; }
  void framing_error(int) override { ++errors; }
};

// The ceiling: memchr finding every end byte of the stream.
void BM_MemchrEndBytes(benchmark::State& state) {
  const auto& s = stream();
  for (auto _ : state) {
    std::size_t ends = 0;
    const std::uint8_t* p = s.data();
    const std::uint8_t* end = s.data() + s.size();
    while ((p = static_cast<const std::uint8_t*>(std::memchr(p, MSG_TAIL, static_cast<std::size_t>(end - p)))) != nullptr) {
      ++ends;
      ++p;
    }
    benchmark::DoNotOptimize(ends);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_MemchrEndBytes);

// The parser as the reader threads use it: one call per 2048-byte read.
void BM_ParserFeed(benchmark::State& state) {
  const auto& s = stream();
  CountingSink sink;
  sd::FrameParser parser(sink, 2048);
  for (auto _ : state) {
    for (std::size_t i = 0; i < s.size(); i += 2048) {
      parser.feed(s.data() + i, std::min<std::size_t>(2048, s.size() - i));
    }
  }
  if (sink.errors != 0) state.SkipWithError("framing errors");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_ParserFeed);

// The same parser fed one byte per call: the plain byte-at-a-time form.
void BM_ParserByteAtATime(benchmark::State& state) {
  const auto& s = stream();
  CountingSink sink;
  sd::FrameParser parser(sink, 2048);
  for (auto _ : state) {
    for (std::uint8_t b : s) parser.MsgAddChar(b);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_ParserByteAtATime);

void BM_Encoder(benchmark::State& state) {
  static const auto records = make_records(8192);
  sd::FrameEncoder enc;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& m : records) {
      benchmark::DoNotOptimize(enc.TxMessage(m));
      bytes += static_cast<std::size_t>(enc.size());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Encoder);

}  // namespace

BENCHMARK_MAIN();
