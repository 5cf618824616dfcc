/*
 * Turns the byte layout of the club messages into host values, reading fixed offsets through a
 * PayloadReader that yields zero past the payload's end. The summary routine fills the scalar and
 * coefficient fields, the point routine fills one slot the caller has already chosen from the
 * point number, and the profile routine rebuilds point times from evenly spaced speed steps.
 * Nothing is kept between calls; results go straight into the caller's records.
 */
#include "core/decode/club_fields.h"

#include <algorithm>
#include <cmath>

#include "core/decode/scaled.h"
#include "protocol/wire_encoding.h"

namespace sd {

void DecodeClubSummary(const PayloadReader& p, TClubPrcInfo& c, std::int32_t MaxPoints) {
  // The count byte can reach 255; 200 with a limit of 80 is stored as 80.
  c.NumClubPrcPoints = std::min<std::int32_t>(p.B(0), MaxPoints);
  c.Flags = p.U24(1);
  c.ClubSpeed = Scaled(p.U24(4), 100);
  c.PostClubSpeed = Scaled(p.U24(7), 100);
  c.StrikeDir = Scaled(p.S24(10), 100);
  c.AttackAngle = Scaled(p.S24(13), 100);
  c.FaceAngle = Scaled(p.S24(16), 100);
  c.EffectiveLoft = Scaled(p.S24(19), 100);
  c.SmashFactor = Scaled(p.U24(22), 1000);
  c.DCOR = Scaled(p.U24(25), 1000);
  c.ExpectedAzim = Scaled(p.S24(28), 100);
  c.ExpectedElev = Scaled(p.S24(31), 100);
  c.StartAzim = Scaled(p.S24(34), 100);
  c.StartElev = Scaled(p.S24(37), 100);
  c.StartOffset = Scaled(p.S24(40), 1000);
  c.StartHeight = Scaled(p.S24(43), 1000);

  // One scale serves all twelve triples. They lie back to back from offset 49, so triple 11,
  // element 2 is at 49 + 99 + 6 = 154 and ends where PreClubTime starts, at 157.
  const double scale = CoefScale(p.U24(46));
  float* const triples[12] = {c.PrefitVcoef,   c.PostfitVcoef,   c.PrefitXcoef,   c.PostfitXcoef,
                              c.PrefitYcoef,   c.PostfitYcoef,   c.PrefitZcoef,   c.PostfitZcoef,
                              c.PrefitYvXcoef, c.PostfitYvXcoef, c.PrefitZvXcoef, c.PostfitZvXcoef};
  for (std::size_t t = 0; t < 12; ++t)
    for (std::size_t j = 0; j < 3; ++j)
      triples[t][j] = static_cast<float>(p.S24(49 + 9 * t + 3 * j) / scale);

  c.PreClubTime = Scaled(p.S24(157), 100);
  c.PostClubTime = Scaled(p.S24(160), 100);
  c.ClubToBallOffset = Scaled(p.S24(163), 100);
}

void DecodeClubPrcPoint(const PayloadReader& r, TClubPrcPoint& pt) {
  pt.n = r.S16(2);
  pt.FFTindex = r.U16(4);
  pt.PeakVal = r.U24(6);
  pt.PeakSNR = r.U16(9);
  pt.BufIndex = r.U24(11);
  pt.Time = Scaled(r.S24(14), 100000);
  pt.Az = Scaled(r.S16(17), 100);
  pt.El = Scaled(r.S16(19), 100);
  pt.RawSpeed = Scaled(r.S24(21), 100);
  pt.TrueSpeed = Scaled(r.S24(24), 100);
  pt.X = Scaled(r.S24(27), 1000);
  pt.Y = Scaled(r.S24(30), 1000);
  pt.Z = Scaled(r.S24(33), 1000);
}

bool DecodeSpeedProfile(const PayloadReader& p, TClubPrcPoint* Points, std::int32_t& NumPoints,
                        std::int32_t MaxPoints, std::int32_t MaxSteps) {
  if (p.Size() < kSpeedProfileHeaderBytes || p.B(0) != 1) return false;
  const std::int32_t pre = p.B(1);
  const std::int32_t post = p.B(2);
  const std::int32_t multiplier = p.S24(3);
  const double step = p.F40(6);
  // Without a usable divisor there is no profile to build.
  if (multiplier == 0 || !std::isfinite(step) || step <= 0.0) return false;

  const std::int32_t wanted = pre + post;
  // Written before completeness is known, so an incomplete profile still leaves the announced
  // count here.
  NumPoints = std::min(wanted, MaxPoints);
  const auto held = static_cast<std::int32_t>((p.Size() - kSpeedProfileHeaderBytes) / 2);
  const std::int32_t steps = std::min(MaxSteps, held);

  double t = 0.0;
  double impact = 0.0;
  std::int32_t count = 0;
  // A wanted count above MaxPoints can never be reached, so such a profile ends as incomplete.
  for (std::int32_t i = 0; i < steps && count < wanted && count < MaxPoints; ++i) {
    const std::int32_t v = p.S16(kSpeedProfileHeaderBytes + 2 * static_cast<std::size_t>(i));
    // A zero step advances the time but takes no point slot.
    if (v != 0) {
      Points[count].Time = static_cast<float>(t);
      Points[count].TrueSpeed = static_cast<float>(static_cast<double>(v) / multiplier);
      ++count;
      // Impact is the time of the last of the pre points; with pre 0 it stays 0.
      if (count == pre) impact = t;
    }
    t += step;
  }
  if (count != wanted) return false;  // keeps the absolute times written

  for (std::int32_t k = 0; k < NumPoints; ++k) {
    // With step 0.001, pre 3 and steps 0, 5, 0, 6, 7, impact is 0.004, so the first point moves
    // from 0.001 to -0.003 and its n is -3.
    Points[k].Time = static_cast<float>(static_cast<double>(Points[k].Time) - impact);
    Points[k].n = saturating_round(static_cast<double>(Points[k].Time) / step);
  }
  return true;
}

}  // namespace sd
