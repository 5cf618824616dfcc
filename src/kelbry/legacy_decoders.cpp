/*
 * Turns the payload of one received message into one host record. A decoder wraps the message in a
 * PayloadReader, picks fields at fixed byte offsets and divides most of the integers by a fixed
 * scale. The block decoders also fill a BlockPlace first and then check it, so a refused block
 * still reports where it claimed to belong, with a count of 0. Nothing is kept between calls, so
 * the caller has to match messages to records and gather the blocks.
 */
#include "kelbry/legacy_decoders.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/decode/payload_reader.h"
#include "core/decode/scaled.h"
#include "kelbry/version_text.h"

namespace sd::kelbry {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Distance from the radar's reference point to the strike screen, metres.
constexpr double kScreenDistance = 0.559;

// Entries of `record_size` bytes a payload carries after a header of `header` bytes.
int entries_carried(const PayloadReader& r, std::size_t header, std::size_t record_size) {
  // The size test comes before the subtraction because the sizes are unsigned: a payload shorter
  // than its header would wrap to a huge count. The division drops a partial last entry, so 107
  // bytes with a 6-byte header and 2-byte records give 101 / 2 = 50.
  return r.Size() <= header ? 0 : static_cast<int>((r.Size() - header) / record_size);
}

// A template lets one list of offsets serve record types that merely share these member names. The
// 27 fields are three bytes each and lie back to back, 81 bytes in all. The last six, from byte
// 63, are read as signed because they can be negative.
template <class Header>
void fill_header(Header& h, const PayloadReader& r) {
  h.NumSamples = r.U24(0);
  h.NumChannels = r.U24(3);
  h.SampleFreq = Scaled(r.U24(6), 10);
  h.AntennaFreq = r.U24(9);
  h.MaxVel = r.U24(12);
  h.ADclock = r.U24(15);
  h.ProcMinIndex = r.U24(18);
  h.ProcMaxIndex = r.U24(21);
  h.ProcSNR = r.U24(24);
  h.ProcMinPeak = r.U24(27);
  h.ScaleAzim = Scaled(r.U24(30), 1000);
  h.ScaleElev = Scaled(r.U24(33), 1000);
  h.RegressLen = r.U24(36);
  h.Ball2ClubScale = r.U24(39);
  h.SkipBlocks = r.U24(42);
  h.MinProcVel = r.U24(45);
  h.Contig = r.U24(48);
  h.Gain = r.U24(51);
  h.Angle = Scaled(r.U24(54), 100);
  h.PreBufferLen = r.U24(57);
  h.Temperature = Scaled(r.U24(60), 10);
  h.ExpectedAzim = Scaled(r.S24(63), 100);
  h.ExpectedElev = Scaled(r.S24(66), 100);
  h.StartAzim = Scaled(r.S24(69), 100);
  h.StartElev = Scaled(r.S24(72), 100);
  h.StartOffset = Scaled(r.S24(75), 1000);
  h.StartHeight = Scaled(r.S24(78), 1000);
}

}  // namespace

void decode_shot(TFlightResults& Shot, const TRadarMessage& Message, const T3DPoint& HittingLocation) {
  const PayloadReader r = PayloadReader::Of(Message);
  // Decoding goes into a zeroed local that replaces Shot at the end, so nothing of an earlier shot
  // survives.
  TFlightResults s{};
  s.LaunchSpeed = Scaled(r.U24(6), 1000);
  s.HorzAngle = Scaled(r.S24(24), 1000);
  s.VertAngle = Scaled(r.S24(21), 1000);
  s.SideSpin = static_cast<float>(r.S24(36));
  s.BackSpin = static_cast<float>(r.U24(33));
  s.Drag = Scaled(r.U24(30), 1000);
  s.ClubheadSpeed = Scaled(r.U24(3), 1000);
  // The raw value is in thousandths and one whole unit stands for 45, so -1000 becomes -45.
  s.ClubStrikeDirection = static_cast<float>(r.S24(42) / 1000.0 * 45.0);
  // The line of flight is extended from the hitting location by this length along X. HorzAngle and
  // VertAngle must already be decoded, and in degrees. With X = 2.0, Z = 0.3 and a horizontal
  // angle of -2, the length is 1.441 and ScreenStrikePos.X is 1.441 * tan(-2°) - 0.3, about
  // -0.350.
  const double lever = static_cast<double>(HittingLocation.X) - kScreenDistance;
  s.ScreenStrikePos.X =
      static_cast<float>(lever * std::tan(s.HorzAngle * kPi / 180.0) - static_cast<double>(HittingLocation.Z));
  s.ScreenStrikePos.Y =
      static_cast<float>(lever * std::tan(s.VertAngle * kPi / 180.0) + static_cast<double>(HittingLocation.Y));
  s.FlightTime = Scaled(r.U24(9), 1000);
  s.CarryDistance = Scaled(r.U24(12), 1000);
  s.MaxHeight = Scaled(r.U24(15), 1000);
  s.LateralOffset = Scaled(r.S24(18), 1000);
  s.ImpactSpeed = 0.0f;
  s.ImpactHorzAngle = Scaled(r.S24(39), 1000);
  s.ImpactVertAngle = 0.0f;
  // One divisor serves all fifteen coefficients. Each axis takes five 3-byte values, 15 bytes,
  // which is why the axes start at 48, 63 and 78.
  const double scale = CoefScale(r.U24(45));
  for (int i = 0; i < 5; ++i) {
    s.PolynomialTrajX[i] = Scaled(r.S24(48 + 3 * i), scale);
    s.PolynomialTrajY[i] = Scaled(r.S24(63 + 3 * i), scale);
    s.PolynomialTrajZ[i] = Scaled(r.S24(78 + 3 * i), scale);
  }
  Shot = s;
}

void decode_sample_info(TPrcInfoHeader& Header, const TRadarMessage& Message) {
  fill_header(Header, PayloadReader::Of(Message));
}
// Samples is left alone here; decode_sample_block fills it piece by piece.
void decode_sample_info(TSampleInfo& Info, const TRadarMessage& Message) {
  fill_header(Info, PayloadReader::Of(Message));
}
void decode_sample_info(TPrcInfo& Info, const TRadarMessage& Message) {
  fill_header(Info, PayloadReader::Of(Message));
}

bool decode_sample_block(TSampleInfo& Info, const TRadarMessage& Message, BlockPlace& Place) {
  const PayloadReader r = PayloadReader::Of(Message);
  Place.channel = r.B(0);
  Place.first = r.U24(1);
  const std::int32_t count = r.U16(4);
  Place.count = 0;
  // The limits apply to the declared count, so a block announcing 121 samples is refused even if
  // it carries fewer. Testing the end against MAX_SAMPLES keeps a block inside its own channel:
  // offset 130972 with 101 samples would end one past the last.
  if (Place.channel >= kSampleChannels || count > kSamplesPerBlock || Place.first + count > MAX_SAMPLES) return false;
  Place.count = std::min(count, entries_carried(r, 6, 2));
  std::int32_t* samples = Info.Samples[Place.channel] + Place.first;
  // Samples are signed 16-bit values widened to 32 bits, so 0xFFFF is stored as -1.
  for (int i = 0; i < Place.count; ++i) samples[i] = r.S16(6 + 2 * static_cast<std::size_t>(i));
  return true;
}

bool decode_prc_block(TPrcInfo& Info, const TRadarMessage& Message, BlockPlace& Place) {
  const PayloadReader r = PayloadReader::Of(Message);
  Place.first = r.B(1);
  const std::int32_t count = r.B(2);
  Place.count = 0;
  // The separate test of the first point matters for an empty block: 80 + 0 would pass the test of
  // the sum.
  if (Place.first > kPrcPoints - 1 || count > kPrcPointsPerBlock || Place.first + count > kPrcPoints) return false;
  Place.count = std::min(count, entries_carried(r, 3, 23));
  for (int j = 0; j < Place.count; ++j) {
    // Each point is read through a reader that starts at its own record, so the offsets below
    // count from the point and not from the payload.
    const PayloadReader p = r.From(3 + 23 * static_cast<std::size_t>(j));
    TPrcPoint& point = Info.PrcPoint[Place.first + j];
    point.n = p.U16(0);
    point.FFTindex = p.U16(2);
    point.PeakVal = p.U24(4);
    point.PeakSNR = p.U16(7);
    point.Flags = p.B(9);
    point.BufIndex = p.U24(10);
    point.Time = Scaled(p.U24(13), 100000);
    point.Az = Scaled(p.S16(16), 100);
    point.El = Scaled(p.S16(18), 100);
    point.Vel = Scaled(p.U24(20), 100);
  }
  return true;
}

void decode_club_info(TClubPrcInfo& Info, const TRadarMessage& Message) {
  const PayloadReader r = PayloadReader::Of(Message);
  // Capped so that the number can bound a loop over ClubPrc: a byte of 95 is stored as 80.
  Info.NumClubPrcPoints = std::min<std::int32_t>(r.B(0), kClubPoints);
  Info.Flags = r.U24(1);
  Info.ClubSpeed = Scaled(r.U24(4), 100);
  Info.PostClubSpeed = Scaled(r.U24(7), 100);
  Info.StrikeDir = Scaled(r.S24(10), 100);
  Info.AttackAngle = Scaled(r.S24(13), 100);
  Info.FaceAngle = Scaled(r.S24(16), 100);
  Info.EffectiveLoft = Scaled(r.S24(19), 100);
  Info.SmashFactor = Scaled(r.U24(22), 1000);
  Info.DCOR = Scaled(r.U24(25), 100);
  Info.ExpectedAzim = Scaled(r.S24(28), 100);
  Info.ExpectedElev = Scaled(r.S24(31), 100);
  Info.StartAzim = Scaled(r.S24(34), 100);
  Info.StartElev = Scaled(r.S24(37), 100);
  Info.StartOffset = Scaled(r.S24(40), 1000);
  Info.StartHeight = Scaled(r.S24(43), 1000);
  const double scale = CoefScale(r.U24(46));
  // The order of this table is the payload order, so moving an entry would swap coefficients
  // silently. Triple k starts at byte 49 + 9k; the last, k = 11, starts at 148 and ends just
  // before PreClubTime at 157.
  float* const triples[12] = {Info.PrefitVcoef,   Info.PostfitVcoef,   Info.PrefitXcoef,   Info.PostfitXcoef,
                              Info.PrefitYcoef,   Info.PostfitYcoef,   Info.PrefitZcoef,   Info.PostfitZcoef,
                              Info.PrefitYvXcoef, Info.PostfitYvXcoef, Info.PrefitZvXcoef, Info.PostfitZvXcoef};
  for (std::size_t k = 0; k < 12; ++k)
    for (std::size_t i = 0; i < 3; ++i) triples[k][i] = Scaled(r.S24(49 + 9 * k + 3 * i), scale);
  Info.PreClubTime = Scaled(r.S24(157), 100);
  Info.PostClubTime = Scaled(r.S24(160), 100);
  Info.ClubToBallOffset = Scaled(r.S24(163), 100);
}

bool decode_club_point(TClubPrcInfo& Info, const TRadarMessage& Message, BlockPlace& Place) {
  const PayloadReader r = PayloadReader::Of(Message);
  Place.first = r.U16(0);
  Place.count = 0;
  // The number is read as unsigned, so this one test covers every value outside the array.
  if (Place.first >= kClubPoints) return false;
  Place.count = 1;
  TClubPrcPoint& p = Info.ClubPrc[Place.first];
  p.n = r.S16(2);
  p.FFTindex = r.U16(4);
  p.PeakVal = r.U24(6);
  p.PeakSNR = r.U16(9);
  p.BufIndex = r.U24(11);
  p.Time = Scaled(r.S24(14), 100000);
  p.Az = Scaled(r.S16(17), 100);
  p.El = Scaled(r.S16(19), 100);
  p.RawSpeed = Scaled(r.S24(21), 100);
  p.TrueSpeed = Scaled(r.S24(24), 100);
  p.X = Scaled(r.S24(27), 1000);
  p.Y = Scaled(r.S24(30), 1000);
  p.Z = Scaled(r.S24(33), 1000);
  return true;
}

void decode_device_info(TKelbryInfo& Info, const TRadarMessage& Message) {
  const PayloadReader r = PayloadReader::Of(Message);
  // Sixteen bytes are copied as they come and no terminator is added, so a text that fills the
  // field has none.
  for (std::size_t i = 0; i < 16; ++i) {
    Info.KbryCodeDate[i] = static_cast<char>(r.B(42 + i));
    Info.KbryCodeTime[i] = static_cast<char>(r.B(58 + i));
  }
  for (std::size_t i = 0; i < 6; ++i) Info.KbryID[i] = r.B(2 + i);
  Info.KbryPlds[0] = r.B(14);
  Info.KbryPlds[1] = r.B(15);
  std::uint8_t version[16];
  for (std::size_t i = 0; i < 16; ++i) version[i] = r.B(26 + i);
  Info.KbryCodeVersion = parse_version_text(version, sizeof version);
  // Whole degrees here, with no division, unlike the tenths in the sample header.
  Info.KbryTemperature = static_cast<float>(r.S16(8));
}

}  // namespace sd::kelbry
