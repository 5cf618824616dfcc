// Constants and time limits of the firmware downloads through the boot
// managers of the signal processor and the microcontroller.
#pragma once

#include <cstdint>

namespace sd {

inline constexpr std::int32_t MaxFirmwareSize = 393216;  // 384 KiB, either image
inline constexpr std::int32_t FWMaxBlockSendCount = 10000;  // sends of one signal-processor block
inline constexpr std::int32_t BytesPerProgBlock = 128;   // microcontroller block
inline constexpr std::int32_t MaxSendCount = 15;         // failed microcontroller block requests in total
// The information text is cut so that the programming request (3 + text)
// stays within the 255 bytes a boot manager takes.
inline constexpr std::size_t MaxFirmwareInfoLength = 252;
inline constexpr int FWMaxEndMarkerSends = 15;
inline constexpr int FWMaxResetTries = 3;

// Which download feeds the dispatcher's block bookkeeping (under CritSec).
enum class TFirmwareDownloadKind : std::int32_t { None = 0, SignalProcessor = 1, Microcontroller = 2 };

// Time limits of the downloads. The defaults are the device's; tests shorten them.
struct TFirmwareLimits {
  std::int32_t BootManagerWaitMs = 5000;     // reset till the sign-on
  std::int32_t ProgRequestWaitMs = 15000;    // the boot manager erases before it answers
  std::int64_t BlockResendNs = 1500000000;   // an unanswered signal-processor block is sent again
  std::int64_t SilenceLimitNs = 1500000000;  // no answer at all from the target
  std::int64_t EndMarkerIntervalNs = 1000000000;
  std::int32_t BlockPacingMs = 5;            // one block per pass
  std::int32_t TcpBlockPacingMs = 20;        // over TCP
  std::int32_t AvrBlockWaitMs = 2000;        // one microcontroller block request
};

}  // namespace sd
