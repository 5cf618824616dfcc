// The simulator's record of every frame it received and sent.
#pragma once

#include <chrono>
#include <string>

#include "sportdevice/radar_protocol.h"

namespace sd::sim {

struct LoggedFrame {
  enum class Direction { Received, Sent };
  Direction direction = Direction::Received;
  std::chrono::steady_clock::time_point time;
  TRadarMessage message{};  // received: as parsed; sent: as meant (before frame faults)
  // Frame faults applied to a sent frame.
  bool corrupted = false;   // sent with a wrong checksum
  int garbage_bytes = 0;    // idle bytes written before it
  int writes = 1;           // writes it was split into
  bool is_answer = false;   // an answer to a request (not a shot or other unsolicited message)

  std::uint8_t type() const { return message.MsgType & 0x7F; }
  bool received() const { return direction == Direction::Received; }
  bool sent() const { return direction == Direction::Sent; }
};

// The name of a message type ("MSG_PARM_GET"), or its number in hex.
std::string message_type_name(std::uint8_t type);

// One line for the verbose output: seconds since `start`, direction,
// addresses, type, size and the first payload bytes.
std::string describe(const LoggedFrame& frame, std::chrono::steady_clock::time_point start);

}  // namespace sd::sim
