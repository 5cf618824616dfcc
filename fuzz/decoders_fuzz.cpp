// Result decoders: the input becomes one received message, every decoder runs
// on it, and the counts it hands out must stay within their arrays. Each
// input runs twice: once with the bytes past Size zero (as every received
// record holds them) and once with them filled; a decoder that reads only
// its Size bytes writes the same records both times.
//
// Input: control byte, then the payload. Control bits 0-2 pick the sport
// mode, bit 3 the realtime track mode, bits 4-5 the realtime point count
// already held, bit 6 halves Size (the rest of the payload then lies past
// it) and bit 7 declares a Size above 512.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/decode/decoders.h"
#include "core/decode/payload_reader.h"
#include "core/decode/track_fields.h"
#include "fuzz/fuzz_check.h"

namespace sd {
namespace {

struct Records {
  TFlightResults flight;
  TFlightResults2 flight2;
  TClubPrcInfo club;
  TPrcInfo prc;
  TProductionTestData production;
  TFMspinResult spin;
  TTextInfo text;
};

// What the decoders returned and reported, field by field (no padding compared).
struct Outcome {
  bool club_info_part = false;
  bool speed_profile = false;
  int club_points = 0;
  bool prc_block = false;
  std::int32_t realtime_count = 0;
  bool realtime_incomplete = false;
  int incremental_points = 0;
  bool sample_block = false;
  TDecodeProgress progress[7];

  bool operator==(const Outcome& o) const {
    if (club_info_part != o.club_info_part || speed_profile != o.speed_profile || club_points != o.club_points ||
        prc_block != o.prc_block || realtime_count != o.realtime_count ||
        realtime_incomplete != o.realtime_incomplete || incremental_points != o.incremental_points ||
        sample_block != o.sample_block) {
      return false;
    }
    for (std::size_t i = 0; i < std::size(progress); ++i) {
      const TDecodeProgress& a = progress[i];
      const TDecodeProgress& b = o.progress[i];
      if (a.Due != b.Due || a.HasText != b.HasText || a.HasCurrent != b.HasCurrent || a.HasTotal != b.HasTotal ||
          a.Current != b.Current || a.Total != b.Total || std::strcmp(a.Text, b.Text) != 0) {
        return false;
      }
    }
    return true;
  }
};

constexpr std::int32_t kHeldPoints[4] = {0, 100, 250, MAX_PRC_POINTS};

Outcome run_all(Records& r, TSampleInfo& samples, const TRadarMessage& m, std::uint8_t control) {
  std::memset(&r, 0, sizeof r);
  const std::size_t valid = std::min<std::size_t>(m.Size, MAX_MSG_DATA);
  Outcome out;
  out.realtime_count = kHeldPoints[(control >> 4) & 3];

  DecodeFlightResults(r.flight, m, control & 7, T3DPoint{1.5f, -0.25f, 3.0f});
  DecodeFlightResults2(r.flight2, m);

  out.club_info_part = DecodeClubPrcInfoPart(r.club, m, out.progress[0]);
  FUZZ_CHECK(r.club.NumClubPrcPoints >= 0 && r.club.NumClubPrcPoints <= MAX_CLUB_PRC_POINTS);
  out.speed_profile = DecodeClubPrcSpeedProfilePart(r.club, m);
  FUZZ_CHECK(r.club.NumClubPrcPoints >= 0 && r.club.NumClubPrcPoints <= MAX_CLUB_PRC_POINTS);
  DecodeClubInfo(r.club, m, out.progress[1]);
  FUZZ_CHECK(r.club.NumClubPrcPoints >= 0 && r.club.NumClubPrcPoints <= MAX_CLUB_PRC_POINTS);
  out.club_points = DecodeClubPrcData(r.club, m, out.progress[2]);
  FUZZ_CHECK(out.club_points >= 0);
  FUZZ_CHECK(out.club_points <= static_cast<int>(std::max<std::size_t>(valid / 38, 1)));

  DecodePrcInfo(r.prc, m, out.progress[3]);
  out.prc_block = DecodePrcData(r.prc, m, (control & 8) != 0, {out.realtime_count, out.realtime_incomplete},
                                out.progress[4]);
  const std::int32_t held_before = kHeldPoints[(control >> 4) & 3];
  if ((control & 8) != 0) {
    // Realtime: the count is where the next block goes.
    FUZZ_CHECK(out.realtime_count >= 0 && out.realtime_count <= MAX_PRC_POINTS);
  } else {
    // A download counts the points placed, repeats included.
    FUZZ_CHECK(out.realtime_count >= held_before && out.realtime_count <= held_before + MAX_PRC_BLOCKS);
  }
  out.incremental_points = DecodeIncrementalPrcData(r.prc, m, out.progress[5]);
  FUZZ_CHECK(out.incremental_points >= 0 && out.incremental_points <= MAX_PRC_BLOCKS);
  FUZZ_CHECK(kPrcBlockHeaderBytes + kPrcPointBytes * static_cast<std::size_t>(out.incremental_points) <=
             std::max(valid, kPrcBlockHeaderBytes));

  DecodeSampleInfo(samples, m, out.progress[6]);
  TDecodeProgress sample_progress;
  out.sample_block = DecodeSampleData(samples, m, sample_progress);
  if (out.sample_block) FUZZ_CHECK(sample_progress.Due);

  DecodeProductionTestData(r.production, m);
  FUZZ_CHECK(r.production.NumChannels <= PRODUCTION_TEST_CHANNELS);
  DecodeFMspinData(r.spin, m);
  AssignRadarMessageText(r.text, m);
  FUZZ_CHECK(std::memchr(r.text, 0, sizeof r.text) != nullptr);
  FUZZ_CHECK(std::strlen(r.text) <= std::min<std::size_t>(valid, MAX_TEXT_INFO_LEN));
  for (const char* c = r.text; *c != 0; ++c) FUZZ_CHECK(*c >= 32 && *c <= 126);

  for (const TDecodeProgress& p : out.progress) FUZZ_CHECK(std::memchr(p.Text, 0, sizeof p.Text) != nullptr);
  TStatusInfo status{};
  for (const TDecodeProgress& p : out.progress) ApplyDecodeProgress(p, status);
  FUZZ_CHECK(std::memchr(status.txt, 0, sizeof status.txt) != nullptr);

  // The one padding byte of the production record is not the decoder's to write.
  reinterpret_cast<std::uint8_t*>(&r.production)[3] = 0;
  return out;
}

// The raw sample records are large: made once, and after each input the one
// window a block may have written is compared and cleared again.
struct SampleRecords {
  std::unique_ptr<TSampleInfo> zero_tail = std::make_unique<TSampleInfo>();
  std::unique_ptr<TSampleInfo> filled_tail = std::make_unique<TSampleInfo>();
};

void fuzz_one(const std::uint8_t* data, std::size_t size) {
  static SampleRecords samples;
  if (size == 0) return;
  const std::uint8_t control = data[0];
  const std::uint8_t* payload = data + 1;
  const std::size_t payload_size = std::min<std::size_t>(size - 1, MAX_MSG_DATA);

  auto zero_tail = std::make_unique<TRadarMessage>();
  std::memset(zero_tail.get(), 0, sizeof(TRadarMessage));
  zero_tail->MsgType = MSG_DIST_RESULTS | IS_DATA;
  std::memcpy(zero_tail->Data, payload, payload_size);
  std::size_t declared = payload_size;
  if ((control & 0x40) != 0) declared /= 2;
  if ((control & 0x80) != 0) declared = MAX_MSG_DATA + 1 + 500u * (control & 0x3F);
  zero_tail->Size = static_cast<std::uint16_t>(declared);
  const std::size_t valid = std::min<std::size_t>(declared, MAX_MSG_DATA);
  auto filled_tail = std::make_unique<TRadarMessage>(*zero_tail);
  std::memset(zero_tail->Data + valid, 0, MAX_MSG_DATA - valid);
  for (std::size_t i = std::max(valid, payload_size); i < MAX_MSG_DATA; ++i) filled_tail->Data[i] = static_cast<std::uint8_t>(0xA5 ^ i);

  auto a = std::make_unique<Records>();
  auto b = std::make_unique<Records>();
  const Outcome with_zero_tail = run_all(*a, *samples.zero_tail, *zero_tail, control);
  const Outcome with_filled_tail = run_all(*b, *samples.filled_tail, *filled_tail, control);
  FUZZ_CHECK(with_zero_tail == with_filled_tail);
  FUZZ_CHECK(std::memcmp(a.get(), b.get(), sizeof(Records)) == 0);
  FUZZ_CHECK(std::memcmp(samples.zero_tail.get(), samples.filled_tail.get(), sizeof(TPrcInfoHeader)) == 0);

  const TSampleBlock block = ReadSampleBlock(PayloadReader::Of(*zero_tail));
  if (with_zero_tail.sample_block) {
    FUZZ_CHECK(block.Channel >= 0 && block.Channel < MAX_CHANNELS);
    FUZZ_CHECK(block.Held >= 0 && block.Held <= block.Declared);
    FUZZ_CHECK(block.Offset >= 0 && block.Offset + block.Held <= MAX_SAMPLES);
    std::int32_t* const x = samples.zero_tail->Samples[block.Channel] + block.Offset;
    std::int32_t* const y = samples.filled_tail->Samples[block.Channel] + block.Offset;
    const std::size_t bytes = sizeof(std::int32_t) * static_cast<std::size_t>(block.Held);
    FUZZ_CHECK(std::memcmp(x, y, bytes) == 0);
    std::memset(x, 0, bytes);
    std::memset(y, 0, bytes);
  }
}

}  // namespace
}  // namespace sd

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sd::fuzz_one(data, size);
  return 0;
}
