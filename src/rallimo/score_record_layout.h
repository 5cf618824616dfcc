// The binding layouts of the records handed to hosts, and the record's fixed bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rallimo.h"

namespace Ostrel::Tennis {

// Fixes the byte layout that hosts and the scorer share: marker bytes, flag bits, limits, and
// compile-time checks that stop the build when a field of TScoreRecord moves. The scorer depends
// on the same offsets, because it turns a counter field into an index by subtracting
// kFirstCounterOffset from the field's place in the record. A layout change therefore has to be
// made in the constants and the checks together.
inline constexpr std::uint8_t kStartMarker = 0xF7;
inline constexpr std::uint8_t kTypeMarker = 0x62;
inline constexpr std::uint8_t kEndMarker = 0xF0;
// A serve order packs four player codes of two bits, slot 0 in the lowest bits. 0xCC is 11 00 11
// 00 in binary, read from the right. Codes 2 and 3 belong to side B.
inline constexpr std::uint8_t kSinglesServeOrder = 0xCC;  // slots 0, 3, 0, 3
inline constexpr std::uint8_t kDoublesServeOrder = 0xD8;  // slots 0, 2, 1, 3
inline constexpr std::uint8_t kFlagTiebreak = 0x80;
inline constexpr std::uint8_t kFlagSideBServing = 0x02;
inline constexpr int kMaxSets = 5;
inline constexpr int kSetBlocks = 6;  // 0 = whole match, 1..5 = sets
// Equals the offset of checksum, so the range ends just before that byte and the end marker.
inline constexpr std::size_t kChecksummedBytes = 97;
inline constexpr std::size_t kFirstCounterOffset = 58;  // setPoints
// Offsets 58 to 85 inclusive. The reserved bytes in between take up slots too, which keeps the
// index a plain subtraction: aces of side 1 at offset 81 gives 23.
inline constexpr std::size_t kCounterBytes = 28;        // up to breakPointChances (85)

static_assert(sizeof(TScoreRecord) == 99);
static_assert(offsetof(TScoreRecord, startMarker) == 0);
static_assert(offsetof(TScoreRecord, court) == 1);
static_assert(offsetof(TScoreRecord, typeMarker) == 2);
static_assert(offsetof(TScoreRecord, headerBytes5to8) == 3);
static_assert(offsetof(TScoreRecord, headerByte9) == 7);
static_assert(offsetof(TScoreRecord, setsWon) == 8);
static_assert(offsetof(TScoreRecord, games) == 10);
static_assert(offsetof(TScoreRecord, gamePoints) == 20);
static_assert(offsetof(TScoreRecord, tiebreakPoints) == 22);
static_assert(offsetof(TScoreRecord, rotationIndex) == 32);
static_assert(offsetof(TScoreRecord, serveOrder) == 33);
static_assert(offsetof(TScoreRecord, setDuration) == 34);
static_assert(offsetof(TScoreRecord, reserved49) == 49);
static_assert(offsetof(TScoreRecord, setPoints) == 58);
static_assert(offsetof(TScoreRecord, matchPoints) == 60);
static_assert(offsetof(TScoreRecord, firstServePointsWon) == 62);
static_assert(offsetof(TScoreRecord, pointsWon) == 64);
static_assert(offsetof(TScoreRecord, reserved66) == 66);
static_assert(offsetof(TScoreRecord, breakPointsWon) == 70);
static_assert(offsetof(TScoreRecord, reserved72) == 72);
static_assert(offsetof(TScoreRecord, firstServesIn) == 74);
static_assert(offsetof(TScoreRecord, servicePoints) == 76);
static_assert(offsetof(TScoreRecord, doubleFaults) == 78);
static_assert(offsetof(TScoreRecord, aces) == 80);
static_assert(offsetof(TScoreRecord, servicePointsWon) == 82);
static_assert(offsetof(TScoreRecord, breakPointChances) == 84);
static_assert(offsetof(TScoreRecord, reserved86) == 86);
static_assert(offsetof(TScoreRecord, setNumber) == 89);
static_assert(offsetof(TScoreRecord, headerNumbers) == 90);
static_assert(offsetof(TScoreRecord, tiebreakRotationIndex) == 93);
static_assert(offsetof(TScoreRecord, flags) == 94);
static_assert(offsetof(TScoreRecord, matchState) == 95);
static_assert(offsetof(TScoreRecord, courtCopy) == 96);
static_assert(offsetof(TScoreRecord, checksum) == 97);
static_assert(offsetof(TScoreRecord, endMarker) == 98);

static_assert(sizeof(TStatsTable) == 3780);
static_assert(sizeof(TStatsTableShort) == 3528);
// With cells at offset 0, the address of the table is also the address of its first cell.
static_assert(offsetof(TStatsTable, cells) == 0);
static_assert(offsetof(TStatsTableShort, cells) == 0);

// The counters of one side live at the field's offset + side; each is one byte.
using SideCounter = std::uint8_t (TScoreRecord::*)[2];

}  // namespace Ostrel::Tennis
