// WriteFirmware: the signal processor's image, streamed to its boot manager
// in 192-byte blocks without waiting for each answer; the dispatcher counts
// the answers (core/dispatch_firmware.cpp) and the loop here resends blocks
// that stay unanswered.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/decode/decoders.h"
#include "core/firmware_steps.h"
#include "platform/clock.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

std::int64_t Now() { return static_cast<std::int64_t>(platform::performance_counter_ns()); }

// "  3 blocks lost. \r\n  12.3 second transfer. \r\n  Resetting...", "." whatever the locale.
void ClosingText(char* Out, std::size_t OutSize, std::int32_t Lost, std::int64_t ElapsedNs) {
  char Number[24] = {};
  std::string Text = "  ";
  auto r = std::to_chars(Number, Number + sizeof Number - 1, Lost);
  Text.append(Number, r.ptr);
  Text += " blocks lost. \r\n  ";
  r = std::to_chars(Number, Number + sizeof Number - 1, static_cast<double>(ElapsedNs) / 1e9,
                    std::chars_format::fixed, 1);
  Text.append(Number, r.ptr);
  Text += " second transfer. \r\n  Resetting...";
  AssignText(Out, static_cast<int>(OutSize), Text.c_str());
}

}  // namespace

bool TSportSensorCore::WriteFirmware(const std::uint8_t* Data, std::int32_t Size, const char* Info,
                                     std::int32_t& RetErr) {
  RetErr = errZero;
  if (Size == 0) return true;
  if (Size < 0 || Size > MaxFirmwareSize || Data == nullptr) return false;
  TLongOperation Long(*this, RetErr);
  if (!Long.Started()) return false;
  TCommand Command(Long, RetErr);  // held throughout: the engine streams the blocks
  if (!Command.Started()) return false;
  ClearAbortAndPause();

  TFirmwareLimits Limits;
  {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    Limits = FirmwareLimits;
  }
  // On every way out the bookkeeping stops and the engine state is cleared.
  struct TStreamEnd {
    TSportSensorCore& Core;
    ~TStreamEnd() {
      std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
      Core.FWDownloadKind = TFirmwareDownloadKind::None;
      Core.SetStreamingState(WAITING_FOR_NONE);
    }
  } StreamEnd{*this};

  const std::uint8_t Target = TargetID.load();
  if (!firmware::ResetTillBootManager(Command, Target, Limits.BootManagerWaitMs)) return false;
  firmware::PassToHost(*this, Command.Answer());
  if (!firmware::RequestProgramming(Command, Target, Size, Info, Limits.ProgRequestWaitMs)) return false;
  firmware::PassToHost(*this, Command.Answer());

  const std::int32_t BlockCount = (Size + FWBytesPerProgBlock - 1) / FWBytesPerProgBlock;
  const auto Blocks = static_cast<std::size_t>(BlockCount);
  std::vector<bool> Acked(Blocks, false);
  std::vector<std::uint32_t> SendCount(Blocks, 0);
  std::vector<std::int64_t> SendTime(Blocks, 0);
  std::int32_t Lost = 0;
  const std::int64_t Start = Now();
  std::int64_t LastNow = Start;
  {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    FWSize = Size;
    FWBlockCount = BlockCount;
    FWReceivedFlags.assign(Blocks, false);
    FWNumBytesReceived = 0;
    FWNumBytesWritten = 0;
    FWLastBlockReceivedTicks = Start;
    FWDownloadKind = TFirmwareDownloadKind::SignalProcessor;
    SetStreamingState(WAITING_FOR_PROG_BLOCK_ACK);
  }
  TRadarMessage Tx = Command.Request(MSG_BOOT_MAN_PROG_BLOCK, 0);
  Tx.Destination = Target;

  const auto Pacing = std::chrono::milliseconds(ActiveTransportIsTcp() ? Limits.TcpBlockPacingMs
                                                                       : Limits.BlockPacingMs);
  // The silence limit is counted from the last answer, or from the first
  // resend after it: a lost block gets its resend before the boot manager
  // is judged silent.
  std::int64_t FirstResendAt = 0;
  std::int64_t AnswerAtFirstResend = 0;
  auto NextPass = std::chrono::steady_clock::now();
  for (;;) {
    std::int64_t LastAnswer = 0;
    std::int32_t Received = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(CritSec);
      std::copy(FWReceivedFlags.begin(), FWReceivedFlags.end(), Acked.begin());
      LastAnswer = FWLastBlockReceivedTicks;
      Received = FWNumBytesReceived;
    }
    if (Received == Size) break;
    if (AbortFlag.load()) {  // before anything more is sent
      RetErr = errAbort;
      return false;
    }
    std::int64_t Now_ = Now();
    LastNow = Now_;
    if (FirstResendAt != 0 && LastAnswer != AnswerAtFirstResend) FirstResendAt = 0;

    std::int32_t Chosen = -1;
    bool Overdue = false;
    for (std::size_t b = 0; b < Blocks; ++b) {
      if (SendCount[b] == 0) {
        Chosen = static_cast<std::int32_t>(b);
        break;
      }
      if (!Acked[b] && Now_ - SendTime[b] > Limits.BlockResendNs) {
        Chosen = static_cast<std::int32_t>(b);
        Overdue = true;
        break;
      }
    }
    const bool ResendGrace = Overdue && FirstResendAt == 0;
    if (!ResendGrace && Now_ - std::max(LastAnswer, FirstResendAt) > Limits.SilenceLimitNs) {
      RetErr = NoAnswerError();
      return false;
    }
    if (Chosen >= 0) {
      const auto b = static_cast<std::size_t>(Chosen);
      if (Overdue && SendCount[b] >= static_cast<std::uint32_t>(FWMaxBlockSendCount)) {
        RetErr = NoAnswerError();
        return false;
      }
      const std::int32_t Offset = FWBytesPerProgBlock * Chosen;
      const std::int32_t Length = std::min(FWBytesPerProgBlock, Size - Offset);
      set_INT16(&Tx.Data[0], Chosen);
      std::memcpy(&Tx.Data[2], Data + Offset, static_cast<std::size_t>(Length));
      Tx.Size = static_cast<std::uint16_t>(2 + Length);
      if (TxMessageBlocking(Tx)) {
        ++SendCount[b];
        SendTime[b] = Now();
        LastNow = SendTime[b];
        if (Overdue) {
          ++Lost;  // only a resend that went out counts
          if (FirstResendAt == 0) {
            FirstResendAt = SendTime[b];
            AnswerAtFirstResend = LastAnswer;
          }
        }
      } else if (Overdue && FirstResendAt == 0) {
        // A resend that cannot go out (the link is gone) starts the grace
        // too, so the silence limit still ends the download.
        FirstResendAt = Now();
        AnswerAtFirstResend = LastAnswer;
      }
    }
    if (AbortFlag.load()) {
      RetErr = errAbort;
      return false;
    }
    {
      std::lock_guard<std::recursive_mutex> lock(CritSec);
      if (FWNumBytesReceived == Size) break;
    }
    NextPass += Pacing;
    const auto Clock = std::chrono::steady_clock::now();
    if (NextPass < Clock) NextPass = Clock;  // late: no burst to catch up
    std::this_thread::sleep_until(NextPass);
  }

  // End of image: a block without payload, repeated until the boot manager
  // acknowledges it (block 0's flag) and reports the whole image written.
  Tx.Size = 0;
  int EndMarkers = 0;
  std::int64_t EndMarkerSentAt = LastNow;
  {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    if (!FWReceivedFlags.empty()) FWReceivedFlags[0] = false;
  }
  for (;;) {
    bool EndAcked = false;
    {
      std::lock_guard<std::recursive_mutex> lock(CritSec);
      if (FWNumBytesWritten == Size) break;
      EndAcked = FWReceivedFlags[0];
      ResponseReceived.Reset();  // the dispatcher sets it with news of the download
    }
    const std::int64_t Now_ = Now();
    LastNow = Now_;
    if (!EndAcked && Now_ - EndMarkerSentAt > Limits.EndMarkerIntervalNs) {
      if (EndMarkers >= FWMaxEndMarkerSends) {
        RetErr = NoAnswerError();
        return false;
      }
      // A send that fails counts as well: on a link that is gone the end
      // markers run out instead of being tried for ever.
      (void)TxMessageBlocking(Tx);
      ++EndMarkers;
      EndMarkerSentAt = Now();
    }
    if (AbortFlag.load()) {
      RetErr = errAbort;
      return false;
    }
    ResponseReceived.WaitFor(std::chrono::milliseconds(5));
  }

  {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    FWDownloadKind = TFirmwareDownloadKind::None;
    SetStreamingState(WAITING_FOR_NONE);
    if (FOnStatus != nullptr) {
      ClosingText(StatusInfo.txt, sizeof StatusInfo.txt, Lost, LastNow - Start);
      StatusInfo.current = Size;
      StatusInfo.total = Size;
      FOnStatus(&StatusInfo, FTag);
    }
  }

  // The unit starts its new application.
  for (int Try = 0; Try < FWMaxResetTries; ++Try) {
    TRadarMessage& Reset = Command.Request(MSG_IAP_RESET, 1);
    Reset.Data[0] = iapDO_RESET;
    if (Command.Exchange(WAITING_FOR_RADAR_RESET, STD_RESPONSE_TIME_MS)) {
      RetErr = errZero;
      return true;
    }
  }
  return false;
}

}  // namespace sd
