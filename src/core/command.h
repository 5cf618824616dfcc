// The command pattern: how every device command talks to the radar.
//
// A device command is a member of TSportSensorCore in its own file
// (core/commands_<topic>.cpp) built on one TCommand:
//
//   bool TSportSensorCore::Disarm(std::int32_t& RetErr) {
//     TCommand Command(*this, RetErr);          // busy test (errCommsBusy) and
//     if (!Command.Started()) return false;     // open test (errPortNotOpened)
//     TRadarMessage& Tx = Command.Request(MSG_ARM, 1);   // Destination = TargetID
//     Tx.Data[0] = 0;
//     if (!Command.Exchange(WAITING_FOR_ACK, STD_RESPONSE_TIME_MS))
//       return false;                           // errTxFail or errNoAck set
//     const TRadarMessage& Answer = Command.Answer();    // the completing message
//     ...check or decode Answer; errParamNotSet / errRxSize on a mismatch...
//     return true;
//   }
//
// Rules:
//   - RetErr is written only on failure (the constructor and Exchange write
//     it; the command writes its own codes after reading the answer).
//   - Work that must happen only once the engine is held (Arm clears the
//     results) goes between Started() and Exchange().
//   - Addressed variants set Tx.Destination (never change TargetID).
//   - Long operations hold a TLongOperation for their whole run (a second
//     long operation gets errCommsBusy) and clear the flags with
//     ClearAbortAndPause, and make their own requests with TCommands built
//     from it (TCommand(Long, RetErr)): any other request on their thread
//     comes from one of their callbacks and is refused (errNoAck), as from a
//     reader-thread callback. Most also keep one TCommand for the whole run and
//     call Exchange once per request, so any other request meanwhile gets
//     errCommsBusy; the streamed sample download and the microcontroller
//     firmware download take a TCommand per request instead (waiting for
//     the engine while an ordinary request holds it). They poll Core.AbortFlag.
//   - Which inbound message completes which state is the dispatcher's table
//     (core/dispatcher.cpp); a new state needs a row there.
//   - Register the export in src/quellon/ (a forwarder per command) and
//     uncomment its name in src/quellon/exports.txt.
//
// The engine holds no lock while it waits; the answer is copied out of the
// reply slot under CritSec, so no later message can replace it, and nothing
// received meanwhile is held back.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/sport_sensor_core.h"

namespace sd {

// How a TCommand meets an engine that another request holds.
enum class TEngineWait {
  Refuse,        // errCommsBusy at once (every command of the host)
  WaitWhileBusy  // wait up to kEngineWaitLimit for it (long operations' own requests); abort ends the wait
};
// Longer than any request's time limit.
inline constexpr std::chrono::milliseconds kEngineWaitLimit{20000};

class TLongOperation;

class TCommand {
 public:
  // Reserves the engine (busy test and start in one step under CritSec) and
  // checks that the active transport is open. On failure RetErr is set and
  // Started() is false.
  TCommand(TSportSensorCore& Core, std::int32_t& RetErr, TEngineWait Wait = TEngineWait::Refuse);
  // A request of the long operation itself. Any other request on the
  // operation's thread comes from one of its callbacks.
  TCommand(TLongOperation& Operation, std::int32_t& RetErr, TEngineWait Wait = TEngineWait::Refuse);
  ~TCommand();  // releases the engine
  TCommand(const TCommand&) = delete;
  TCommand& operator=(const TCommand&) = delete;

  bool Started() const { return started_; }

  // A fresh request: all zeros, Destination = TargetID, the given type and size.
  TRadarMessage& Request(std::uint8_t MsgType, std::uint16_t Size = 0);
  TRadarMessage& Tx() { return tx_; }

  // Sends the request with a blocking send and waits at most WaitTimeMs for
  // the message that completes State. errTxFail when the send fails, errNoAck
  // when no answer came in time. May be called again for a further request.
  bool Exchange(std::int32_t State, std::int32_t WaitTimeMs);

  // The answer of the last successful Exchange. On a disposed instance
  // Exchange fails with errAbort.
  const TRadarMessage& Answer() const { return answer_; }

  std::int32_t& RetErr() { return ret_err_; }

  // Made inside a callback of the instance that holds it (on a reader
  // thread, in the blocking-write error callback, or in a progress callback
  // of a long operation on its own thread): nothing may be sent, no answer
  // can come.
  bool InCallback() const { return in_callback_; }

 private:
  TCommand(TSportSensorCore& Core, std::int32_t& RetErr, TEngineWait Wait, bool OfOperation);
  void Release();

  TSportSensorCore& core_;
  std::int32_t& ret_err_;
  bool in_callback_ = false;
  bool started_ = false;
  TRadarMessage tx_{};
  TRadarMessage answer_{};
};

// A long operation's hold on the instance: refused with errCommsBusy while
// another long operation runs or a request is outstanding. It marks the
// calling thread as the operation's (its own requests are made through it,
// see TCommand), and carries out a CloseComms that came from a callback on
// this thread as the operation returns.
class TLongOperation {
 public:
  TLongOperation(TSportSensorCore& Core, std::int32_t& RetErr);
  ~TLongOperation();
  TLongOperation(const TLongOperation&) = delete;
  TLongOperation& operator=(const TLongOperation&) = delete;

  bool Started() const { return started_; }

 private:
  friend class TCommand;
  TSportSensorCore& core_;
  bool started_ = false;
  const TSportSensorCore* previous_core_ = nullptr;  // the thread's mark before this operation
};

// One request without work around it: sends MsgType with Data[0..Size) to
// Destination (TargetID when negative) and waits in State. The answer goes to
// *Answer when given.
bool SimpleCommand(TSportSensorCore& Core, std::int32_t& RetErr, std::uint8_t MsgType, const std::uint8_t* Data,
                   std::uint16_t Size, std::int32_t State, std::int32_t WaitTimeMs, TRadarMessage* Answer = nullptr,
                   int Destination = -1);

}  // namespace sd
