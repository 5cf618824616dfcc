// Byte offsets of the score packet sent by the scoring equipment for one court.
#pragma once

#include <cstdint>

namespace Ostrel::Tennis::packet {

inline constexpr int kHeaderFirst = 1;   // header = packet bytes 1 to 400
inline constexpr int kHeaderSize = 400;
inline constexpr int kFirstCode = 401;   // codes and commands from here on
inline constexpr int kMinLength = 99;
inline constexpr int kMaxLength = 2000;  // the packet buffer's size

inline constexpr int kHeaderBytes5to8 = 5;
inline constexpr int kHeaderByte9 = 9;
inline constexpr int kNameA1 = 10;
inline constexpr int kNameB1 = 30;
inline constexpr int kNameA2 = 50;
inline constexpr int kNameB2 = 70;
inline constexpr int kNameLength = 20;
inline constexpr int kSets = 206;
inline constexpr int kFormat = 207;
inline constexpr int kMatchType = 208;
inline constexpr int kFirstServer = 211;
inline constexpr int kHeaderNumber1 = 213;  // three 3-byte numbers, 213, 216, 219
inline constexpr int kSetStart = 225;       // 7 bytes per set
inline constexpr int kSetEnd = 260;
inline constexpr int kTimestampLength = 7;
inline constexpr int kCourt = 302;
inline constexpr int kFinalSetAdvantage = 304;
inline constexpr int kMeasurementFlag = 308;
inline constexpr int kMeasurementText = 340;
inline constexpr int kMeasurementLength = 61;

inline constexpr std::uint8_t kCommandOpener = '<';
inline constexpr std::uint8_t kCommandCloser = '>';

// A court byte above 48 stands for value - 48, so '1'..'9' are courts 1 to 9.
inline constexpr std::int32_t map_court(std::int32_t value) { return value > 48 ? value - 48 : value; }

}  // namespace Ostrel::Tennis::packet
