// Field-level pieces of the club payloads (tDSPClubInfo, tDSPClubPrcPoint,
// TClubSpeedProfile_v1), reusable with other point limits.
#pragma once

#include <cstdint>

#include "core/decode/payload_reader.h"
#include "sportdevice/radar_records.h"

namespace sd {

inline constexpr std::size_t kClubInfoBytes = 166;
inline constexpr std::size_t kClubPrcPointBytes = 38;
// An answer of at most this size is one point in the older form without
// PointsToSend.
inline constexpr std::size_t kClubShortFormMaxBytes = 36;
inline constexpr std::size_t kSpeedProfileHeaderBytes = 11;

// The summary fields of Info (everything before ClubPrc). NumClubPrcPoints is
// limited to MaxPoints.
void DecodeClubSummary(const PayloadReader& payload, TClubPrcInfo& Info, std::int32_t MaxPoints);

// Point number (Pnum) and points-to-send of one point record.
inline std::int32_t ClubPointNumber(const PayloadReader& record) { return record.U16(0); }
inline std::int32_t ClubPointsToSend(const PayloadReader& record) { return record.U16(36); }

// One point record into Point (Pnum not stored).
void DecodeClubPrcPoint(const PayloadReader& record, TClubPrcPoint& Point);

// Speed profile into Points[0 .. MaxPoints) and NumPoints; see
// DecodeClubPrcSpeedProfilePart. Returns true when complete.
bool DecodeSpeedProfile(const PayloadReader& payload, TClubPrcPoint* Points, std::int32_t& NumPoints,
                        std::int32_t MaxPoints, std::int32_t MaxSteps);

}  // namespace sd
