// Decoding of the signal processor's identification answer (tDSPinfo) into
// the host's TKelbryInfo, shared by both identification commands.
#pragma once

#include <array>

#include "quellon.h"

namespace sd {

// The interface version reported in TKelbryInfo.DllVersion (1.51).
inline constexpr float kDllVersion = static_cast<float>(DLL_VERSION) / FRACT_INT_SCALE;

// "2.17" -> 2.17: up to 4 digits of major, one separator (whatever it is),
// digits of minor up to the 8th character. "V1.2" -> 0.1.
float VersionNumber(const std::array<char, 16>& Text);

// Fills everything of KelbryInfo except DllVersion from the answer's Data,
// by byte position; Version receives the 16-byte CodeVersion text.
void DecodeDSPInfo(const TRadarMessage& Answer, TKelbryInfo& KelbryInfo, std::array<char, 16>& Version);

}  // namespace sd
