// The legacy decoders, where they differ from the newer library's: block
// sizes and limits, field scales, the version text and the hostile-input
// guarantees.
#include "kelbry/legacy_decoders.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "kelbry/version_text.h"
#include "protocol/wire_encoding.h"

namespace sd::kelbry {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A received message built field by field at byte offsets.
struct Payload {
  // Starts zeroed, so a field that a test does not set decodes as zero.
  TRadarMessage m{};
  explicit Payload(std::uint8_t type) {
    m.Destination = MY_ID;
    m.From = ID_DSP;
    m.MsgType = type | IS_DATA;
  }
  // Each writer returns the payload so that calls can be chained, and extends Size to cover what
  // it wrote. Offsets are not checked, so a test must stay within Data.
  Payload& u8(int at, int v) { m.Data[at] = static_cast<std::uint8_t>(v); return grow(at + 1); }
  Payload& i16(int at, int v) { set_INT16(m.Data + at, v); return grow(at + 2); }
  Payload& i24(int at, int v) { set_INT24(m.Data + at, v); return grow(at + 3); }
  // Copies the characters without a terminator but counts the whole field of n bytes into Size;
  // the rest stays zero. The text must not be longer than n.
  Payload& text(int at, const char* s, int n) { std::memcpy(m.Data + at, s, std::strlen(s)); return grow(at + n); }
  // Sets Size exactly, even below what was written, so it can also shorten a message. A later
  // write beyond it raises Size again.
  Payload& size(int n) { m.Size = static_cast<std::uint16_t>(n); return *this; }
  // Only ever raises Size, so fields can be written in any order.
  Payload& grow(int end) {
    if (end > m.Size) m.Size = static_cast<std::uint16_t>(end);
    return *this;
  }
};

TEST(KelbryVersionText, ParsesTheLeadingNumberWithAPointWhateverTheLocale) {
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"2.15 build 7", 2.15f},  // stops at the space
      {"1.33", 1.33f},
      {"Release", 0.0f},        // letters only
      {"", 0.0f},
      {"2.15abc", 0.0f},        // not a number as a whole
      {"12.34567", 12.3456f},   // seven characters at most
      {"2\x01.5", 2.5f},        // characters below 32 are dropped
      {"2,15", 0.0f},           // a comma is never the separator
      {"nan", 0.0f},
  };
  // Copied into a string because setlocale returns storage that a later call may overwrite.
  const std::string locale_before = std::setlocale(LC_ALL, nullptr);
  for (const auto& c : cases) {
    // Zeroed for each case, so a short text is followed by zeros and nothing remains of the
    // previous one.
    std::uint8_t field[16] = {};
    std::memcpy(field, c.text, std::strlen(c.text));
    EXPECT_FLOAT_EQ(parse_version_text(field, sizeof field), c.value) << c.text;
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), locale_before);
}

TEST(KelbryDecoders, DeviceInfoTakesItsFieldsAndParsesTheVersion) {
  Payload p(MSG_DSP_INFO);
  // Bytes 2 and 7 are the two ends of the six-byte ID, so checking both catches a wrong start or
  // length.
  p.u8(2, 0xA1).u8(7, 0xA6).i16(8, -3).u8(14, 7).u8(15, 0x1F);
  p.text(26, "2.15 beta", 16).text(42, "Mar 19 2024", 16).text(58, "14:02:11", 16);
  TKelbryInfo info{};
  decode_device_info(info, p.m);
  EXPECT_FLOAT_EQ(info.KbryCodeVersion, 2.15f);
  EXPECT_STREQ(info.KbryCodeDate, "Mar 19 2024");
  EXPECT_STREQ(info.KbryCodeTime, "14:02:11");
  EXPECT_EQ(info.KbryID[0], 0xA1);
  EXPECT_EQ(info.KbryID[5], 0xA6);
  EXPECT_EQ(info.KbryPlds[0], 7);
  EXPECT_EQ(info.KbryPlds[1], 0x1F);
  EXPECT_FLOAT_EQ(info.KbryTemperature, -3.0f);  // no scaling
}

TEST(KelbryDecoders, ShotUsesLegacyScalesAndTheHittingLocation) {
  Payload p(MSG_DIST_RESULTS);
  p.i24(3, 45000).i24(6, 68250).i24(9, 6500).i24(12, 210000).i24(15, 31000).i24(18, -4500);
  p.i24(21, 12500).i24(24, -2000).i24(30, 250).i24(33, 2800).i24(36, -350).i24(39, 1500);
  p.i24(42, -1000).i24(45, 0);  // CoefScale 0 is taken as 1
  // One coefficient per axis, each at a different index, so mixed-up axes or a wrong step would
  // show: 63 + 3 is the second of Y and 78 + 12 the fifth of Z.
  p.i24(48, 5).i24(63 + 3, -7).i24(78 + 12, 9);
  const T3DPoint hitting{2.0f, 0.1f, 0.3f};
  TFlightResults s{};
  decode_shot(s, p.m, hitting);
  EXPECT_FLOAT_EQ(s.ClubheadSpeed, 45.0f);
  EXPECT_FLOAT_EQ(s.LaunchSpeed, 68.25f);
  EXPECT_FLOAT_EQ(s.FlightTime, 6.5f);
  EXPECT_FLOAT_EQ(s.CarryDistance, 210.0f);
  EXPECT_FLOAT_EQ(s.MaxHeight, 31.0f);
  EXPECT_FLOAT_EQ(s.LateralOffset, -4.5f);
  EXPECT_FLOAT_EQ(s.VertAngle, 12.5f);
  EXPECT_FLOAT_EQ(s.HorzAngle, -2.0f);
  EXPECT_FLOAT_EQ(s.Drag, 0.25f);
  EXPECT_FLOAT_EQ(s.BackSpin, 2800.0f);
  EXPECT_FLOAT_EQ(s.SideSpin, -350.0f);
  EXPECT_FLOAT_EQ(s.ImpactHorzAngle, 1.5f);
  EXPECT_FLOAT_EQ(s.ClubStrikeDirection, -45.0f);  // -1.0 times 45
  EXPECT_EQ(s.ImpactSpeed, 0.0f);
  EXPECT_EQ(s.ImpactVertAngle, 0.0f);
  // The expected position is worked out again in double from the decoded angles' nominal values.
  // The record holds floats, hence a tolerance instead of an exact match.
  const double lever = 2.0 - 0.559;
  EXPECT_NEAR(s.ScreenStrikePos.X, lever * std::tan(-2.0 * kPi / 180.0) - 0.3, 1e-5);
  EXPECT_NEAR(s.ScreenStrikePos.Y, lever * std::tan(12.5 * kPi / 180.0) + 0.1, 1e-5);
  EXPECT_FLOAT_EQ(s.PolynomialTrajX[0], 5.0f);
  EXPECT_FLOAT_EQ(s.PolynomialTrajY[1], -7.0f);
  EXPECT_FLOAT_EQ(s.PolynomialTrajZ[4], 9.0f);
}

TEST(KelbryDecoders, SampleInfoHeaderScales) {
  Payload p(MSG_SAMPLE_INFO);
  // Values are chosen so that the scaled results have fractions, which a wrong divisor or an
  // integer division would lose: 390625 / 10 is 39062.5. The two negative ones check the signed
  // fields.
  p.i24(0, 250).i24(3, 4).i24(6, 390625).i24(30, 1250).i24(54, 1525).i24(60, 315).i24(63, -250).i24(78, -1500);
  auto info = std::make_unique<TPrcInfo>();
  decode_sample_info(*info, p.m);
  EXPECT_EQ(info->NumSamples, 250);
  EXPECT_EQ(info->NumChannels, 4);
  EXPECT_FLOAT_EQ(info->SampleFreq, 39062.5f);
  EXPECT_FLOAT_EQ(info->ScaleAzim, 1.25f);
  EXPECT_FLOAT_EQ(info->Angle, 15.25f);
  EXPECT_FLOAT_EQ(info->Temperature, 31.5f);
  EXPECT_FLOAT_EQ(info->ExpectedAzim, -2.5f);
  EXPECT_FLOAT_EQ(info->StartHeight, -1.5f);
}

// A sample block answer: channel, offset, count, then `carried` samples.
Payload sample_block(int channel, int offset, int count, int carried) {
  Payload p(MSG_GET_SAMPLE_DATA);
  // The declared count and the number of samples really written are independent, so a test can
  // announce more than it carries. The call to size fixes the 6-byte header, and each sample then
  // extends it.
  p.u8(0, channel).i24(1, offset).i16(4, count).size(6);
  // Sample i holds -1 - i, which shows both its position and its sign. The second condition stops
  // at the end of Data.
  for (int i = 0; i < carried && 6 + 2 * i + 2 <= MAX_MSG_DATA; ++i) p.i16(6 + 2 * i, -1 - i);
  return p;
}

TEST(KelbryDecoders, SampleBlocksOfFourChannelsAndUpTo120Samples) {
  const struct {
    int channel, offset, count, carried;
    bool accepted;
    int stored;
  } cases[] = {
      {0, 0, 120, 120, true, 120},
      {3, MAX_SAMPLES - 120, 120, 120, true, 120},  // ends exactly at the end of the array
      {4, 0, 10, 10, false, 0},                     // four channels only
      {5, 0, 10, 10, false, 0},
      {0, 0, 121, 121, false, 0},
      {0, MAX_SAMPLES - 100, 101, 101, false, 0},
      {1, 10, 120, 50, true, 50},                   // no more than the payload carries
  };
  // On the heap because the record holds four channels of 131072 32-bit samples, more than 2 MB,
  // which could exhaust the stack.
  auto info = std::make_unique<TSampleInfo>();
  for (const auto& c : cases) {
    // Fills every sample with a known pattern, so a write beyond the accepted block can be seen.
    std::memset(info->Samples, 0x55, sizeof info->Samples);
    BlockPlace place;
    EXPECT_EQ(decode_sample_block(*info, sample_block(c.channel, c.offset, c.count, c.carried).m, place), c.accepted)
        << c.channel << "/" << c.offset << "/" << c.count;
    EXPECT_EQ(place.count, c.stored);
    if (c.stored == 0) continue;
    EXPECT_EQ(info->Samples[c.channel][c.offset], -1);  // sign-extended
    // The last stored sample has index stored - 1 and so holds -stored; for 50 carried samples
    // that is -50.
    EXPECT_EQ(info->Samples[c.channel][c.offset + c.stored - 1], -c.stored);
    // A block that ends at the end of its channel has no next sample there to look at.
    if (c.offset + c.stored < MAX_SAMPLES) {
      EXPECT_EQ(info->Samples[c.channel][c.offset + c.stored], 0x55555555);
    }
  }
}

Payload prc_block(int first, int count, int carried) {
  Payload p(MSG_GET_PRC);
  // The header is three bytes and each point takes 23, so a full block of eight makes 187 bytes.
  p.u8(0, 0).u8(1, first).u8(2, count).size(3);
  for (int j = 0; j < carried; ++j) {
    const int at = 3 + 23 * j;
    // Only n differs between points; the first stored point must therefore show 1000.
    p.i16(at, 1000 + j).i16(at + 2, 77).i24(at + 4, 123456).i16(at + 7, 30).u8(at + 9, 0x81);
    p.i24(at + 10, 4242).i24(at + 13, 150000).i16(at + 16, -125).i16(at + 18, 1050).i24(at + 20, 6825);
  }
  return p;
}

TEST(KelbryDecoders, TrackBlocksWithinEightyPoints) {
  // The limits are tried from both sides: 72 + 8 just fits and 73 + 8 does not. An empty block at
  // 80 is refused for its first point alone, since its sum is still within 80. The last case
  // announces eight points and carries three.
  const struct {
    int first, count, carried;
    bool accepted;
    int stored;
  } cases[] = {
      {0, 8, 8, true, 8},
      {72, 8, 8, true, 8},  // ends exactly at point 80
      {73, 8, 8, false, 0},
      {80, 0, 0, false, 0},
      {0, 9, 9, false, 0},
      {8, 8, 3, true, 3},
  };
  auto info = std::make_unique<TPrcInfo>();
  for (const auto& c : cases) {
    *info = TPrcInfo{};
    BlockPlace place;
    EXPECT_EQ(decode_prc_block(*info, prc_block(c.first, c.count, c.carried).m, place), c.accepted) << c.first;
    EXPECT_EQ(place.count, c.stored);
    if (c.stored == 0) continue;
    const TPrcPoint& p = info->PrcPoint[c.first];
    EXPECT_EQ(p.n, 1000);
    EXPECT_EQ(p.FFTindex, 77);
    EXPECT_EQ(p.PeakVal, 123456);
    EXPECT_EQ(p.PeakSNR, 30);
    EXPECT_EQ(p.Flags, 0x81);
    EXPECT_EQ(p.BufIndex, 4242);
    EXPECT_FLOAT_EQ(p.Time, 1.5f);
    EXPECT_FLOAT_EQ(p.Az, -1.25f);
    EXPECT_FLOAT_EQ(p.El, 10.5f);
    EXPECT_FLOAT_EQ(p.Vel, 68.25f);
    EXPECT_EQ(info->PrcPoint[c.first + c.stored].n, 0);  // nothing beyond the stored points
  }
}

TEST(KelbryDecoders, ClubInfoCapsThePointsAtEightyAndScalesCoefficients) {
  Payload p(MSG_CLUB_RESULTS);
  p.u8(0, 95).i24(1, 0x404).i24(4, 4512).i24(10, -150).i24(22, 1480).i24(40, -25).i24(46, 0);
  // Byte 148 starts the last of the twelve triples, 49 + 9 * 11, and 6 more bytes lead to its
  // third coefficient. Together with the first coefficient at byte 49 this pins both ends of the
  // table.
  p.i24(49, 3).i24(148 + 6, -8).i24(157, 250).i24(163, -75).size(166);
  TClubPrcInfo info{};
  decode_club_info(info, p.m);
  EXPECT_EQ(info.NumClubPrcPoints, 80);
  EXPECT_EQ(info.Flags, 0x404);
  EXPECT_FLOAT_EQ(info.ClubSpeed, 45.12f);
  EXPECT_FLOAT_EQ(info.StrikeDir, -1.5f);
  EXPECT_FLOAT_EQ(info.SmashFactor, 1.48f);
  EXPECT_FLOAT_EQ(info.StartOffset, -0.025f);
  EXPECT_FLOAT_EQ(info.PrefitVcoef[0], 3.0f);  // CoefScale 0 is taken as 1
  EXPECT_FLOAT_EQ(info.PostfitZvXcoef[2], -8.0f);
  EXPECT_FLOAT_EQ(info.PreClubTime, 2.5f);
  EXPECT_FLOAT_EQ(info.ClubToBallOffset, -0.75f);
}

TEST(KelbryDecoders, ClubPointsBelowEightyOnly) {
  // 65535 has all 16 bits set; read as signed it would be -1 and slip under an upper limit, so
  // this case checks that the number is unsigned.
  for (const int pnum : {0, 79, 80, 65535}) {
    Payload p(MSG_CLUB_PRC);
    p.i16(0, pnum).i16(2, -12).i16(4, 300).i24(6, 70000).i16(9, 25).i24(11, 99).i24(14, -250000);
    // The field at byte 36 is part of the message but has no place in the record, and the decoder
    // leaves it unread.
    p.i16(17, -310).i16(19, 455).i24(21, -4010).i24(24, 4120).i24(27, -1500).i24(30, 20).i24(33, 7).i16(36, 1);
    TClubPrcInfo info{};
    BlockPlace place;
    const bool accepted = decode_club_point(info, p.m, place);
    EXPECT_EQ(accepted, pnum < 80) << pnum;
    if (!accepted) continue;
    const TClubPrcPoint& c = info.ClubPrc[pnum];
    EXPECT_EQ(c.n, -12);
    EXPECT_EQ(c.FFTindex, 300);
    EXPECT_EQ(c.PeakVal, 70000);
    EXPECT_EQ(c.PeakSNR, 25);
    EXPECT_EQ(c.BufIndex, 99);
    EXPECT_FLOAT_EQ(c.Time, -2.5f);
    EXPECT_FLOAT_EQ(c.Az, -3.1f);
    EXPECT_FLOAT_EQ(c.El, 4.55f);
    EXPECT_FLOAT_EQ(c.RawSpeed, -40.1f);
    EXPECT_FLOAT_EQ(c.TrueSpeed, 41.2f);
    EXPECT_FLOAT_EQ(c.X, -1.5f);
    EXPECT_FLOAT_EQ(c.Y, 0.02f);
    EXPECT_FLOAT_EQ(c.Z, 0.007f);
  }
}

// Whatever Size claims, nothing is read beyond it: a message whose bytes past
// Size hold junk decodes as if they were zero.
TEST(KelbryDecoders, NothingBeyondSizeIsRead) {
  TRadarMessage junk{};
  junk.MsgType = MSG_DIST_RESULTS | IS_DATA;
  std::memset(junk.Data, 0x7B, sizeof junk.Data);
  // With six bytes only the clubhead speed, at bytes 3 to 5, lies inside; the launch speed starts
  // at byte 6, the first one that must read as zero.
  junk.Size = 6;
  // Copied after Size is set, so the two messages differ only in the bytes past it.
  TRadarMessage clean = junk;
  std::memset(clean.Data + 6, 0, sizeof clean.Data - 6);
  TFlightResults a{}, b{};
  decode_shot(a, junk, T3DPoint{});
  decode_shot(b, clean, T3DPoint{});
  // Comparing whole records covers every field at once, including the screen position derived from
  // the angles.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

  junk.Size = 1000;  // more than Data holds: limited to Data
  auto info = std::make_unique<TSampleInfo>();
  BlockPlace place;
  // The filler byte would be refused as a channel number, so a valid block header is written over
  // it.
  junk.Data[0] = 0;
  set_INT24(junk.Data + 1, 0);
  set_INT16(junk.Data + 4, 120);
  EXPECT_TRUE(decode_sample_block(*info, junk, place));
  // All 120 samples need 6 + 240 = 246 bytes, so the limit to Data must still leave room for a
  // full block.
  EXPECT_EQ(place.count, 120);
}

}  // namespace
}  // namespace sd::kelbry
