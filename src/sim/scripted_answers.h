// Ready-made responders for scripting odd device answers in tests:
//
//   sim.set_responder(MSG_PARM_GET, sd::sim::fixed_answer(MSG_PARM_SET, {0x00, 0x01}));  // wrong size
//   sim.set_responder(MSG_TILT_STORE, sd::sim::fixed_answer(MSG_TILT_STORE, {0x00, 0x0D})); // wrong echo
//   sim.set_responder(MSG_IF_PARM_GET, sd::sim::refusal());                                  // MSG_NACKED
//   sim.set_responder(MSG_EXAMINE, sd::sim::silence());                                      // no answer
#pragma once

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/request_handlers.h"
#include "sim/simulator.h"

namespace sd::sim {

// Answers every request with one message of `type` carrying exactly `data`
// (at most MAX_MSG_DATA bytes), from the processor the request addressed.
inline Responder fixed_answer(std::uint8_t type, std::vector<std::uint8_t> data,
                              std::chrono::milliseconds delay = std::chrono::milliseconds{0}) {
  if (data.size() > MAX_MSG_DATA) data.resize(MAX_MSG_DATA);
  return [type, data = std::move(data), delay](DeviceState&, const TRadarMessage& request) {
    TRadarMessage m = answer_to(request, type);
    m.Size = static_cast<std::uint16_t>(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) m.Data[i] = data[i];
    Outcome o;
    o.replies.emplace_back(m, delay);
    return o;
  };
}

// A MSG_NACKED without payload.
inline Responder refusal() {
  return [](DeviceState&, const TRadarMessage& request) {
    Outcome o;
    o.replies.emplace_back(nack_to(request));
    return o;
  };
}

// No answer at all.
inline Responder silence() {
  return [](DeviceState&, const TRadarMessage&) { return Outcome{}; };
}

// The built-in answer, sent `delay` later.
inline Responder delayed(std::chrono::milliseconds delay) {
  return [delay](DeviceState& state, const TRadarMessage& request) {
    Outcome o = handle_request(state, request);
    for (Reply& r : o.replies) r.delay += delay;
    return o;
  };
}

}  // namespace sd::sim
