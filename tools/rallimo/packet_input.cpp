/*
 * Cuts input into packets and judges by shape which are score packets. PacketSplitter settles the
 * form once, then gathers the open packet in current_ across feed calls, so a packet may arrive in
 * pieces of any size. finish must come last, since the final packet may have no other end;
 * split_packets runs both steps over one buffer.
 */
#include "packet_input.h"

#include <algorithm>

namespace rallimo_tool {

namespace {

constexpr std::size_t kHeaderSize = 401;
constexpr std::size_t kSetsByte = 206;
constexpr int kMostControlBytes = 8;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool blank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

}  // namespace

Packet line_to_packet(const std::string& raw_line) {
  std::string line = raw_line;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  Packet bytes;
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
      // Blanks may even part the two digits of a byte: "3 0" gives 3 * 16 + 0 = 0x30.
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  // A digit left over, as in "4a 4", makes the whole line raw text; a line of blanks alone gives
  // an empty packet.
  if (hex && high < 0) return bytes;
  return Packet(line.begin(), line.end());
}

bool next_line_packet(std::istream& in, Packet& packet) {
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line == "\r") continue;
    packet = line_to_packet(line);
    return true;
  }
  return false;
}

void PacketSplitter::complete(std::vector<Packet>& out) {
  if (form_ == Form::Lines) {
    const std::string line(current_.begin(), current_.end());
    current_.clear();
    if (line.empty() || line == "\r") return;
    out.push_back(line_to_packet(line));
    return;
  }
  while (!current_.empty() && blank(current_.back())) current_.pop_back();
  if (!current_.empty()) out.push_back(std::move(current_));
  // A moved-from vector has no promised content, so it is emptied before the next packet.
  current_.clear();
}

void PacketSplitter::feed(const std::uint8_t* data, std::size_t size, std::vector<Packet>& out) {
  const std::uint8_t* end = data + size;
  while (data < end) {
    if (form_ == Form::Unknown) {
      while (data < end && blank(*data)) ++data;
      if (data == end) return;
      form_ = *data == kPacketStart ? Form::Binary : Form::Lines;
    }
    if (form_ == Form::Lines) {
      const std::uint8_t* nl = std::find(data, end, '\n');
      current_.insert(current_.end(), data, nl);
      data = nl;
      if (nl != end) {
        complete(out);
        ++data;
      }
      continue;
    }
    // Binary: a start byte opens a packet, the next start byte or a line break ends it.
    const std::uint8_t* stop = data;
    while (stop < end && *stop != '\n' && !(*stop == kPacketStart && stop != data)) ++stop;
    // The scan steps over a start byte at its first position, so one that opens a new feed must
    // close the packet held from the last feed here, or the two would join.
    if (!current_.empty() && data < end && *data == kPacketStart) complete(out);
    current_.insert(current_.end(), data, stop);
    data = stop;
    if (data < end) {
      complete(out);
      if (*data == '\n') ++data;
    }
  }
}

void PacketSplitter::finish(std::vector<Packet>& out) { complete(out); }

std::vector<Packet> split_packets(const std::uint8_t* data, std::size_t size) {
  std::vector<Packet> packets;
  PacketSplitter splitter;
  splitter.feed(data, size, packets);
  splitter.finish(packets);
  return packets;
}

bool looks_like_score_packet(const Packet& p) {
  if (p.size() < kHeaderSize || p[kSetsByte] < '1' || p[kSetsByte] > '5') return false;
  // The header is text: a stray control byte in a name is shown as "?", but
  // random bytes hold dozens of them.
  int control = 0;
  // Byte 0 is the start byte, itself a control byte, so counting begins at 1. Zeros and bytes from
  // 0x80 up don't count; 8 control bytes pass, 9 don't.
  for (std::size_t i = 1; i < kHeaderSize; ++i)
    if (p[i] != 0 && (p[i] < 0x20 || p[i] == 0x7F)) ++control;
  return control <= kMostControlBytes;
}

}  // namespace rallimo_tool
