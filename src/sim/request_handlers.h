// The device side of the message catalogue: one small handler per request
// type, found through a table. A handler reads and changes the device state
// and says what the device sends back; the simulator sends it.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "sim/device_state.h"
#include "sportdevice/radar_protocol.h"

namespace sd::sim {

// One message the device sends in answer, after `delay` (0 = at once).
struct Reply {
  TRadarMessage message{};
  std::chrono::milliseconds delay{0};

  Reply() = default;
  Reply(const TRadarMessage& m, std::chrono::milliseconds d = std::chrono::milliseconds{0})  // NOLINT: implicit on purpose
      : message(m), delay(d) {}
};

struct Outcome {
  std::vector<Reply> replies;  // empty = silence
  enum class ShotAction { None, Start, Cancel };
  ShotAction shot = ShotAction::None;  // Start: arm or reprocess; Cancel: disarm or reset
};

// A built-in behaviour. `request.MsgType` may carry IS_DATA.
using Handler = Outcome (*)(DeviceState& state, const TRadarMessage& request);

// The built-in handler of a request type (IS_DATA ignored); null when the
// device does not answer that type.
Handler builtin_handler(std::uint8_t msg_type);

// Runs the built-in handler; silence for types without one, and for requests
// to an address that is neither processor (nor ID_ALL).
Outcome handle_request(DeviceState& state, const TRadarMessage& request);

// Helpers for handlers and scripted answers.
// The answer of `type` to `request`, from the processor the request addressed.
TRadarMessage answer_to(const TRadarMessage& request, std::uint8_t type);
TRadarMessage ack_to(const TRadarMessage& request);   // MSG_ACKED, 2 bytes: 30/40, request type
TRadarMessage nack_to(const TRadarMessage& request);  // MSG_NACKED, no payload

}  // namespace sd::sim
