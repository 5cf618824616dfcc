// WriteAVRFirmware: the microcontroller's image, one 128-byte block per
// request; the boot manager answers each block before the next is sent.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/decode/decoders.h"
#include "core/firmware_steps.h"

namespace sd {
namespace {

void PassText(TSportSensorCore& Core, const std::string& Text) {
  if (Core.FOnText == nullptr) return;
  AssignText(Core.TextInfo, static_cast<int>(sizeof Core.TextInfo), Text.c_str());
  Core.FOnText(Core.TextInfo, Core.FTag);
}

// Whether the sign-on's own bytes say that no application is present.
bool SaysNoApp(const TRadarMessage& SignOn) {
  const std::size_t Length = std::min<std::size_t>(SignOn.Size, MAX_MSG_DATA - 1);
  std::string Text(reinterpret_cast<const char*>(SignOn.Data), strnlen(reinterpret_cast<const char*>(SignOn.Data), Length));
  for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Text.find("no app") != std::string::npos;
}

}  // namespace

bool TSportSensorCore::WriteAVRFirmware(const std::uint8_t* Data, std::int32_t Size, const char* Info,
                                        std::int32_t& RetErr) {
  RetErr = errZero;
  if (Size == 0) return true;
  if (Size < 0 || Size > MaxFirmwareSize || Data == nullptr) return false;
  TLongOperation Long(*this, RetErr);
  if (!Long.Started()) return false;
  {
    TCommand Probe(Long, RetErr);  // the busy and open tests
    if (!Probe.Started()) return false;
  }
  ClearAbortAndPause();
  // A request of the download that could not get the engine because the
  // download was aborted meanwhile ends it with errAbort.
  auto Failed = [&] {
    if (RetErr == errCommsBusy && AbortFlag.load()) RetErr = errAbort;
    return false;
  };

  TFirmwareLimits Limits;
  {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    Limits = FirmwareLimits;
    FWSize = Size;
  }
  struct TDownloadEnd {
    TSportSensorCore& Core;
    ~TDownloadEnd() {
      std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
      Core.FWDownloadKind = TFirmwareDownloadKind::None;
    }
  } DownloadEnd{*this};

  // The engine is held for each request only (ordinary requests of the host
  // are served in between); a request of the download waits while one of
  // the host's holds it.
  {
    TCommand Command(Long, RetErr, TEngineWait::WaitWhileBusy);
    if (!Command.Started() || !firmware::ResetTillBootManager(Command, ID_AVR, Limits.BootManagerWaitMs))
      return Failed();
    firmware::PassToHost(*this, Command.Answer());
  }
  {
    TCommand Command(Long, RetErr, TEngineWait::WaitWhileBusy);
    if (!Command.Started() || !firmware::RequestProgramming(Command, ID_AVR, Size, Info, Limits.ProgRequestWaitMs))
      return Failed();
    firmware::PassToHost(*this, Command.Answer());
  }
  {
    // Block answers now complete the block requests, whoever the target is.
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    FWDownloadKind = TFirmwareDownloadKind::Microcontroller;
  }

  // Blocks 0 to N: the last lies wholly beyond the image; bytes past the
  // image are 0xFF, as erased flash reads.
  const std::int32_t N = (Size + BytesPerProgBlock - 1) / BytesPerProgBlock;
  std::int32_t Block = 0;
  std::int32_t Failures = 0;
  while (!AbortFlag.load() && Block <= N && Failures < MaxSendCount) {
    if (PauseFlag.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    bool Acked = false;
    {
      TCommand Command(Long, RetErr, TEngineWait::WaitWhileBusy);
      if (!Command.Started()) {
        if (AbortFlag.load()) break;
        ++Failures;  // the engine stayed busy, or the link closed
        continue;
      }
      TRadarMessage& Tx = Command.Request(MSG_BOOT_MAN_PROG_BLOCK, 2 + BytesPerProgBlock);
      Tx.Destination = ID_AVR;
      Tx.Data[0] = static_cast<std::uint8_t>(Block >> 8);
      Tx.Data[1] = static_cast<std::uint8_t>(Block & 0xFF);
      std::memset(&Tx.Data[2], 0xFF, BytesPerProgBlock);
      const std::int32_t Offset = BytesPerProgBlock * Block;
      if (Offset < Size)
        std::memcpy(&Tx.Data[2], Data + Offset,
                    static_cast<std::size_t>(std::min(BytesPerProgBlock, Size - Offset)));
      Acked = Command.Exchange(WAITING_FOR_PROG_BLOCK_ACK, Limits.AvrBlockWaitMs);
    }  // the engine is free while the host hears of the block

    std::lock_guard<std::recursive_mutex> lock(CritSec);
    if (Acked) {
      PassText(*this, "Bootmanger block acked:" + std::to_string(Block));
      if (FOnStatus != nullptr) {
        StatusInfo.current = Block + 1;
        StatusInfo.total = N;
        FOnStatus(&StatusInfo, FTag);
      }
      ++Block;
    } else {
      ++Failures;
      PassText(*this, "Bootmanger failed block:" + std::to_string(Block) + "  total retries: " +
                          std::to_string(Failures));
    }
  }
  if (Failures >= MaxSendCount) {
    RetErr = NoAnswerError();
    return false;
  }
  if (AbortFlag.load()) {
    RetErr = errAbort;
    return false;
  }
  RetErr = errZero;  // block requests that failed and then went through

  {
    std::lock_guard<std::recursive_mutex> lock(CritSec);
    FWDownloadKind = TFirmwareDownloadKind::None;
  }
  TCommand Command(Long, RetErr, TEngineWait::WaitWhileBusy);
  if (!Command.Started() || !firmware::ResetTillBootManager(Command, ID_AVR, Limits.BootManagerWaitMs))
    return Failed();
  // A boot manager that finds no application after programming has rejected the image.
  return !SaysNoApp(Command.Answer());
}

}  // namespace sd
