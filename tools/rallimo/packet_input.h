// Packets from a file or a stream: one binary packet file, or one packet per
// line, each line either hex digits (blanks allowed) or the raw bytes.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace rallimo_tool {

// A line of hex digits (and blanks) becomes its bytes; any other line is
// taken as the raw packet. A trailing carriage return is dropped.
std::vector<std::uint8_t> line_to_packet(const std::string& line);

// Reads the next non-empty line of `in` as a packet; false at the end.
bool next_line_packet(std::istream& in, std::vector<std::uint8_t>& packet);

}  // namespace rallimo_tool
