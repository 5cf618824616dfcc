// Any payload of any size: no decoder crashes, reads outside the payload or
// hands out counts beyond its arrays. Field-level pieces get exact-size heap
// copies so the address sanitizer sees any read past the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/decode/club_fields.h"
#include "core/decode/decoders.h"
#include "core/decode/track_fields.h"

namespace sd {
namespace {

constexpr int kRounds = 20000;

// Targets for every decoder under test. The first test allocates one set and keeps it for the
// whole run, so a decoder also meets whatever earlier rounds left in its record, not just a zeroed
// one.
struct Records {
  TFlightResults flight{};
  TFlightResults2 flight2{};
  TClubPrcInfo club{};
  TPrcInfo prc{};
  TSampleInfo samples{};
  TProductionTestData production{};
  TFMspinResult spin{};
  TTextInfo text{};
};

// Sizes cluster around the record sizes, where the checks sit.
std::uint16_t PickSize(std::mt19937& rng) {
  static const std::uint16_t interesting[] = {0, 1, 2, 3, 6, 11, 26, 36, 37, 38, 76, 84, 93, 114, 126,
                                              153, 156, 165, 166, 171, 187, 190, 511, 512, 513, 65535};
  // Half the draws come from the table, the other half are uniform over 0 to 599, so sizes between
  // the listed ones are tried too.
  if (rng() % 2 == 0) return interesting[rng() % std::size(interesting)];
  return static_cast<std::uint16_t>(rng() % 600);
}

TEST(HostilePayloads, DecodersStayInBoundsAndCountsBounded) {
  // The seed is fixed and mt19937 output is defined by the standard, so a failing round comes back
  // on the next run.
  std::mt19937 rng(20240605u);
  auto r = std::make_unique<Records>();
  TRadarMessage m{};
  std::int32_t realtime_count = 0;
  bool incomplete = false;
  for (int round = 0; round < kRounds; ++round) {
    m.Size = PickSize(rng);
    // Size can be larger than the Data array, 65535 for instance, so the assertions below compare
    // against the bytes that can really be there.
    const std::size_t valid = std::min<std::size_t>(m.Size, MAX_MSG_DATA);
    // About a quarter of the payload bytes are forced to 0xFF, which makes counts at their maximum
    // and negative signed fields common. Bytes past the payload are cleared, so nothing from the
    // previous round remains there.
    for (std::size_t i = 0; i < MAX_MSG_DATA; ++i)
      m.Data[i] = i < valid ? static_cast<std::uint8_t>(rng() % 4 == 0 ? 0xFF : rng()) : 0;
    // Make the gated paths reachable often.
    if (rng() % 3 == 0) m.Data[0] = 1;
    // ReadPrcBlockHeader takes byte 2 as the declared point count. A random byte would mostly
    // declare far more points than fit; 0 to 9 gives plausible blocks, where 9 points need 3 + 23
    // * 9 = 210 bytes.
    if (rng() % 3 == 0 && valid > 2) m.Data[2] = static_cast<std::uint8_t>(rng() % 10);
    // Writes a two-byte count that agrees with the size at 38 bytes per record: 126 valid bytes
    // give 3. The comma keeps both writes under the one condition, which also guarantees that
    // bytes 36 and 37 lie inside the payload.
    if (rng() % 4 == 0 && valid >= 38) m.Data[36] = 0, m.Data[37] = static_cast<std::uint8_t>(valid / 38);
    // The count is carried from round to round; going back to zero now and then lets realtime
    // blocks be appended from the start of the track again.
    if (rng() % 8 == 0) realtime_count = 0;

    TDecodeProgress progress;
    DecodeFlightResults(r->flight, m, static_cast<std::int32_t>(rng() % 7), T3DPoint{1.0f, 2.0f, 3.0f});
    DecodeFlightResults2(r->flight2, m);
    DecodeClubPrcInfoPart(r->club, m, progress);
    // Checked after each club decoder and not once at the end, because the next one works on the
    // same record.
    ASSERT_LE(r->club.NumClubPrcPoints, MAX_CLUB_PRC_POINTS);
    DecodeClubPrcSpeedProfilePart(r->club, m);
    ASSERT_LE(r->club.NumClubPrcPoints, MAX_CLUB_PRC_POINTS);
    ASSERT_GE(r->club.NumClubPrcPoints, 0);
    DecodeClubInfo(r->club, m, progress);
    ASSERT_LE(r->club.NumClubPrcPoints, MAX_CLUB_PRC_POINTS);
    const int club_points = DecodeClubPrcData(r->club, m, progress);
    ASSERT_GE(club_points, 0);
    // 76 bytes allow at most 2 points. The floor of 1 means that a payload shorter than 38 bytes
    // may still report one point.
    ASSERT_LE(club_points, static_cast<int>(std::max<std::size_t>(valid / 38, 1)));

    DecodePrcInfo(r->prc, m, progress);
    DecodePrcData(r->prc, m, rng() % 2 == 0, {realtime_count, incomplete}, progress);
    ASSERT_GE(realtime_count, 0);
    ASSERT_LE(realtime_count, MAX_PRC_POINTS);
    const int block = DecodeIncrementalPrcData(r->prc, m, progress);
    ASSERT_GE(block, 0);
    ASSERT_LE(block, MAX_PRC_BLOCKS);
    // The returned count has to be backed by payload bytes. The floor of 3 covers payloads shorter
    // than the block header: with 2 bytes block is 0, and 3 <= 3 holds.
    ASSERT_LE(static_cast<std::size_t>(3 + 23 * block), std::max<std::size_t>(valid, 3));

    DecodeSampleInfo(r->samples, m, progress);
    DecodeSampleData(r->samples, m, progress);
    // memchr is limited to the array, so a missing terminator fails the assertion and is not
    // searched for beyond the end.
    ASSERT_NE(std::memchr(progress.Text, 0, sizeof progress.Text), nullptr);

    DecodeProductionTestData(r->production, m);
    ASSERT_LE(r->production.NumChannels, PRODUCTION_TEST_CHANNELS);
    DecodeFMspinData(r->spin, m);
    AssignRadarMessageText(r->text, m);
    ASSERT_LE(std::strlen(r->text), std::min<std::size_t>(valid, MAX_TEXT_INFO_LEN));
  }
}

TEST(HostilePayloads, FieldPiecesReadOnlyTheirExactBuffer) {
  std::mt19937 rng(7u);
  auto club = std::make_unique<TClubPrcInfo>();
  auto header = std::make_unique<TSampleInfo>();
  TPrcPoint point{};
  TPrcPoint previous{};
  for (int round = 0; round < kRounds / 4; ++round) {
    // Sizes run from 0 to 199, so empty buffers and cut-off headers occur, and the longest buffer
    // holds (199 - 3) / 23 = 8 whole point records.
    std::vector<std::uint8_t> bytes(rng() % 200);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    if (!bytes.empty() && rng() % 2 == 0) bytes[0] = 1;
    // An exact-size heap block: any read past bytes.size() is an overflow.
    const auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    const PayloadReader p(exact.get(), bytes.size());

    DecodeTrackHeader(p, *header);
    DecodeClubSummary(p, *club, MAX_CLUB_PRC_POINTS);
    DecodeClubPrcPoint(p, club->ClubPrc[0]);
    DecodeSpeedProfile(p, club->ClubPrc, club->NumClubPrcPoints, MAX_CLUB_PRC_POINTS, MAX_SPEED_PROFILE_POINTS);
    ASSERT_LE(club->NumClubPrcPoints, MAX_CLUB_PRC_POINTS);
    const TPrcBlockHeader prc_block = ReadPrcBlockHeader(p);
    ASSERT_LE(kPrcBlockHeaderBytes + kPrcPointBytes * static_cast<std::size_t>(prc_block.Held),
              std::max(bytes.size(), kPrcBlockHeaderBytes));
    // Held bounds the loop, not Declared, which may promise more records than the buffer contains.
    for (std::int32_t i = 0; i < prc_block.Held; ++i) DecodePrcPoint(PrcPointRecord(p, i), point, &previous);
    const TSampleBlock sample_block = ReadSampleBlock(p);
    // CopySamples checks nothing itself, and Channel indexes Samples, so the fit test has to come
    // first.
    if (SampleBlockFits(sample_block, kSampleLimits))
      CopySamples(p, sample_block, header->Samples[sample_block.Channel]);
    // Samples take two bytes each and an odd last byte is not counted: 9 bytes hold (9 - 6) / 2 =
    // 1 sample, and 6 + 2 <= 9.
    ASSERT_LE(kSampleBlockHeaderBytes + 2 * static_cast<std::size_t>(sample_block.Held),
              std::max(bytes.size(), kSampleBlockHeaderBytes));
  }
}

}  // namespace
}  // namespace sd
