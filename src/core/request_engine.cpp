// The request engine: reserving it, sending a request, waiting for and
// handing over its answer, acknowledgements and the reset of results.
#include <chrono>
#include <cstring>

#include "core/command.h"

namespace sd {

TCommand::TCommand(TSportSensorCore& Core, std::int32_t& RetErr, TEngineWait Wait)
    : TCommand(Core, RetErr, Wait, false) {}

TCommand::TCommand(TLongOperation& Operation, std::int32_t& RetErr, TEngineWait Wait)
    : TCommand(Operation.core_, RetErr, Wait, true) {}

TCommand::TCommand(TSportSensorCore& Core, std::int32_t& RetErr, TEngineWait Wait, bool OfOperation)
    : core_(Core),
      ret_err_(RetErr),
      // A progress callback on the operation's thread runs with CritSec held.
      in_callback_(Core.InOwnCallback() || (!OfOperation && Core.OnOwnLongOperationThread())) {
  const auto Deadline = std::chrono::steady_clock::now() + kEngineWaitLimit;
  for (;;) {
    core_.EngineReleased.Reset();  // before looking, so no release is missed
    {
      std::lock_guard<std::recursive_mutex> lock(core_.CritSec);
      if (!core_.EngineReserved && core_.WaitingForResponse == WAITING_FOR_NONE) {
        core_.EngineReserved = true;
        break;
      }
      if (Wait == TEngineWait::Refuse || core_.AbortFlag.load()) {
        ret_err_ = errCommsBusy;
        return;
      }
    }
    const auto Now = std::chrono::steady_clock::now();
    if (Now >= Deadline) {
      ret_err_ = errCommsBusy;
      return;
    }
    core_.EngineReleased.WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Now) +
                                 std::chrono::milliseconds(1));
  }
  // Inside a callback of this instance the link lock may not be taken (this
  // thread holds CritSec, which the link's reader may be waiting for);
  // Exchange refuses such a request anyway.
  bool open = in_callback_;
  if (!open) {
    std::lock_guard<std::mutex> comms(core_.CommsMutex);
    open = core_.SportDevice != nullptr && core_.SportDevice->IsOpen();
  }
  if (!open) {
    Release();
    ret_err_ = errPortNotOpened;
    return;
  }
  started_ = true;
}

TCommand::~TCommand() {
  if (started_) Release();
}

void TCommand::Release() {
  {
    std::lock_guard<std::recursive_mutex> lock(core_.CritSec);
    core_.EngineReserved = false;
  }
  core_.EngineReleased.Set();
}

namespace {

// The core whose long operation runs on this thread (its host-thread progress
// callbacks run inside, with CritSec held).
thread_local const TSportSensorCore* tLongOperationCore = nullptr;

}  // namespace

TLongOperation::TLongOperation(TSportSensorCore& Core, std::int32_t& RetErr) : core_(Core) {
  std::lock_guard<std::recursive_mutex> lock(core_.CritSec);
  if (core_.LongOperationActive || core_.EngineReserved || core_.WaitingForResponse != WAITING_FOR_NONE) {
    RetErr = errCommsBusy;
    return;
  }
  core_.LongOperationActive = true;
  core_.LinkClosedInOperation = false;
  started_ = true;
  previous_core_ = tLongOperationCore;
  tLongOperationCore = &core_;
}

TLongOperation::~TLongOperation() {
  if (!started_) return;
  {
    std::lock_guard<std::recursive_mutex> lock(core_.CritSec);
    core_.LongOperationActive = false;
    core_.LinkClosedInOperation = false;
  }
  tLongOperationCore = previous_core_;
  // No lock of the core is held here, so the link's threads can be joined.
  if (core_.CloseWhenOperationEnds.exchange(false)) core_.CloseComms();
}

bool TSportSensorCore::OnOwnLongOperationThread() const { return tLongOperationCore == this; }

void TSportSensorCore::EndLongOperationForClose() {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  if (!LongOperationActive) return;
  LinkClosedInOperation = true;
  AbortFlag.store(true);
  ResponseReceived.Set();
  FastTransferChanged.Set();
  EngineReleased.Set();
}

bool TSportSensorCore::ClosedDuringOperation() {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  return LinkClosedInOperation;
}

TRadarMessage& TCommand::Request(std::uint8_t MsgType, std::uint16_t Size) {
  tx_ = TRadarMessage{};
  tx_.Destination = core_.TargetID.load();
  tx_.From = MY_ID;
  tx_.MsgType = MsgType;
  tx_.Size = Size;
  return tx_;
}

bool TCommand::Exchange(std::int32_t State, std::int32_t WaitTimeMs) {
  if (!started_) return false;
  // The thread that would dispatch the answer (or send the request) is this
  // one, or waits for it.
  if (in_callback_) {
    ret_err_ = errNoAck;
    return false;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(core_.CritSec);
    // Disposed, or the link of the running long operation closed: nothing is
    // sent any more (the wake-up may have come already).
    if (core_.Retired || core_.LinkClosedInOperation) {
      ret_err_ = errAbort;
      return false;
    }
    core_.RadarTxMessage = tx_;
    core_.WaitingForResponse = State;
    core_.ReplyReady = false;
    core_.ResponseReceived.Reset();
  }
  const bool sent = core_.TxMessageBlocking(tx_);
  if (sent) core_.ResponseReceived.WaitFor(std::chrono::milliseconds(WaitTimeMs > 0 ? WaitTimeMs : 0));
  bool answered = false;
  bool retired = false;
  {
    std::lock_guard<std::recursive_mutex> lock(core_.CritSec);
    if (sent && core_.ReplyReady) {
      answer_ = core_.RadarMessage;
      answered = true;
    }
    retired = core_.Retired || core_.LinkClosedInOperation;
    core_.WaitingForResponse = WAITING_FOR_NONE;
    core_.ReplyReady = false;
    core_.ResponseReceived.Reset();
  }
  if (!sent) {
    ret_err_ = errTxFail;
    return false;
  }
  if (!answered) {
    // The link was lost while the request waited: it was never going to be answered.
    ret_err_ = retired ? errAbort : core_.ActiveLinkLost() ? errTxFail : errNoAck;
    return false;
  }
  return true;
}

bool SimpleCommand(TSportSensorCore& Core, std::int32_t& RetErr, std::uint8_t MsgType, const std::uint8_t* Data,
                   std::uint16_t Size, std::int32_t State, std::int32_t WaitTimeMs, TRadarMessage* Answer,
                   int Destination) {
  TCommand Command(Core, RetErr);
  if (!Command.Started()) return false;
  if (Size > MAX_MSG_DATA) Size = MAX_MSG_DATA;
  TRadarMessage& Tx = Command.Request(MsgType, Size);
  if (Destination >= 0) Tx.Destination = static_cast<std::uint8_t>(Destination);
  if (Size > 0 && Data != nullptr) std::memcpy(Tx.Data, Data, Size);
  if (!Command.Exchange(State, WaitTimeMs)) return false;
  if (Answer != nullptr) *Answer = Command.Answer();
  return true;
}

bool TSportSensorCore::ActiveLinkLost() {
  std::lock_guard<std::mutex> comms(CommsMutex);
  return SportDevice != nullptr && SportDevice->LinkLost();
}

std::int32_t TSportSensorCore::NoAnswerError() { return ActiveLinkLost() ? errTxFail : errNoAck; }

namespace {

// The core whose blocking send runs on this thread (its blocking-write error
// callback runs inside).
thread_local const TSportSensorCore* tSendingCore = nullptr;

class TSendingMark {
 public:
  explicit TSendingMark(const TSportSensorCore* Core) : previous_(tSendingCore) { tSendingCore = Core; }
  ~TSendingMark() { tSendingCore = previous_; }
  TSendingMark(const TSendingMark&) = delete;
  TSendingMark& operator=(const TSendingMark&) = delete;

 private:
  const TSportSensorCore* previous_;
};

}  // namespace

bool TSportSensorCore::InOwnCallback() const { return InOwnDispatcher() || tSendingCore == this; }

bool TSportSensorCore::TxMessageBlocking(const TRadarMessage& Message) {
  std::lock_guard<std::mutex> comms(CommsMutex);
  if (SportDevice == nullptr || CloseWhenOperationEnds.load()) return false;
  bool Sent = false;
  {
    TSendingMark Mark(this);
    Sent = SportDevice->SendMessageBlocking(&Message);
  }
  if (CloseAfterSend) {
    // Asked for by the host from the blocking-write error callback.
    CloseAfterSend = false;
    CloseActiveLocked();
  }
  return Sent;
}

void TSportSensorCore::TxAcknowledge(TSportDevice* Via, const TRadarMessage& Received, std::uint8_t AcknowledgeTo) {
  if (Via == nullptr) return;
  TRadarMessage Ack{};
  Ack.Destination = AcknowledgeTo;
  Ack.From = MY_ID;
  Ack.MsgType = MSG_ACKED;
  Ack.Size = 2;
  Ack.Data[0] = MY_ID;
  Ack.Data[1] = static_cast<std::uint8_t>(Received.MsgType & ~IS_DATA);
  (void)Via->SendMessage(&Ack);  // queued; the outcome is not observed
}

void TSportSensorCore::ClearResults() {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  RealtimePrcInfo = TPrcInfo{};
  FlightResults = TFlightResults{};
  FlightResults2 = TFlightResults2{};
  ClubPrcInfo = TClubPrcInfo{};
  RealtimePrcPointCount = 0;
  RealtimePrcIncomplete = false;
  ClubPrcContentBitMask = 0;
}

bool TSportSensorCore::Busy() {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  return EngineReserved || WaitingForResponse != WAITING_FOR_NONE;
}

void TSportSensorCore::SetStreamingState(std::int32_t State) {
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  WaitingForResponse = State;
  ReplyReady = false;
  ResponseReceived.Reset();
}

bool TSportSensorCore::CompleteWaiting(std::int32_t State, const TRadarMessage& Received) {
  if (WaitingForResponse != State) return false;
  if (!ReplyReady) {
    RadarMessage = Received;
    ReplyReady = true;
    ResponseReceived.Set();
  }
  return true;
}

}  // namespace sd
