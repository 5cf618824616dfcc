// Numbers of the message texts in the language pack, and what each one takes.
#pragma once

namespace Ostrel::Tennis::text_id {

inline constexpr unsigned kMatchPoint = 40;
inline constexpr unsigned kMatchPoints = 41;          // count
inline constexpr unsigned kBreakPoint = 42;
inline constexpr unsigned kBreakPoints = 43;          // count
inline constexpr unsigned kFaultF = 44;
inline constexpr unsigned kDoubleFaultFSingles = 45;  // double faults, short name
inline constexpr unsigned kSecondServeAceSingles = 46;  // aces, short name
inline constexpr unsigned kAceSingles = 47;           // aces, short name
inline constexpr unsigned kMatchWonSingles = 48;      // winner
inline constexpr unsigned kMatchWonDoubles = 49;      // winners
inline constexpr unsigned kDoubleFaultFDoubles = 50;  // short name, double faults
inline constexpr unsigned kAceDoubles = 51;           // short name, aces
inline constexpr unsigned kSecondServeAceDoubles = 52;  // short name, aces
inline constexpr unsigned kSetPoint = 72;
inline constexpr unsigned kSetPoints = 73;            // count
inline constexpr unsigned kCommandN = 75;
inline constexpr unsigned kCommandK = 76;
inline constexpr unsigned kCommandO = 77;
inline constexpr unsigned kCommandH = 78;
inline constexpr unsigned kAwardedByDefault = 80;
inline constexpr unsigned kAwardedByRetirement = 81;
inline constexpr unsigned kGamePoint = 88;
inline constexpr unsigned kGamePoints = 89;           // count
inline constexpr unsigned kFaultL = 90;
inline constexpr unsigned kDoubleFaultLSingles = 91;  // double faults, short name
inline constexpr unsigned kDoubleFaultLDoubles = 92;  // short name, double faults
inline constexpr unsigned kLet = 93;
inline constexpr unsigned kClosedAfterDecidingPoint = 94;
inline constexpr unsigned kDecidingPoint = 96;

}  // namespace Ostrel::Tennis::text_id
