// Dispatcher hooks of the long transfers: block acknowledgements of a
// firmware download and the streamed blocks of the fast sample transfer.
#include <charconv>

#include "core/decode/decoders.h"
#include "core/sport_sensor_core.h"
#include "platform/clock.h"
#include "protocol/wire_encoding.h"

namespace sd {

// DispatchFirmwareBlockAck is the firmware download's (core/dispatch_firmware.cpp).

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
