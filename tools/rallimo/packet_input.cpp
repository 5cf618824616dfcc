#include "packet_input.h"

#include <cctype>

namespace rallimo_tool {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::uint8_t> line_to_packet(const std::string& raw_line) {
  std::string line = raw_line;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::uint8_t> bytes;
  int high = -1;
  bool hex = !line.empty();
  for (const char c : line) {
    if (c == ' ' || c == '\t') continue;
    const int d = hex_digit(c);
    if (d < 0) {
      hex = false;
      break;
    }
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  if (hex && high < 0) return bytes;
  return std::vector<std::uint8_t>(line.begin(), line.end());
}

bool next_line_packet(std::istream& in, std::vector<std::uint8_t>& packet) {
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line == "\r") continue;
    packet = line_to_packet(line);
    return true;
  }
  return false;
}

}  // namespace rallimo_tool
