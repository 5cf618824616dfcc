// Dispatcher hooks of the long transfers: block acknowledgements of a
// firmware download and the streamed blocks of the fast sample transfer.
#include <charconv>

#include "core/decode/decoders.h"
#include "core/sport_sensor_core.h"
#include "platform/clock.h"
#include "protocol/wire_encoding.h"

namespace sd {

void TSportSensorCore::DispatchFirmwareBlockAck(const TRadarMessage& Received) {
  if (WaitingForResponse != WAITING_FOR_PROG_BLOCK_ACK) return;
  if (Received.From != TargetID.load()) {
    // A microcontroller download: one block per request.
    CompleteWaiting(WAITING_FOR_PROG_BLOCK_ACK, Received);
    return;
  }
  // A signal-processor download streams its blocks; count the acknowledged ones.
  FWLastBlockReceivedTicks = static_cast<std::int64_t>(platform::performance_counter_ns());
  if (Received.Size < 6 || Received.Data[5] != 0) return;
  const std::int32_t Written = CINT24(&Received.Data[2]);
  if (Written < 0 || Written > FWSize) return;
  FWNumBytesWritten = Written;
  if (Written == FWSize) {
    FWNumBytesReceived = FWSize;
    return;
  }
  const std::int32_t Block = CINT16(&Received.Data[0]);
  if (Block >= 0 && Block < FWBlockCount && static_cast<std::size_t>(Block) < FWReceivedFlags.size() &&
      !FWReceivedFlags[static_cast<std::size_t>(Block)]) {
    FWReceivedFlags[static_cast<std::size_t>(Block)] = true;
    FWNumBytesReceived += Block == FWBlockCount - 1 ? FWSize - FWBytesPerProgBlock * Block : FWBytesPerProgBlock;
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

void TSportSensorCore::DispatchRawSampleBlock(const TRadarMessage& Received) {
  constexpr std::int32_t kHeaderBytes = 9;  // ID, StartIndex, ElementCount (INT24 each)
  if (Received.Size < kHeaderBytes + 1) return;
  if (CINT24(&Received.Data[0]) != DARR_RAW_SAMPLES) return;
  const std::int32_t StartIndex = CINT24(&Received.Data[3]);
  const std::int32_t ElementCount = CINT24(&Received.Data[6]);
  const std::uint8_t* Block = &Received.Data[kHeaderBytes];
  switch (Block[0]) {  // tRawSampleData.DataType
    case darsCHANNEL_DATA:
      ProcessRawSampleDataBlock(Block, Received.Size - kHeaderBytes, StartIndex, ElementCount);
      break;
    case darsCHANNEL_DENIED:
      DynamicArrayState = darsCHANNEL_ABORT;
      FastTransferChanged.Set();
      break;
    case darsCHANNEL_COMPLETE:
      DynamicArrayState = darsCHANNEL_COMPLETE;
      FastTransferChanged.Set();
      break;
    default: break;
  }
}

// ProcessRawSampleDataBlock is the fast transfer's (core/transfer_fast.cpp).

}  // namespace sd
