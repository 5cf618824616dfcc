// The fast sample transfer: the device streams bit-packed blocks of one
// channel without acknowledgements; ranges lost on the way are remembered on
// a stack (MissedBlocks) and requested again, last pushed first.
//
// The host thread holds a TLongOperation for the whole download and the
// engine only for the information request; while the device streams, the
// engine serves the host's other requests, and the streamed blocks are
// handled by the dispatcher on the reader thread (ProcessRawSampleDataBlock). The two meet
// under CritSec; FastTransferChanged wakes the host thread whenever the
// dispatcher accepts a block or changes DynamicArrayState (and on SetAbort).
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>

#include "core/command.h"
#include "core/decode/decoders.h"
#include "core/unpack_samples.h"
#include "platform/clock.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

// tRawSampleData, at payload offset 9 of MSG_DARRAY_SET.
// Byte 0 is DataType (darsCHANNEL_DATA, checked by the dispatcher).
constexpr std::int32_t kRawBitsPerSample = 1;
constexpr std::int32_t kRawChannel = 2;
constexpr std::int32_t kRawReferenceLevel = 3;
constexpr std::int32_t kRawBitStream = 6;
constexpr std::int32_t kMaxStreamBits = MAX_SAMPLE_BITSTREAM_BYTES * 8;  // 1536

constexpr std::uint16_t kRequestBytes = 12;
constexpr std::uint16_t kCancelBytes = 10;

TRadarMessage RangeMessage(const TDynamicArrayBlock& Range, std::int32_t Channel, std::uint8_t DataType) {
  TRadarMessage m{};
  m.Destination = ID_DSP;  // the fast transfer always talks to the signal processor
  m.From = MY_ID;
  m.MsgType = MSG_DARRAY_GET;
  m.Size = DataType == darsCHANNEL_ABORT ? kCancelBytes : kRequestBytes;
  set_INT24(&m.Data[0], DARR_RAW_SAMPLES);
  set_INT24(&m.Data[3], Range.StartIndex);
  set_INT24(&m.Data[6], Range.ElementCount);
  m.Data[9] = DataType;
  m.Data[10] = 0;  // BitsPerSample: the device chooses
  m.Data[11] = static_cast<std::uint8_t>(Channel);
  return m;
}

// "Channel c of n." into Text (room for MAX_STATUS_TXT characters), no allocation.
void ChannelText(char* Text, std::int32_t Channel, std::int32_t NumChannels) {
  char* p = Text;
  char* const end = Text + MAX_STATUS_TXT - 1;
  auto put = [&](const char* s) {
    while (*s != 0 && p < end) *p++ = *s++;
  };
  put("Channel ");
  p = std::to_chars(p, end, Channel).ptr;
  put(" of ");
  p = std::to_chars(p, end, NumChannels).ptr;
  put(".");
  *p = 0;
}

}  // namespace

bool TSportSensorCore::TxMessageQueued(const TRadarMessage& Message) {
  std::lock_guard<std::mutex> comms(CommsMutex);
  if (SportDevice == nullptr || CloseWhenOperationEnds.load()) return false;
  return SportDevice->SendMessage(&Message);
}

bool TSportSensorCore::DownloadSamplesFast(TSampleInfo& SampleInfo, std::int32_t& RetErr) {
  std::memset(&SampleInfo, 0, sizeof SampleInfo);
  TLongOperation Long(*this, RetErr);
  if (!Long.Started()) return false;
  {
    // The engine is held for the information request only: while the device
    // streams, the host's other requests are served.
    TCommand Command(Long, RetErr);
    if (!Command.Started()) return false;
    TRadarMessage& Tx = Command.Request(MSG_SAMPLE_INFO, 0);
    Tx.Destination = ID_DSP;
    ClearAbortAndPause();
    if (!Command.Exchange(WAITING_FOR_SAMPLE_INFO, STD_RESPONSE_TIME_MS)) {
      // For any failure of the information request, but a closed link.
      RetErr = ClosedDuringOperation() ? errAbort : errNoAck;
      return false;
    }
    TDecodeProgress Progress;
    DecodeSampleInfo(SampleInfo, Command.Answer(), Progress);
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    if (Progress.Due && FOnStatus != nullptr) {
      ApplyDecodeProgress(Progress, StatusInfo);
      FOnStatus(&StatusInfo, FTag);
    }
  }
  // The header copied to the host keeps the device's values; the loops stay
  // inside the host's record.
  const std::int32_t Channels = std::clamp<std::int32_t>(SampleInfo.NumChannels, 0, MAX_CHANNELS);
  const std::int32_t Samples = std::clamp<std::int32_t>(SampleInfo.NumSamples, 0, MAX_SAMPLES);
  for (std::int32_t Channel = 0; Channel < Channels; ++Channel) {
    std::int32_t Unused = errZero;
    const bool Ok = DownloadSampleSelectionFast(SampleInfo, Channel, 0, Samples, Unused);
    if (ClosedDuringOperation()) {
      RetErr = errAbort;  // the link is gone: the samples are incomplete
      return false;
    }
    if (!Ok) return false;
    if (AbortFlag.load()) {
      RetErr = errAbort;  // documented: an aborted fast download returns true with errAbort
      return true;
    }
  }
  return true;
}

bool TSportSensorCore::DownloadSampleSelectionFast(TSampleInfo& SampleInfo, std::int32_t Channel,
                                                   std::int32_t Offset, std::int32_t NumSamples,
                                                   std::int32_t& /*RetErr*/) {
  if (Channel < 0 || Channel >= MAX_CHANNELS || Offset < 0 || NumSamples < 0 || Offset > MAX_SAMPLES - NumSamples)
    return false;
  {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    FastDownloadSampleInfo = &SampleInfo;
    ChannelRequested = Channel;
    TotalSamplesRequested = NumSamples;
    TotalSamplesReceived = 0;
    MissedBlockCount = 0;
  }
  struct TEndTransfer {
    TSportSensorCore& Core;
    ~TEndTransfer() {
      std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
      Core.FastDownloadSampleInfo = nullptr;
    }
  } EndTransfer{*this};

  // Waits until Done() holds (read under CritSec) or LimitMs have passed since
  // TimerTicks; true when Done() held.
  auto WaitFor = [this](auto Done, std::uint32_t LimitMs) {
    for (;;) {
      FastTransferChanged.Reset();  // before looking, so no change is missed
      std::uint32_t Elapsed = 0;
      {
        std::lock_guard<std::recursive_mutex> lock(CritSec);
        if (Done()) return true;
        Elapsed = platform::ticks_between(TimerTicks, platform::tick_count_ms());
      }
      if (Elapsed > LimitMs) return false;
      FastTransferChanged.WaitFor(std::chrono::milliseconds(LimitMs - Elapsed + 1));
    }
  };
  auto SetTimer = [this] {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    TimerTicks = platform::tick_count_ms();
  };

  TDynamicArrayBlock Range{Offset, NumSamples};
  int EmptyRequests = 0;
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> lock(CritSec);
      DynamicArrayState = darsCHANNEL_REQ;
      NextSampleExpected = Range.StartIndex;
      FastRangeEnd = Range.StartIndex + Range.ElementCount;
    }
    (void)TxMessageBlocking(RangeMessage(Range, Channel, darsCHANNEL_REQ));
    SetTimer();
    WaitFor(
        [this] {
          return AbortFlag.load() || DynamicArrayState == darsCHANNEL_ABORT ||
                 DynamicArrayState == darsCHANNEL_COMPLETE;
        },
        FastTransferLimits.InactivityMs);

    std::int32_t State = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(CritSec);
      State = DynamicArrayState;
    }
    if (AbortFlag.load() || State == darsCHANNEL_ABORT) {
      (void)TxMessageQueued(RangeMessage(Range, Channel, darsCHANNEL_ABORT));
      return AbortFlag.load();
    }
    {
      std::lock_guard<std::recursive_mutex> lock(CritSec);
      if (TotalSamplesReceived == TotalSamplesRequested) return true;
    }
    if (State != darsCHANNEL_COMPLETE) {
      // Nothing for too long: cancel until the device confirms.
      {
        std::lock_guard<std::recursive_mutex> lock(CritSec);
        DynamicArrayState = darsCHANNEL_ABORT;
      }
      // An instance being disposed, or whose link is closed, does not wait
      // for the confirmation.
      bool Confirmed = false;
      bool Ended = false;
      for (int i = 0; i < FastTransferLimits.Cancels && !Confirmed && !Ended; ++i) {
        (void)TxMessageQueued(RangeMessage(Range, Channel, darsCHANNEL_ABORT));
        SetTimer();
        Confirmed = WaitFor(
            [this] { return DynamicArrayState == darsCHANNEL_COMPLETE || Retired || LinkClosedInOperation; },
            FastTransferLimits.CancelWaitMs);
        std::lock_guard<std::recursive_mutex> lock(CritSec);
        Ended = Retired || LinkClosedInOperation;
      }
      if (Ended) return true;  // aborted: DownloadSamplesFast reports errAbort
      if (!Confirmed) return false;
    }

    std::lock_guard<std::recursive_mutex> lock(CritSec);
    if (NextSampleExpected == Range.StartIndex) {
      // The device completed without sending any of the range.
      if (++EmptyRequests > 4) return false;
      continue;
    }
    EmptyRequests = 0;
    const std::int32_t RangeEnd = Range.StartIndex + Range.ElementCount;
    if (NextSampleExpected < RangeEnd) {
      if (MissedBlockCount >= MAX_MISSED_BLOCK_COUNT) return false;
      MissedBlocks[static_cast<std::size_t>(MissedBlockCount++)] = {NextSampleExpected,
                                                                    RangeEnd - NextSampleExpected};
    }
    // Every range came back complete, yet the count differs.
    if (MissedBlockCount == 0) return false;
    Range = MissedBlocks[static_cast<std::size_t>(--MissedBlockCount)];
  }
}

void TSportSensorCore::ProcessRawSampleDataBlock(const std::uint8_t* Data, std::int32_t DataBytes,
                                                 std::int32_t StartIndex, std::int32_t ElementCount) {
  if (FastDownloadSampleInfo == nullptr || DataBytes < kRawBitStream) return;
  const std::int32_t BitsPerSample = Data[kRawBitsPerSample];
  const std::int32_t Channel = Data[kRawChannel];
  // The width is checked before anything divides by it.
  if (BitsPerSample < 1 || BitsPerSample > 24) return;
  if (Channel != ChannelRequested || Channel < 0 || Channel >= MAX_CHANNELS) return;
  if (ElementCount < 0 || ElementCount > kMaxStreamBits / BitsPerSample) return;
  if (StartIndex < NextSampleExpected || StartIndex < 0 || StartIndex >= MAX_SAMPLES) return;
  if (StartIndex + ElementCount > MAX_SAMPLES || StartIndex + ElementCount > FastRangeEnd) return;
  if (DataBytes < kRawBitStream + PackedSampleBytes(ElementCount, BitsPerSample)) return;

  const std::int32_t ReferenceLevel = SignExtend24(CINT24(&Data[kRawReferenceLevel]));
  UnpackSamples(&FastDownloadSampleInfo->Samples[Channel][StartIndex], &Data[kRawBitStream], ElementCount,
                BitsPerSample, ReferenceLevel);
  if (StartIndex > NextSampleExpected) {
    // Blocks were lost in between: remember the gap.
    if (MissedBlockCount >= MAX_MISSED_BLOCK_COUNT) {
      DynamicArrayState = darsCHANNEL_ABORT;
      FastTransferChanged.Set();
      return;
    }
    MissedBlocks[static_cast<std::size_t>(MissedBlockCount++)] = {NextSampleExpected,
                                                                  StartIndex - NextSampleExpected};
  }
  NextSampleExpected = StartIndex + ElementCount;
  TotalSamplesReceived += ElementCount;
  if (FOnStatus != nullptr) {
    ChannelText(StatusInfo.txt, ChannelRequested + 1, FastDownloadSampleInfo->NumChannels);
    StatusInfo.current = TotalSamplesReceived;
    StatusInfo.total = TotalSamplesRequested;
    FOnStatus(&StatusInfo, FTag);
  }
  TimerTicks = platform::tick_count_ms();
  FastTransferChanged.Set();
}

}  // namespace sd
