// Shot results of both generations.
#include <cmath>
#include <numbers>

#include "core/decode/decoders.h"
#include "core/decode/payload_reader.h"
#include "core/decode/scaled.h"

namespace sd {

namespace {
// Distance from the radar's reference point to the screen the strike position
// is projected onto, metres.
constexpr long double kScreenDistanceOffset = 0.559L;

long double TanDegrees(float degrees) {
  return std::tan(std::numbers::pi_v<long double> * static_cast<long double>(degrees) / 180.0L);
}

// Reads five consecutive 3-byte signed coefficients, 15 bytes per axis, which is why the axes
// start at 48, 63 and 78.
void DecodePolynomial(const PayloadReader& p, std::size_t offset, double scale, float (&out)[5]) {
  for (std::size_t i = 0; i < 5; ++i) out[i] = static_cast<float>(p.S24(offset + 3 * i) / scale);
}
}  // namespace

void DecodeFlightResults(TFlightResults& r, const TRadarMessage& RadarMessage, std::int32_t SportMode,
                         const T3DPoint& LastHittingLocation) {
  const PayloadReader p = PayloadReader::Of(RadarMessage);
  // The angles stored here are used again below for the screen position, so they must be decoded
  // first.
  r.LaunchSpeed = Scaled(p.U24(6), 1000);
  r.HorzAngle = Scaled(p.S24(24), 1000);
  r.VertAngle = Scaled(p.S24(21), 1000);
  r.SideSpin = static_cast<float>(p.S24(36));
  r.BackSpin = static_cast<float>(p.U24(33));
  r.Drag = Scaled(p.U24(30), 1000);
  r.ClubheadSpeed = Scaled(p.U24(3), 1000);
  r.FlightTime = Scaled(p.U24(9), 1000);
  r.CarryDistance = Scaled(p.U24(12), 1000);
  r.MaxHeight = Scaled(p.U24(15), 1000);
  r.LateralOffset = Scaled(p.S24(18), 1000);
  // No payload value feeds this field; it is set so that the whole record is written and nothing
  // stale remains.
  r.ImpactSpeed = 0.0f;
  r.ImpactHorzAngle = Scaled(p.S24(39), 1000);
  r.ImpactVertAngle = Scaled(p.S24(27), 1000);

  // Read once and shared by the three axes; a raw value of 0 becomes 1 and leaves the coefficients
  // unscaled.
  const double scale = CoefScale(p.U24(45));
  DecodePolynomial(p, 48, scale, r.PolynomialTrajX);
  DecodePolynomial(p, 63, scale, r.PolynomialTrajY);
  DecodePolynomial(p, 78, scale, r.PolynomialTrajZ);

  // The mode decides what offsets 42 and 27 mean. In baseball they are the strike position on the
  // screen, while otherwise offset 42 gives the club strike direction and the position is
  // computed.
  if (SportMode == smBASEBALL) {
    r.ClubStrikeDirection = static_cast<float>(p.U24(0));
    r.ScreenStrikePos.X = Scaled(p.S24(42), 1000);
    r.ScreenStrikePos.Y = Scaled(p.S24(27), 1000);
  } else {
    // Thousandths times 45: a raw -2000 gives -2 * 45 = -90.
    r.ClubStrikeDirection = static_cast<float>(p.S24(42) / 1000.0 * 45.0);
    // With X at 2.559 the distance is 2. A HorzAngle of 10 degrees and Z of 0.2 then give 2 *
    // tan(10) - 0.2, about 0.153.
    const long double d = static_cast<long double>(LastHittingLocation.X) - kScreenDistanceOffset;
    r.ScreenStrikePos.X =
        static_cast<float>(d * TanDegrees(r.HorzAngle) - static_cast<long double>(LastHittingLocation.Z));
    r.ScreenStrikePos.Y =
        static_cast<float>(d * TanDegrees(r.VertAngle) + static_cast<long double>(LastHittingLocation.Y));
  }
}

void DecodeFlightResults2(TFlightResults2& r, const TRadarMessage& RadarMessage) {
  const PayloadReader p = PayloadReader::Of(RadarMessage);
  const auto milli = [&p](std::size_t k) { return Scaled(p.S24(k), 1000); };
  // Three consecutive 3-byte values make a point, so it takes 9 bytes: the one at 6 is followed by
  // LaunchSpeed at 15.
  const auto point = [&milli](std::size_t k) { return T3DPoint{milli(k), milli(k + 3), milli(k + 6)}; };
  const auto raw = [&p](std::size_t k) { return static_cast<float>(p.S24(k)); };

  // Total and TrackTime are read unsigned, unlike the fields that go through milli, point and raw.
  // A raw 0xFFFFFF gives a TrackTime of 16777.215, not -0.001.
  r.Total = p.U24(0);
  r.TrackTime = Scaled(p.U24(3), 1000);
  r.StartPosition = point(6);
  r.LaunchSpeed = milli(15);
  r.LaunchAzimDeg = milli(18);
  r.LaunchElevDeg = milli(21);
  r.CarryDistance = milli(24);
  r.FlightTime = milli(27);
  r.MaxHeight = milli(30);
  r.LandingPosition = point(33);
  r.BackspinRPM = raw(42);
  r.SidespinRPM = raw(45);
  r.RiflespinRPM = raw(48);
  r.LandingSpinRPM = T3DPoint{raw(51), raw(54), raw(57)};
  r.LandingVelocity = point(60);
  r.TotalDistance = milli(69);
  r.RollDistance = milli(72);
  r.FinalPosition = point(75);
  r.ClubheadSpeed = milli(84);
  r.ClubStrikeDirectionDeg = milli(87);
  r.ClubAttackAngleDeg = milli(90);
  r.ClubheadSpeedPost = milli(93);
  r.ClubSwingPlaneTiltDeg = milli(96);
  r.ClubSwingPlaneRotationDeg = milli(99);
  r.ClubEffectiveLoftDeg = milli(102);
  r.ClubFaceAngleDeg = milli(105);

  const double scale = CoefScale(p.U24(108));
  DecodePolynomial(p, 111, scale, r.PolyX);
  DecodePolynomial(p, 126, scale, r.PolyY);
  DecodePolynomial(p, 141, scale, r.PolyZ);
}

}  // namespace sd
