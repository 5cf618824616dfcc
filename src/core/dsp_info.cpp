/*
 * Cuts the identification answer into its fields at fixed byte positions and turns the version
 * text into a number, stopping at the first character that is not a digit.
 */
#include "core/dsp_info.h"

#include <cstring>

#include "protocol/wire_encoding.h"

namespace sd {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

float VersionNumber(const std::array<char, 16>& Text) {
  int Major = 0;
  std::size_t p = 0;
  while (p < 4 && IsDigit(Text[p])) Major = Major * 10 + (Text[p++] - '0');
  // Skipped unseen, even after four digits: "12345" gives major 1234 and loses the 5.
  ++p;
  double Minor = 0;
  double Scale = 1;
  // Scale counts the digits, so leading zeros hold: "2.05" gives 2 + 5/100.
  while (p < 8 && IsDigit(Text[p])) {
    Minor = Minor * 10 + (Text[p++] - '0');
    Scale *= 10;
  }
  return static_cast<float>(Major + Minor / Scale);
}

void DecodeDSPInfo(const TRadarMessage& Answer, TKelbryInfo& KelbryInfo, std::array<char, 16>& Version) {
  // The answer's size is not checked: the received copy is zero past Size.
  std::memcpy(Version.data(), &Answer.Data[26], 16);
  std::memcpy(KelbryInfo.KbryCodeDate, &Answer.Data[42], 16);
  std::memcpy(KelbryInfo.KbryCodeTime, &Answer.Data[58], 16);
  std::memcpy(KelbryInfo.KbryID, &Answer.Data[2], 6);
  KelbryInfo.KbryPlds[0] = Answer.Data[14];
  KelbryInfo.KbryPlds[1] = Answer.Data[15];
  KelbryInfo.KbryCodeVersion = VersionNumber(Version);
  KelbryInfo.KbryTemperature = static_cast<float>(SignExtend16(CINT16(&Answer.Data[8])));
}

}  // namespace sd
