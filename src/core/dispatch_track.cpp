// The realtime ball track, delivered whole or block by block, and the
// messages without a rule of their own (with the derived "realtime prc
// incomplete" message).
#include <cstring>

#include "core/decode/decoders.h"
#include "core/sport_sensor_core.h"

namespace sd {
namespace {

constexpr char kIncompleteText[] = "realtime prc incomplete";  // 23 characters and the end mark

// The message text (up to its first 0, last payload byte taken as 0),
// lowered, contains "idle".
bool TextMentionsIdle(const TRadarMessage& Message) {
  char Text[MAX_MSG_DATA];
  const std::size_t Size = Message.Size > MAX_MSG_DATA ? MAX_MSG_DATA : Message.Size;
  std::memcpy(Text, Message.Data, Size);
  Text[Size - 1] = 0;
  for (std::size_t i = 0; i < Size && Text[i] != 0; ++i) {
    if (Text[i] >= 'A' && Text[i] <= 'Z') Text[i] = static_cast<char>(Text[i] - 'A' + 'a');
  }
  return std::strstr(Text, "idle") != nullptr;
}

}  // namespace

void TSportSensorCore::DispatchRealtimeTrackHeader(const TRadarMessage& Received) {
  TDecodeProgress Unused;  // the realtime track reports no progress
  if (FOnRealtimePrcUpdated != nullptr) {
    DecodePrcInfo(RealtimePrcInfo, Received, Unused);
  } else if (FOnIncrementalRealtimePrcUpdated != nullptr) {
    DecodePrcInfo(RealtimePrcInfo, Received, Unused);
    FOnIncrementalRealtimePrcUpdated(&RealtimePrcInfo, 0, FTag);
  }
}

void TSportSensorCore::DispatchRealtimeTrackBlock(const TRadarMessage& Received) {
  TDecodeProgress Unused;
  if (FOnRealtimePrcUpdated != nullptr) {
    (void)DecodePrcData(RealtimePrcInfo, Received, true, {RealtimePrcPointCount, RealtimePrcIncomplete}, Unused);
    FOnRealtimePrcUpdated(&RealtimePrcInfo, FTag);
  } else if (FOnIncrementalRealtimePrcUpdated != nullptr) {
    const int Count = DecodeIncrementalPrcData(RealtimePrcInfo, Received, Unused);
    FOnIncrementalRealtimePrcUpdated(&RealtimePrcInfo, Count, FTag);
  }
}

void TSportSensorCore::DispatchUnclaimed(const TRadarMessage& Received) {
  const std::uint8_t RxType = Received.MsgType & 0x7F;
  if (FOnMessage == nullptr) return;
  if (RealtimePrcIncomplete && RxType == MSG_TIMEOUT && Received.Size > 0 && TextMentionsIdle(Received)) {
    TRadarMessage Derived = Received;
    std::memset(Derived.Data, 0, sizeof Derived.Data);  // nothing past Size in a delivered record
    std::memcpy(Derived.Data, kIncompleteText, sizeof kIncompleteText);
    Derived.Size = sizeof kIncompleteText;
    FOnMessage(&Derived, FTag);
  }
  if (FOnMessage != nullptr) FOnMessage(&RadarRxMessage, FTag);
}

}  // namespace sd
