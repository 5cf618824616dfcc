// Ball track header and point blocks (realtime and downloaded).
#include "core/decode/decoders.h"
#include "core/decode/progress.h"
#include "core/decode/track_fields.h"

namespace sd {

void DecodePrcInfo(TPrcInfo& PrcInfo, const TRadarMessage& RadarMessage, TDecodeProgress& Progress) {
  DecodeTrackHeader(PayloadReader::Of(RadarMessage), PrcInfo);
  Progress = {};
  ProgressText(Progress, "PrcInfo");
  ProgressCurrent(Progress, 0);
  ProgressTotal(Progress, MAX_PRC_POINTS);
  Progress.Due = true;
}

bool DecodePrcData(TPrcInfo& PrcInfo, const TRadarMessage& RadarMessage, bool Realtime,
                   TRealtimeTrackState State, TDecodeProgress& Progress) {
  // Cleared before the fit check, so a refused block leaves Due unset and reports no progress.
  Progress = {};
  const PayloadReader p = PayloadReader::Of(RadarMessage);
  const TPrcBlockHeader block = ReadPrcBlockHeader(p);
  std::int64_t first = block.First;
  if (Realtime) {
    // Appended after the points received so far; a block whose own index is
    // not that count means one was lost or repeated.
    first = State.PointCount;
    // Set before the fit check, so a block that is then refused still marks the track incomplete.
    // With 40 points received, a block starting at 48 is stored at 40 and flagged.
    if (block.First != State.PointCount) State.Incomplete = true;
  }
  if (!PrcBlockFits(first, block, kTrackLimits)) return false;

  const auto start = static_cast<std::int32_t>(first);
  // Advances by the records actually present, for downloaded blocks as well as realtime ones.
  State.PointCount += block.Held;
  // Ascending order matters: each point is compared with the one stored just before it to detect a
  // counter wrap, across block borders too.
  for (std::int32_t i = 0; i < block.Held; ++i) {
    const std::int32_t k = start + i;
    DecodePrcPoint(PrcPointRecord(p, i), PrcInfo.PrcPoint[k], k > 0 ? &PrcInfo.PrcPoint[k - 1] : nullptr);
  }
  ProgressCurrent(Progress, start + block.Held);
  Progress.Due = true;
  return true;
}

// Stores the block from index 0 whatever its First says, overwriting the points of the previous
// block. The first point therefore has no predecessor, and a counter wrap is detected only within
// the block.
int DecodeIncrementalPrcData(TPrcInfo& PrcInfo, const TRadarMessage& RadarMessage,
                             TDecodeProgress& Progress) {
  Progress = {};
  const PayloadReader p = PayloadReader::Of(RadarMessage);
  const TPrcBlockHeader block = ReadPrcBlockHeader(p);
  // Held never exceeds Declared, so this one check also bounds the indexes written below. A
  // refused block returns 0 with Progress cleared.
  if (block.Declared > kTrackLimits.MaxBlockPoints) return 0;
  for (std::int32_t i = 0; i < block.Held; ++i)
    DecodePrcPoint(PrcPointRecord(p, i), PrcInfo.PrcPoint[i], i > 0 ? &PrcInfo.PrcPoint[i - 1] : nullptr);
  ProgressCurrent(Progress, block.Held);
  Progress.Due = true;
  return block.Held;
}

}  // namespace sd
