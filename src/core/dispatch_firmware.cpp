// Dispatcher hook of the firmware downloads: block answers of the boot
// manager, routed by the kind of download in progress. Reader thread, under
// CritSec.
#include <algorithm>
#include <charconv>

#include "core/decode/decoders.h"
#include "core/sport_sensor_core.h"
#include "platform/clock.h"
#include "protocol/wire_encoding.h"

namespace sd {

void TSportSensorCore::DispatchFirmwareBlockAck(const TRadarMessage& Received) {
  if (WaitingForResponse != WAITING_FOR_PROG_BLOCK_ACK) return;
  if (FWDownloadKind == TFirmwareDownloadKind::Microcontroller) {
    // One block per request; the answer's content is not looked at, and the
    // sender need not be the target the host chose.
    CompleteWaiting(WAITING_FOR_PROG_BLOCK_ACK, Received);
    return;
  }
  if (FWDownloadKind != TFirmwareDownloadKind::SignalProcessor) return;
  // The signal processor streams its blocks; only its own answers count.
  if (Received.From != TargetID.load()) return;
  FWLastBlockReceivedTicks = static_cast<std::int64_t>(platform::performance_counter_ns());
  if (Received.Size < 6 || Received.Data[5] != 0) return;
  const std::int32_t Written = CINT24(&Received.Data[2]);
  if (Written < 0 || Written > FWSize) return;
  // Answers may arrive out of order (the whole-image report can overtake a
  // block's answer): the counts only grow, and once the whole image is
  // reported written it stays so.
  if (FWNumBytesWritten == FWSize) return;
  if (Written > FWNumBytesWritten) FWNumBytesWritten = Written;
  if (Written == FWSize) {
    FWNumBytesReceived = FWSize;
    ResponseReceived.Set();  // wakes the download's wait for the whole image
    return;
  }
  const std::int32_t Block = CINT16(&Received.Data[0]);
  if (Block >= 0 && Block < FWBlockCount && static_cast<std::size_t>(Block) < FWReceivedFlags.size() &&
      !FWReceivedFlags[static_cast<std::size_t>(Block)]) {
    FWReceivedFlags[static_cast<std::size_t>(Block)] = true;
    const std::int32_t Bytes = Block == FWBlockCount - 1 ? FWSize - FWBytesPerProgBlock * Block : FWBytesPerProgBlock;
    FWNumBytesReceived = std::min(FWSize, FWNumBytesReceived + Bytes);
    ResponseReceived.Set();
  }
  if (FOnStatus != nullptr) {
    char Text[16] = {};
    std::to_chars(Text, Text + sizeof Text - 1, FWNumBytesReceived);  // locale-independent
    AssignText(StatusInfo.txt, MAX_STATUS_TXT, Text);
    StatusInfo.current = FWNumBytesWritten;
    StatusInfo.total = FWSize;
    ReportStatus();
  }
}

}  // namespace sd
