// Decoders of device result payloads into host records, and the two text
// helpers shared with the dispatcher.
//
// Every function here is pure: it reads one received message and writes only
// the records passed to it. Instance state (realtime track counters, club
// content bits, the progress record) stays with the caller; a decoder that
// wants a progress report describes it in a TDecodeProgress which the caller
// applies to its TStatusInfo (ApplyDecodeProgress) before calling the
// progress callback, and only when that callback is set.
//
// Guarantees for hostile input, whatever the bytes and whatever Size says:
// - no decoder reads beyond min(Size, MAX_MSG_DATA) payload bytes; bytes past
//   that read as zero;
// - a block that carries a count (track points, samples, speed-profile steps,
//   club points) uses no more entries than its payload holds;
// - no decoder writes outside the destination record; NumClubPrcPoints is
//   never above MAX_CLUB_PRC_POINTS and TProductionTestData.NumChannels never
//   above PRODUCTION_TEST_CHANNELS;
// - a divisor from the device that is zero, negative or not finite never
//   produces a division by it (see each function).
#pragma once

#include <cstdint>

#include "sportdevice/radar_protocol.h"
#include "sportdevice/radar_records.h"

namespace sd {

// A progress report a decoder asks for. Fields whose Has flag is false keep
// their previous value in the caller's TStatusInfo.
struct TDecodeProgress {
  bool Due = false;  // a report is wanted
  bool HasText = false;
  char Text[MAX_STATUS_TXT] = {};  // NUL-terminated, at most 79 characters
  bool HasCurrent = false;
  std::int32_t Current = 0;
  bool HasTotal = false;
  std::int32_t Total = 0;
};

// Copies the fields the report carries into Status (text through AssignText).
void ApplyDecodeProgress(const TDecodeProgress& Progress, TStatusInfo& Status);

// ---- Texts -----------------------------------------------------------------

// Device text: the first min(Size, 80) payload bytes up to the first 0, only
// bytes 32 to 126 kept (others dropped), NUL-terminated. TextBuff receives at
// most MAX_TEXT_INFO_LEN characters.
void AssignRadarMessageText(TTextInfo& TextBuff, const TRadarMessage& RadarMessage);

// Copies at most MaxLen - 1 characters of the NUL-terminated StringBuf and
// ends with a 0. MaxLen <= 0 writes nothing; a null StringBuf gives "".
void AssignText(char* TextBuf, int MaxLen, const char* StringBuf);

// ---- Shot results -----------------------------------------------------------

// MSG_DIST_RESULTS (tDistanceResults) into FlightResults. SportMode selects the
// baseball mapping (smBASEBALL) of ClubStrikeDirection and ScreenStrikePos;
// otherwise ScreenStrikePos is projected from LastHittingLocation (metres).
// A CoefScale below 1 is taken as 1. Always fills the whole record.
void DecodeFlightResults(TFlightResults& FlightResults, const TRadarMessage& RadarMessage,
                         std::int32_t SportMode, const T3DPoint& LastHittingLocation);

// MSG_DIST_RESULTS2 (TDistanceResults2) into FlightResults2. A CoefScale below
// 1 is taken as 1. Always fills the whole record.
void DecodeFlightResults2(TFlightResults2& FlightResults2, const TRadarMessage& RadarMessage);

// ---- Club data ----------------------------------------------------------------

// Unsolicited MSG_CLUB_RESULTS into the summary fields of ClubPrcInfo (points
// untouched). Does nothing and returns false unless Size is exactly 166; on
// true the caller sets CLUB_PRC_HAS_INFO and reports Progress ("ClubInfo",
// current 0, total NumClubPrcPoints).
bool DecodeClubPrcInfoPart(TClubPrcInfo& ClubPrcInfo, const TRadarMessage& RadarMessage,
                           TDecodeProgress& Progress);

// MSG_CLUB_SPEED_PROFILE (TClubSpeedProfile_v1) into Time, TrueSpeed and n of
// the points of ClubPrcInfo (and NumClubPrcPoints, at most 80). Returns true
// when the profile was complete: times are then relative to impact and the
// caller sets CLUB_PRC_HAS_SPEED_PROFILE. Changes nothing and returns false
// when Size < 11, Version is not 1, SpeedMultiplier is 0 or TimeStep is not
// finite and positive. An incomplete profile keeps the absolute times it wrote
// and returns false. No progress report. The club callback follows either way.
bool DecodeClubPrcSpeedProfilePart(TClubPrcInfo& ClubPrcInfo, const TRadarMessage& RadarMessage);

// Answer to the club request (tDSPClubInfo, no size check) into the summary of
// the host's ClubInfo; NumClubPrcPoints at most 80. Always asks for the
// "ClubInfo" report (current 0, total NumClubPrcPoints).
void DecodeClubInfo(TClubPrcInfo& ClubInfo, const TRadarMessage& RadarMessage,
                    TDecodeProgress& Progress);

// Answer to MSG_CLUB_PRC: tDSPClubPrcPoint records stored by their point
// number (below 80) into ClubInfo.ClubPrc. Returns the points decoded (0 when
// the first record's PointsToSend differs from the records carried). Size <= 36
// is the short one-point form. Progress sets only current (point number of the
// last record looked at); it is not due when the answer is refused (0 from a
// PointsToSend mismatch or a short-form point number of 80 or more).
int DecodeClubPrcData(TClubPrcInfo& ClubInfo, const TRadarMessage& RadarMessage,
                      TDecodeProgress& Progress);

// ---- Ball track ---------------------------------------------------------------

// MSG_SAMPLE_INFO (tDSPSampleInfo) into the header of PrcInfo (points
// untouched). Progress ("PrcInfo", 0, 320) is always described; the caller
// reports it only when it wants progress (doStatus).
void DecodePrcInfo(TPrcInfo& PrcInfo, const TRadarMessage& RadarMessage, TDecodeProgress& Progress);

// Realtime track state kept by the caller between blocks.
struct TRealtimeTrackState {
  std::int32_t& PointCount;  // RealtimePrcPointCount
  bool& Incomplete;          // RealtimePrcIncomplete
};

// MSG_GET_PRC (tDSPPrcData) into PrcInfo.PrcPoint. Realtime false stores the
// block at its own first index; Realtime true appends it at State.PointCount
// and sets State.Incomplete when the block's own index differs (even when the
// block is then refused). The count is limited to the point records the
// payload holds. A block declaring more than 8 points, or not inside the 320
// points (first + count <= 320 is inside), stores nothing and returns false.
// On true State.PointCount grows by the count (in both modes) and Progress
// (current first + count) is due; the caller reports it only for downloads.
bool DecodePrcData(TPrcInfo& PrcInfo, const TRadarMessage& RadarMessage, bool Realtime,
                   TRealtimeTrackState State, TDecodeProgress& Progress);

// MSG_GET_PRC into PrcInfo.PrcPoint[0] onward, ignoring the block's own index.
// Returns the points decoded (limited to what the payload holds); a block with
// more than 8 points is refused and gives 0. Progress current := the count.
int DecodeIncrementalPrcData(TPrcInfo& PrcInfo, const TRadarMessage& RadarMessage,
                             TDecodeProgress& Progress);

// ---- Raw samples --------------------------------------------------------------

// MSG_SAMPLE_INFO into the header of the host's SampleInfo (samples untouched).
// Always asks for the "SampleInfo" report (current 0, total NumSamples).
void DecodeSampleInfo(TSampleInfo& SampleInfo, const TRadarMessage& RadarMessage,
                      TDecodeProgress& Progress);

// tDSPSampleData into SampleInfo.Samples. Accepted only when channel < 6, the
// sample count <= 60 and offset + count <= 131072; the count is limited to the
// samples the payload holds. On true Progress ("Channel c of n", current
// offset + count) is due; a refused block changes nothing and returns false.
bool DecodeSampleData(TSampleInfo& SampleInfo, const TRadarMessage& RadarMessage,
                      TDecodeProgress& Progress);

// ---- Production test and spin table --------------------------------------------

// MSG_PRODUCTION_TEST (tProductionTestData_V1) into ProductionTestData; whole
// record written, NumChannels at most 6.
void DecodeProductionTestData(TProductionTestData& ProductionTestData,
                              const TRadarMessage& RadarMessage);

// MSG_FMSPIN_RESULT spin table (84 bytes, 4 channels x 3 candidates) into
// FMspinResult; whole record written.
void DecodeFMspinData(TFMspinResult& FMspinResult, const TRadarMessage& RadarMessage);

}  // namespace sd
