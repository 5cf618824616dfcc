// Packets from a file or a stream. The input's form is told by its first
// byte that is not blank:
//   - a start byte (STX, 0x02), which begins every score packet: binary
//     packets, one after another; each runs to the next start byte or line
//     break (the line break and trailing blanks are not part of it);
//   - anything else: one packet per line, each line either hex digits
//     (blanks allowed) or the raw bytes. The last line needs no line break.
// The splitter works on bytes as they arrive, so a live stream is decoded
// packet by packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace rallimo_tool {

using Packet = std::vector<std::uint8_t>;

constexpr std::uint8_t kPacketStart = 0x02;

class PacketSplitter {
 public:
  // Takes the next bytes of the input; the packets they complete are appended to `out`.
  void feed(const std::uint8_t* data, std::size_t size, std::vector<Packet>& out);
  // The end of the input: a packet still open is complete.
  void finish(std::vector<Packet>& out);

 private:
  enum class Form { Unknown, Binary, Lines };
  void complete(std::vector<Packet>& out);
  Form form_ = Form::Unknown;
  Packet current_;
};

// All packets of a whole input.
std::vector<Packet> split_packets(const std::uint8_t* data, std::size_t size);

// Whether `packet` has the shape of a score packet: the whole 401-byte
// header, a number of sets "1" to "5", and text in the header (at most a few
// control bytes). Lines of a text file or random bytes do not.
bool looks_like_score_packet(const Packet& packet);

// A line of hex digits (and blanks) becomes its bytes; any other line is
// taken as the raw packet. A trailing carriage return is dropped.
Packet line_to_packet(const std::string& line);

// Reads the next non-empty line of `in` as a packet; false at the end.
bool next_line_packet(std::istream& in, Packet& packet);

}  // namespace rallimo_tool
