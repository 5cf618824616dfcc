/*
 * Checks the payload decoders by building messages byte by byte and comparing the decoded records
 * with values worked out by hand. PayloadBuilder sets the message size and writes raw integers or
 * floats at given offsets; small helpers below assemble club points, speed profiles and track
 * blocks. Each group pairs a field-mapping test with limit tests, where refused input must leave
 * the record and the progress report untouched. Records start zeroed or with marker values, so an
 * unwanted write shows up. The last tests cover the text helpers and the step that applies a
 * report to the status.
 */
#include "core/decode/decoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "core/decode/test/payload_builder.h"

namespace sd {
namespace {

using test::PayloadBuilder;

// Works in double while the decoder uses long double, so results are compared with a tolerance.
double TanDeg(double d) { return std::tan(std::numbers::pi * d / 180.0); }

// ---- Shot results ---------------------------------------------------------------

TEST(FlightResults, FieldMappingScalesAndSigns) {
  // 93 bytes is the full payload: the last polynomial starts at 78 and takes 15 bytes.
  PayloadBuilder m(93);
  // The scale of 1000 at offset 45 turns the raw -5000 at 48 into -5. Coefficient i sits 3 * i
  // bytes after the start of its axis, so 63 + 12 is the fifth Y coefficient and 78 + 3 the second
  // Z coefficient.
  m.I24(0, 4242).I24(3, 45678).I24(6, 70123).I24(9, 6500).I24(12, 201500).I24(15, 30250).I24(18, -12345)
      .I24(21, 12500).I24(24, -3250).I24(27, -1500).I24(30, 250).I24(33, 3100).I24(36, -800).I24(39, 2500)
      .I24(42, -2000).I24(45, 1000).I24(48, -5000).I24(63 + 12, 7000).I24(78 + 3, 123);
  TFlightResults r{};
  DecodeFlightResults(r, m, smKBRY, T3DPoint{});
  EXPECT_FLOAT_EQ(r.LaunchSpeed, 70.123f);
  EXPECT_FLOAT_EQ(r.HorzAngle, -3.25f);
  EXPECT_FLOAT_EQ(r.VertAngle, 12.5f);
  EXPECT_FLOAT_EQ(r.SideSpin, -800.0f);
  EXPECT_FLOAT_EQ(r.BackSpin, 3100.0f);
  EXPECT_FLOAT_EQ(r.Drag, 0.25f);
  EXPECT_FLOAT_EQ(r.ClubheadSpeed, 45.678f);
  EXPECT_FLOAT_EQ(r.FlightTime, 6.5f);
  EXPECT_FLOAT_EQ(r.CarryDistance, 201.5f);
  EXPECT_FLOAT_EQ(r.MaxHeight, 30.25f);
  EXPECT_FLOAT_EQ(r.LateralOffset, -12.345f);
  EXPECT_EQ(r.ImpactSpeed, 0.0f);
  EXPECT_FLOAT_EQ(r.ImpactHorzAngle, 2.5f);
  EXPECT_FLOAT_EQ(r.ImpactVertAngle, -1.5f);
  // Raw -2000 is -2 after scaling, then 45 degrees per unit.
  EXPECT_FLOAT_EQ(r.ClubStrikeDirection, -2.0f * 45.0f);
  EXPECT_FLOAT_EQ(r.PolynomialTrajX[0], -5.0f);
  EXPECT_FLOAT_EQ(r.PolynomialTrajY[4], 7.0f);
  EXPECT_FLOAT_EQ(r.PolynomialTrajZ[1], 0.123f);
}

// Decodes one message in both modes, so the differences come from SportMode alone.
TEST(FlightResults, ScreenStrikeGeometryAndBaseballMode) {
  PayloadBuilder m(93);
  m.I24(0, 123456).I24(24, 10000).I24(21, 20000).I24(42, -1750).I24(27, 2250);
  const T3DPoint hitting{2.559f, 0.1f, 0.2f};
  TFlightResults r{};
  DecodeFlightResults(r, m, smKBRY, hitting);
  // Starts from the float 2.559f, as the decoder does, so the rounding of the input is the same on
  // both sides.
  const double d = static_cast<double>(2.559f) - 0.559;
  EXPECT_NEAR(r.ScreenStrikePos.X, d * TanDeg(10) - 0.2, 1e-6);
  EXPECT_NEAR(r.ScreenStrikePos.Y, d * TanDeg(20) + 0.1, 1e-6);
  // The same position with the distance taken as exactly 2, hence the wider tolerance.
  EXPECT_NEAR(r.ScreenStrikePos.X, 2 * TanDeg(10) - 0.2, 1e-5);

  TFlightResults b{};
  DecodeFlightResults(b, m, smBASEBALL, hitting);
  // The raw value at offset 0 is passed on unscaled in baseball mode.
  EXPECT_EQ(b.ClubStrikeDirection, 123456.0f);
  EXPECT_FLOAT_EQ(b.ScreenStrikePos.X, -1.75f);
  EXPECT_FLOAT_EQ(b.ScreenStrikePos.Y, 2.25f);
}

// Both generations must treat a scale of 0 like 1. The offsets 78 + 12 and 141 + 12 are the last
// coefficient of the last axis, so the test also pins where each payload ends.
TEST(FlightResults, CoefScaleBelowOneIsOneInBothGenerations) {
  struct Case { std::int32_t scale; float expected; };
  const Case cases[] = {{0, -3000.0f}, {1, -3000.0f}, {1000, -3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    TFlightResults r{};
    DecodeFlightResults(r, PayloadBuilder(93).I24(45, c.scale).I24(78 + 12, -3000), smKBRY, T3DPoint{});
    EXPECT_EQ(r.PolynomialTrajZ[4], c.expected);
    TFlightResults2 r2{};
    DecodeFlightResults2(r2, PayloadBuilder(156).I24(108, c.scale).I24(141 + 12, -3000));
    EXPECT_EQ(r2.PolyZ[4], c.expected);
  }
}

TEST(FlightResults2, FieldMappingSignedExceptTotalAndTrackTime) {
  PayloadBuilder m(156);
  // Offsets 57 and 81 are the third components of the points at 51 and 75, which checks the order
  // inside a point.
  m.I24(0, 0xFFFFFF).I24(3, 0xFFFFFF).I24(6, -1000).I24(15, 65432).I24(42, -2500).I24(57, 900)
      .I24(69, 250000).I24(81, -4).I24(105, -1234).I24(108, 100).I24(111, 250);
  TFlightResults2 r{};
  DecodeFlightResults2(r, m);
  // The largest 24-bit value would turn into -1 if this field were read as signed.
  EXPECT_EQ(r.Total, 0xFFFFFF);
  EXPECT_FLOAT_EQ(r.TrackTime, 16777.215f);
  EXPECT_FLOAT_EQ(r.StartPosition.X, -1.0f);
  EXPECT_FLOAT_EQ(r.LaunchSpeed, 65.432f);
  EXPECT_FLOAT_EQ(r.BackspinRPM, -2500.0f);
  EXPECT_FLOAT_EQ(r.LandingSpinRPM.Z, 900.0f);
  EXPECT_FLOAT_EQ(r.TotalDistance, 250.0f);
  EXPECT_FLOAT_EQ(r.FinalPosition.Z, -0.004f);
  EXPECT_FLOAT_EQ(r.ClubFaceAngleDeg, -1.234f);
  EXPECT_FLOAT_EQ(r.PolyX[0], 2.5f);
}

// ---- Club ---------------------------------------------------------------------------

TEST(ClubInfo, SummaryOnlyFromExactSizeAndPointsCapped) {
  // make_unique zeroes the record, so the zero checks after the refused message prove that nothing
  // was written.
  auto info = std::make_unique<TClubPrcInfo>();
  TDecodeProgress progress;
  // One byte short of 166. The speed bytes would decode to 40 if the message were accepted.
  EXPECT_FALSE(DecodeClubPrcInfoPart(*info, PayloadBuilder(165).U8(0, 5).I24(4, 4000), progress));
  EXPECT_FALSE(progress.Due);
  EXPECT_EQ(info->NumClubPrcPoints, 0);
  EXPECT_EQ(info->ClubSpeed, 0.0f);

  PayloadBuilder m(166);
  // 49 + 9 * 11 + 6 is triple 11, element 2, the last coefficient. The zero scale at 46 leaves its
  // -7 unchanged.
  m.U8(0, 200).I24(1, 3).I24(4, 4012).I24(10, -150).I24(22, 1450).I24(40, -25).I24(46, 0)
      .I24(49 + 9 * 11 + 6, -7).I24(163, 12);
  ASSERT_TRUE(DecodeClubPrcInfoPart(*info, m, progress));
  EXPECT_EQ(info->NumClubPrcPoints, MAX_CLUB_PRC_POINTS);
  EXPECT_EQ(info->Flags, 3);
  EXPECT_FLOAT_EQ(info->ClubSpeed, 40.12f);
  EXPECT_FLOAT_EQ(info->StrikeDir, -1.5f);
  EXPECT_FLOAT_EQ(info->SmashFactor, 1.45f);
  EXPECT_FLOAT_EQ(info->StartOffset, -0.025f);
  EXPECT_EQ(info->PostfitZvXcoef[2], -7.0f);  // CoefScale 0 taken as 1
  EXPECT_FLOAT_EQ(info->ClubToBallOffset, 0.12f);
  EXPECT_TRUE(progress.Due);
  EXPECT_STREQ(progress.Text, "ClubInfo");
  EXPECT_EQ(progress.Current, 0);
  EXPECT_EQ(progress.Total, MAX_CLUB_PRC_POINTS);

  TClubPrcInfo answer{};
  // Ten bytes would fail the exact-size check of DecodeClubPrcInfoPart, yet here the count is
  // still read, and 81 is limited to 80.
  DecodeClubInfo(answer, PayloadBuilder(10).U8(0, 81), progress);  // no size check
  EXPECT_EQ(answer.NumClubPrcPoints, MAX_CLUB_PRC_POINTS);
}

// Builds consecutive 38-byte records. Each gets n = -pt, so a point stored in the wrong slot is
// noticed, a time of 150000 / 100000 = 1.5 and a Z of -2. PointsToSend is written into each
// record, though the decoder compares the first one.
PayloadBuilder ClubPoints(std::initializer_list<std::int32_t> numbers, std::int32_t points_to_send) {
  PayloadBuilder m(static_cast<std::uint16_t>(38 * numbers.size()));
  std::size_t at = 0;
  for (std::int32_t pt : numbers) {
    m.I16(at, pt).I16(at + 2, -pt).I24(at + 14, 150000).I24(at + 33, -2000).I16(at + 36, points_to_send);
    at += 38;
  }
  return m;
}

TEST(ClubPrcData, PointsStoredByNumberBelowEighty) {
  struct Case { PayloadBuilder message; int decoded; bool due; std::int32_t current; };
  // Three records take 114 bytes, and 114 / 38 = 3 must equal PointsToSend. Point 90 is skipped
  // but remains the reported current. A 36-byte payload takes the short form, and so does the
  // 20-byte one, whose number 80 is the first one out of range.
  const Case cases[] = {
      {ClubPoints({10, 11, 90}, 3), 2, true, 90},
      {ClubPoints({10, 11, 90}, 2), 0, false, 0},  // PointsToSend disagrees: nothing
      {PayloadBuilder(36).I16(0, 7).I16(2, -7).I24(14, 150000).I24(33, -2000), 1, true, 7},  // short form
      {PayloadBuilder(20).I16(0, 80), 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decoded);
    auto info = std::make_unique<TClubPrcInfo>();
    TDecodeProgress progress;
    EXPECT_EQ(DecodeClubPrcData(*info, c.message, progress), c.decoded);
    EXPECT_EQ(progress.Due, c.due);
    EXPECT_FALSE(progress.HasText);
    EXPECT_FALSE(progress.HasTotal);
    // Current carries a meaning only in a report that is due.
    if (c.due) {
      EXPECT_EQ(progress.Current, c.current);
    }
  }
  // Decodes the first case again to look at the stored fields.
  auto info = std::make_unique<TClubPrcInfo>();
  TDecodeProgress progress;
  DecodeClubPrcData(*info, ClubPoints({10, 11, 90}, 3), progress);
  EXPECT_EQ(info->ClubPrc[10].n, -10);
  EXPECT_FLOAT_EQ(info->ClubPrc[11].Time, 1.5f);
  EXPECT_FLOAT_EQ(info->ClubPrc[11].Z, -2.0f);
  // Nothing was sent for slot 12, so it keeps its zero.
  EXPECT_EQ(info->ClubPrc[12].n, 0);
}

// Builds a version 1 profile: an 11-byte header, then one 2-byte speed per step. A speed of 0
// marks a step without a point.
PayloadBuilder SpeedProfile(int pre, int post, std::int32_t multiplier, float step,
                            std::initializer_list<std::int32_t> speeds) {
  PayloadBuilder m(static_cast<std::uint16_t>(11 + 2 * speeds.size()));
  m.U8(0, 1).U8(1, static_cast<std::uint8_t>(pre)).U8(2, static_cast<std::uint8_t>(post)).I24(3, multiplier)
      .F40(6, step);
  std::size_t at = 11;
  for (std::int32_t v : speeds) { m.I16(at, v); at += 2; }
  return m;
}

TEST(SpeedProfile, TimesAndStepsRelativeToImpact) {
  auto info = std::make_unique<TClubPrcInfo>();
  info->ClubPrc[0].Az = 9.0f;  // not a profile field: kept
  // The nonzero steps are 1, 3, 4, 5 and 6. The third of them, step 4, is impact, so the relative
  // steps become -3, -1, 0, 1 and 2. The multiplier of 10 turns speed 5 into 0.5.
  ASSERT_TRUE(DecodeClubPrcSpeedProfilePart(*info, SpeedProfile(3, 2, 10, 0.001f, {0, 5, 0, 6, 7, 8, 9})));
  EXPECT_EQ(info->NumClubPrcPoints, 5);
  const float times[] = {-0.003f, -0.001f, 0.0f, 0.001f, 0.002f};
  const int steps[] = {-3, -1, 0, 1, 2};
  const float speeds[] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    // The time is summed in double, stored as float and then shifted, so exact equality is not
    // expected.
    EXPECT_NEAR(info->ClubPrc[k].Time, times[k], 1e-6);
    EXPECT_EQ(info->ClubPrc[k].n, steps[k]);
    EXPECT_FLOAT_EQ(info->ClubPrc[k].TrueSpeed, speeds[k]);
  }
  EXPECT_EQ(info->ClubPrc[0].Az, 9.0f);
}

TEST(SpeedProfile, IncompleteKeepsAbsoluteTimes) {
  auto info = std::make_unique<TClubPrcInfo>();
  // Five points are wanted but two steps are nonzero. They lie at steps 1 and 4, so with a step of
  // 0.5 the stored times are 0.5 and 2.0, not shifted to impact.
  EXPECT_FALSE(DecodeClubPrcSpeedProfilePart(*info, SpeedProfile(3, 2, 1, 0.5f, {0, 4, 0, 0, 3})));
  EXPECT_EQ(info->NumClubPrcPoints, 5);
  EXPECT_EQ(info->ClubPrc[0].Time, 0.5f);
  EXPECT_EQ(info->ClubPrc[1].Time, 2.0f);
  // n is assigned in the pass that shifts the times, which an incomplete profile never reaches.
  EXPECT_EQ(info->ClubPrc[1].n, 0);
}

TEST(SpeedProfile, RefusedProfilesChangeNothing) {
  PayloadBuilder infinite_step = SpeedProfile(1, 1, 1, 1.0f, {1, 1});
  infinite_step.Bytes(6, {0x7F, 0xFF, 0x40, 0x00, 0x00});
  PayloadBuilder other_version = SpeedProfile(1, 1, 1, 1.0f, {1, 1});
  other_version.U8(0, 2);
  // The last entry is 10 bytes long, one below the header size, and is refused before its fields
  // are used.
  const PayloadBuilder cases[] = {
      SpeedProfile(1, 1, 0, 0.001f, {1, 1}),   // SpeedMultiplier 0
      SpeedProfile(1, 1, 1, 0.0f, {1, 1}),     // TimeStep 0
      SpeedProfile(1, 1, 1, -0.001f, {1, 1}),  // TimeStep negative
      infinite_step, other_version, PayloadBuilder(10).U8(0, 1).U8(1, 1),
  };
  for (const TRadarMessage& m : cases) {
    auto info = std::make_unique<TClubPrcInfo>();
    // A marker: the count must still be 7 afterwards, so each refusal has to happen before
    // NumPoints is written.
    info->NumClubPrcPoints = 7;
    EXPECT_FALSE(DecodeClubPrcSpeedProfilePart(*info, m));
    EXPECT_EQ(info->NumClubPrcPoints, 7);
    EXPECT_EQ(info->ClubPrc[0].TrueSpeed, 0.0f);
  }
}

TEST(SpeedProfile, PointCountNeverAboveEighty) {
  PayloadBuilder m(11 + 160);
  // 200 + 200 points are announced, far above the 80 slots and the 80 steps that follow.
  m.U8(0, 1).U8(1, 200).U8(2, 200).I24(3, 1).F40(6, 0.001f);
  for (int i = 0; i < 80; ++i) m.I16(11 + 2 * i, 1 + i);
  auto info = std::make_unique<TClubPrcInfo>();
  // 80 points are stored, but 400 were wanted, so the profile counts as incomplete.
  EXPECT_FALSE(DecodeClubPrcSpeedProfilePart(*info, m));
  EXPECT_EQ(info->NumClubPrcPoints, MAX_CLUB_PRC_POINTS);
  EXPECT_EQ(info->ClubPrc[79].TrueSpeed, 80.0f);
}

// ---- Ball track ----------------------------------------------------------------------

PayloadBuilder PrcBlock(int first, int count, std::initializer_list<std::int32_t> raw_n = {}) {
  // The header takes 3 bytes: the first index, high byte first, then the count. Records are 23
  // bytes long. By default the raw n of each record equals its own index, and the velocity at
  // record offset 20 is -1234, which decodes to -12.34.
  PayloadBuilder m(static_cast<std::uint16_t>(3 + 23 * count));
  m.U8(0, static_cast<std::uint8_t>(first >> 8)).U8(1, static_cast<std::uint8_t>(first)).U8(2, count);
  for (int i = 0; i < count; ++i) m.I16(3 + 23 * i, first + i).I24(3 + 23 * i + 20, -1234);
  // Values in raw_n replace the default n of the leading records; the others keep theirs.
  int i = 0;
  for (std::int32_t n : raw_n) m.I16(3 + 23 * i++, n);
  return m;
}

// The raw n is a 16-bit value that wraps. When it falls from 65534 to 2, the decoder continues
// with 65536 + 2 = 65538, so the stored sequence keeps rising.
TEST(PrcData, TrackPointsAndUnwrapOfSequenceValue) {
  auto prc = std::make_unique<TPrcInfo>();
  std::int32_t count = 0;
  bool incomplete = false;
  TDecodeProgress progress;
  PayloadBuilder m = PrcBlock(40, 4, {65530, 65534, 2, 6});
  // Offsets inside the third record, the one that lands in slot 42.
  m.I16(3 + 23 * 2 + 2, 321).I24(3 + 23 * 2 + 4, 0xABCDEF).U8(3 + 23 * 2 + 9, 0xA5)
      .I24(3 + 23 * 2 + 13, -150000).I16(3 + 23 * 2 + 16, -4500);
  ASSERT_TRUE(DecodePrcData(*prc, m, false, {count, incomplete}, progress));
  const std::int32_t expected_n[] = {65530, 65534, 65538, 65542};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(prc->PrcPoint[40 + i].n, expected_n[i]);
  const TPrcPoint& p = prc->PrcPoint[42];
  EXPECT_EQ(p.FFTindex, 321);
  EXPECT_EQ(p.PeakVal, 0xABCDEF);
  EXPECT_EQ(p.Flags, 0xA5);
  EXPECT_FLOAT_EQ(p.Time, -1.5f);
  EXPECT_FLOAT_EQ(p.Az, -45.0f);
  EXPECT_FLOAT_EQ(p.Vel, -12.34f);
  // The count grows in download mode too, not just for realtime blocks.
  EXPECT_EQ(count, 4);
  EXPECT_FALSE(incomplete);
  EXPECT_TRUE(progress.Due);
  // The block starts at 40 and holds 4 points.
  EXPECT_EQ(progress.Current, 44);
}

TEST(PrcData, BlockLimits) {
  struct Case { int first; int count; std::uint16_t size; bool accepted; std::int32_t stored; };
  // 187 bytes are 3 + 23 * 8, a full block. 313 + 8 = 321 passes the end. A first index of 320 is
  // refused even with a count of 0. In the last case, the 10 bytes after two records do not make a
  // third, so 2 points are stored although 8 are declared.
  const Case cases[] = {
      {311, 8, 187, true, 8}, {312, 8, 187, true, 8},   // ends exactly at 320: inside
      {313, 8, 187, false, 0}, {320, 0, 3, false, 0},
      {0, 9, 210, false, 0},                            // more than 8 declared
      {5, 8, 3 + 23 * 2 + 10, true, 2},                 // payload holds 2 records
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    auto prc = std::make_unique<TPrcInfo>();
    PayloadBuilder m = PrcBlock(c.first, c.count);
    m.U8(2, static_cast<std::uint8_t>(c.count));
    TRadarMessage msg = m;
    // Shortens the payload after building, so the declared count stays as it was.
    msg.Size = c.size;
    std::int32_t count = 0;
    bool incomplete = false;
    TDecodeProgress progress;
    EXPECT_EQ(DecodePrcData(*prc, msg, false, {count, incomplete}, progress), c.accepted);
    EXPECT_EQ(count, c.stored);
    EXPECT_EQ(progress.Due, c.accepted);
  }
}

// The block's own index is compared with the running point count; a difference marks the track
// incomplete but does not stop the append.
TEST(PrcData, RealtimeAppendsAndMarksIncomplete) {
  auto prc = std::make_unique<TPrcInfo>();
  std::int32_t count = 0;
  bool incomplete = false;
  TDecodeProgress progress;
  for (int first : {0, 8}) ASSERT_TRUE(DecodePrcData(*prc, PrcBlock(first, 8), true, {count, incomplete}, progress));
  EXPECT_FALSE(incomplete);
  // The count stands at 16 while the block says 8. Its points still go to slots 16 to 23, which
  // brings the count to 24.
  ASSERT_TRUE(DecodePrcData(*prc, PrcBlock(8, 8), true, {count, incomplete}, progress));  // repeated
  EXPECT_TRUE(incomplete);
  EXPECT_EQ(count, 24);
  // The repeat's raw values run below the stored 15: read as a wrap.
  EXPECT_EQ(prc->PrcPoint[16].n, 65536 + 8);
  EXPECT_EQ(prc->PrcPoint[23].n, 65536 + 15);
}

TEST(PrcData, IncrementalBlockFromIndexZero) {
  auto prc = std::make_unique<TPrcInfo>();
  TDecodeProgress progress;
  // The block's own index of 200 is ignored and the points go to slots 0 to 2. The wrap from 65535
  // to 1 gives 65537.
  EXPECT_EQ(DecodeIncrementalPrcData(*prc, PrcBlock(200, 3, {65535, 1, 2}), progress), 3);
  EXPECT_EQ(prc->PrcPoint[0].n, 65535);
  EXPECT_EQ(prc->PrcPoint[1].n, 65537);
  EXPECT_EQ(progress.Current, 3);
  PayloadBuilder nine = PrcBlock(0, 8);
  // Declares nine points in a block built for eight, one above the limit.
  nine.U8(2, 9);
  EXPECT_EQ(DecodeIncrementalPrcData(*prc, nine, progress), 0);
  EXPECT_FALSE(progress.Due);
  // The value from the earlier block is still there, so the refused one wrote nothing.
  EXPECT_EQ(prc->PrcPoint[0].n, 65535);
}

// One 81-byte header message is decoded into both record types, which must agree field by field.
TEST(TrackHeader, MappingIntoTrackAndSampleRecords) {
  PayloadBuilder m(81);
  m.I24(0, 131072).I24(3, 6).I24(6, 390625).I24(9, 24125).I24(30, 1500).I24(54, -1234).I24(57, 2048)
      .I24(60, -55).I24(72, 250).I24(78, -300);
  auto prc = std::make_unique<TPrcInfo>();
  auto samples = std::make_unique<TSampleInfo>();
  TDecodeProgress progress;
  DecodePrcInfo(*prc, m, progress);
  EXPECT_STREQ(progress.Text, "PrcInfo");
  // The track report has a fixed total of 320, while the sample report takes its total from
  // NumSamples.
  EXPECT_EQ(progress.Total, MAX_PRC_POINTS);
  DecodeSampleInfo(*samples, m, progress);
  EXPECT_STREQ(progress.Text, "SampleInfo");
  EXPECT_EQ(progress.Total, 131072);
  // Reads both records through one header type, so the header fields must keep the same order and
  // offsets at the start of each.
  for (const TPrcInfoHeader* h : {reinterpret_cast<const TPrcInfoHeader*>(prc.get()),
                                  reinterpret_cast<const TPrcInfoHeader*>(samples.get())}) {
    EXPECT_EQ(h->NumSamples, 131072);
    EXPECT_EQ(h->NumChannels, 6);
    // Tenths: 390625 / 10 = 39062.5. The temperature below uses the same scale.
    EXPECT_FLOAT_EQ(h->SampleFreq, 39062.5f);
    EXPECT_EQ(h->AntennaFreq, 24125);
    EXPECT_FLOAT_EQ(h->ScaleAzim, 1.5f);
    EXPECT_FLOAT_EQ(h->Angle, -12.34f);
    EXPECT_EQ(h->PreBufferLen, 2048);
    EXPECT_FLOAT_EQ(h->Temperature, -5.5f);
    EXPECT_FLOAT_EQ(h->StartElev, 2.5f);
    EXPECT_FLOAT_EQ(h->StartHeight, -0.3f);
  }
}

// ---- Samples --------------------------------------------------------------------------

TEST(SampleData, BlockLimitsAndProgressText) {
  struct Case { int channel; std::int32_t offset; int size; bool accepted; };
  // Offset 131072 - 60 plus 60 samples ends exactly at the limit, and one sample later is refused.
  // Channel 6 is the first invalid one, and 61 samples exceed a block by one.
  const Case cases[] = {
      {1, 100, 60, true}, {5, 131072 - 60, 60, true},  // ends exactly at the end: inside
      {5, 131072 - 59, 60, false}, {6, 0, 1, false}, {0, 0, 61, false},
  };
  auto info = std::make_unique<TSampleInfo>();
  // Set by hand because no header message is decoded here; the progress text takes its "of 6" from
  // it.
  info->NumChannels = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    PayloadBuilder m(static_cast<std::uint16_t>(6 + 2 * c.size));
    // Marks the first and the last sample, so both ends of the copied range can be checked.
    m.U8(0, static_cast<std::uint8_t>(c.channel)).I24(1, c.offset).I16(4, c.size).I16(6, -3)
        .I16(6 + 2 * (c.size - 1), 1234);
    TDecodeProgress progress;
    EXPECT_EQ(DecodeSampleData(*info, m, progress), c.accepted);
    EXPECT_EQ(progress.Due, c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(info->Samples[c.channel][c.offset], -3);
    EXPECT_EQ(info->Samples[c.channel][c.offset + c.size - 1], 1234);
    EXPECT_EQ(std::string(progress.Text), "Channel " + std::to_string(c.channel + 1) + " of 6");
    EXPECT_EQ(progress.Current, c.offset + c.size);
    EXPECT_FALSE(progress.HasTotal);
  }
  // The payload holds only 2 of the 60 samples it announces.
  PayloadBuilder short_block(10);
  short_block.U8(0, 2).I24(1, 500).I16(4, 60).I16(6, 11).I16(8, 12);
  // A marker just past the two samples held. It must survive, which shows that the copy follows
  // the payload and not the announced 60.
  info->Samples[2][502] = 77;
  TDecodeProgress progress;
  EXPECT_TRUE(DecodeSampleData(*info, short_block, progress));
  EXPECT_EQ(info->Samples[2][501], 12);
  EXPECT_EQ(info->Samples[2][502], 77);
  EXPECT_EQ(progress.Current, 502);
}

// ---- Production test and spin ------------------------------------------------------

TEST(ProductionTest, MappingAndChannelCountCapped) {
  PayloadBuilder m(153);
  // 39 + 19 * 5 = 134 is the start of the last channel, and its SNR at + 17 fills the final two of
  // the 153 bytes. Offset 37 is the ninth angle, 21 + 2 * 8.
  m.U8(0, 1).U8(1, 200).U8(2, 1).I24(3, 4096).F40(6, 0.75f).F40(16, -2.5f).I16(21, -1050).I16(37, 200)
      .I24(39 + 19 * 5, -12).F40(39 + 19 * 5 + 3, 1000.0f).I16(39 + 19 * 5 + 10, 65535)
      .I16(39 + 19 * 5 + 17, -250);
  TProductionTestData d{};
  DecodeProductionTestData(d, m);
  EXPECT_EQ(d.Version, 1);
  EXPECT_EQ(d.NumChannels, PRODUCTION_TEST_CHANNELS);
  EXPECT_EQ(d.Flags, PRODUCTION_TEST_FLAGS_IQ_USED);
  EXPECT_EQ(d.BufIndex, 4096);
  EXPECT_EQ(d.time, 0.75f);
  EXPECT_EQ(d.Speed, -2.5f);
  EXPECT_FLOAT_EQ(d.Azim1, -10.5f);
  EXPECT_FLOAT_EQ(d.ElevIQ, 2.0f);
  EXPECT_EQ(d.Channels[5].DCoffset, -12);
  EXPECT_EQ(d.Channels[5].RMS, 1000.0f);
  // Spike counts are unsigned; a signed read would give -1.
  EXPECT_EQ(d.Channels[5].SpikeCountHigh, 65535);
  EXPECT_FLOAT_EQ(d.Channels[5].SNR, -2.5f);
}

TEST(FMspin, ChannelMajorTable) {
  PayloadBuilder m(84);
  const std::size_t at = 7 * (3 * 2 + 1);  // channel 2, candidate 1
  // 65000 does not fit a signed 16-bit value, so this also shows that the RPM is read unsigned.
  m.I16(at, 65000).I24(at + 2, 12345).I16(at + 5, 40);
  TFMspinResult s{};
  DecodeFMspinData(s, m);
  EXPECT_EQ(s.FMspinRPM[2][1], 65000);
  EXPECT_FLOAT_EQ(s.FMspinPeak[2][1], 1.2345f);
  EXPECT_EQ(s.FMspinSNR[2][1], 40);
  // The entry just before the written one stays zero, which would fail if the table stride were
  // wrong.
  EXPECT_EQ(s.FMspinRPM[2][0], 0);
}

// ---- Texts -----------------------------------------------------------------------------

TEST(Texts, DeviceTextFiltered) {
  struct Case { std::string bytes; std::uint16_t size; std::string expected; };
  // The first literal is split because a hex escape would take the following C as another digit.
  // Bytes outside 32 to 126 are dropped, not replaced, so the fourth case shrinks to "az". The
  // last two cases show that Size limits the text even when more bytes are present.
  const Case cases[] = {
      {"AB\x01" "C", 4, "ABC"},
      {std::string(100, 'x'), 100, std::string(80, 'x')},
      {"ab\0cd", 5, "ab"},
      {"a\x7F\xC3\xA9z", 5, "az"},
      {"hidden", 0, ""},
      {"toolong", 3, "too"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The size may be smaller than the bytes written next, which leaves characters behind the end
    // of the payload.
    PayloadBuilder m(c.size);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) m.U8(i, static_cast<std::uint8_t>(c.bytes[i]));
    TTextInfo text;
    // Filling with a visible character means that the terminator has to come from
    // AssignRadarMessageText.
    std::memset(text, '#', sizeof text);
    AssignRadarMessageText(text, m);
    EXPECT_EQ(std::string(text), c.expected);
  }
}

TEST(Texts, AssignTextCutsAtMaxLenMinusOne) {
  // Pre-filled as above, so the comparison with 79 characters also proves that a terminator was
  // written.
  char buf[MAX_STATUS_TXT + 1];
  std::memset(buf, '#', sizeof buf);
  AssignText(buf, MAX_STATUS_TXT, std::string(100, 'y').c_str());
  EXPECT_EQ(std::string(buf), std::string(79, 'y'));
  // A MaxLen of 1 has room for the terminator alone.
  AssignText(buf, 1, "abc");
  EXPECT_EQ(buf[0], '\0');
  // Restores the marker, so a write with MaxLen 0 would be seen.
  buf[0] = '#';
  AssignText(buf, 0, "abc");
  EXPECT_EQ(buf[0], '#');
  AssignText(buf, 10, nullptr);
  EXPECT_EQ(buf[0], '\0');

  TStatusInfo status{};
  // Preset values differ from the report, which makes it visible which fields are copied and which
  // are kept.
  status.current = 5;
  status.total = 9;
  TDecodeProgress progress;
  progress.HasText = true;
  std::strcpy(progress.Text, "Channel 1 of 6");
  progress.HasCurrent = true;
  progress.Current = 60;
  ApplyDecodeProgress(progress, status);
  EXPECT_STREQ(status.txt, "Channel 1 of 6");
  EXPECT_EQ(status.current, 60);
  EXPECT_EQ(status.total, 9);  // not mentioned: kept
}

}  // namespace
}  // namespace sd
