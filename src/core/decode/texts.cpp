/*
 * Copies text into fixed-size buffers so that it ends in a terminator, and transfers decode
 * progress into a status record.
 */
#include <algorithm>
#include <cstring>

#include "core/decode/decoders.h"

namespace sd {

void AssignText(char* TextBuf, int MaxLen, const char* StringBuf) {
  if (TextBuf == nullptr || MaxLen <= 0) return;
  std::size_t n = 0;
  if (StringBuf != nullptr) {
    // One byte is reserved for the terminator: with MaxLen 4, "hello" becomes "hel".
    const auto limit = static_cast<std::size_t>(MaxLen - 1);
    while (n < limit && StringBuf[n] != '\0') ++n;
    std::memcpy(TextBuf, StringBuf, n);
  }
  TextBuf[n] = '\0';
}

// Stops at the first zero byte or at the length limit. TTextInfo needs room for MAX_TEXT_INFO_LEN
// characters plus the terminator.
void AssignRadarMessageText(TTextInfo& TextBuff, const TRadarMessage& RadarMessage) {
  const std::size_t length = std::min<std::size_t>(RadarMessage.Size, MAX_TEXT_INFO_LEN);
  std::size_t out = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t c = RadarMessage.Data[i];
    if (c == 0) break;
    if (c >= 32 && c <= 126) TextBuff[out++] = static_cast<char>(c);  // control and 8-bit bytes dropped
  }
  TextBuff[out] = '\0';
}

// Only fields flagged in Progress are written; the others keep their earlier status values.
void ApplyDecodeProgress(const TDecodeProgress& Progress, TStatusInfo& Status) {
  if (Progress.HasText) AssignText(Status.txt, MAX_STATUS_TXT, Progress.Text);
  if (Progress.HasCurrent) Status.current = Progress.Current;
  if (Progress.HasTotal) Status.total = Progress.Total;
}

}  // namespace sd
