// Club summary, club track points and the club speed profile.
#include "core/decode/club_fields.h"
#include "core/decode/decoders.h"
#include "core/decode/progress.h"

namespace sd {

namespace {
// Takes the total from c, so it must run after DecodeClubSummary has stored the limited point
// count.
void ClubInfoProgress(const TClubPrcInfo& c, TDecodeProgress& Progress) {
  Progress = {};
  ProgressText(Progress, "ClubInfo");
  ProgressCurrent(Progress, 0);
  ProgressTotal(Progress, c.NumClubPrcPoints);
  Progress.Due = true;
}
}  // namespace

bool DecodeClubPrcInfoPart(TClubPrcInfo& ClubPrcInfo, const TRadarMessage& RadarMessage,
                           TDecodeProgress& Progress) {
  // Cleared before the size check, so a refused message leaves no report due from an earlier call.
  Progress = {};
  if (RadarMessage.Size != kClubInfoBytes) return false;
  DecodeClubSummary(PayloadReader::Of(RadarMessage), ClubPrcInfo, MAX_CLUB_PRC_POINTS);
  ClubInfoProgress(ClubPrcInfo, Progress);
  return true;
}

void DecodeClubInfo(TClubPrcInfo& ClubInfo, const TRadarMessage& RadarMessage, TDecodeProgress& Progress) {
  // With no size check, fields beyond a short payload read as zero and overwrite what ClubInfo
  // held.
  DecodeClubSummary(PayloadReader::Of(RadarMessage), ClubInfo, MAX_CLUB_PRC_POINTS);
  ClubInfoProgress(ClubInfo, Progress);
}

bool DecodeClubPrcSpeedProfilePart(TClubPrcInfo& ClubPrcInfo, const TRadarMessage& RadarMessage) {
  return DecodeSpeedProfile(PayloadReader::Of(RadarMessage), ClubPrcInfo.ClubPrc, ClubPrcInfo.NumClubPrcPoints,
                            MAX_CLUB_PRC_POINTS, MAX_SPEED_PROFILE_POINTS);
}

int DecodeClubPrcData(TClubPrcInfo& ClubInfo, const TRadarMessage& RadarMessage, TDecodeProgress& Progress) {
  Progress = {};
  const PayloadReader p = PayloadReader::Of(RadarMessage);

  if (p.Size() <= kClubShortFormMaxBytes) {
    // Older short form: one point, without PointsToSend.
    const std::int32_t pt = ClubPointNumber(p);
    // Returns before Progress is filled, so Due stays false for a refused point.
    if (pt >= MAX_CLUB_PRC_POINTS) return 0;
    DecodeClubPrcPoint(p, ClubInfo.ClubPrc[pt]);
    ProgressCurrent(Progress, pt);
    Progress.Due = true;
    return 1;
  }

  // The division drops trailing bytes that do not fill a record. A size of 37 is above the short
  // form but below one 38-byte record, so it gives count 0 and is refused.
  const auto count = static_cast<std::int32_t>(p.Size() / kClubPrcPointBytes);
  if (count == 0 || ClubPointsToSend(p) != count) return 0;
  int decoded = 0;
  std::int32_t pt = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const PayloadReader record = p.From(kClubPrcPointBytes * static_cast<std::size_t>(i));
    pt = ClubPointNumber(record);
    // pt keeps the skipped number, so the report can name a point that was not stored: records 10,
    // 11 and 90 return 2 with current 90.
    if (pt >= MAX_CLUB_PRC_POINTS) continue;
    DecodeClubPrcPoint(record, ClubInfo.ClubPrc[pt]);
    ++decoded;
  }
  ProgressCurrent(Progress, pt);
  Progress.Due = true;
  return decoded;
}

}  // namespace sd
