// raw: one message to the device, the answer printed. The library has no
// export that sends an arbitrary message, so this command opens the link
// itself (TCP or a COM port) with the protocol's framing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "commands.h"
#include "json_writer.h"
#include "numbers.h"
#include "message_names.h"
#include "open_failure.h"
#include "port_link.h"
#include "platform/serial_port.h"
#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"
#include "sim/simulator.h"

namespace quellon_tool {

namespace {

// Keeps the first complete frame for run_raw, whatever its type. One read can deliver several
// frames and the parser reports each of them here, so the `have` test stops a later one from
// replacing the answer.
class Answers final : public sd::FrameSink {
 public:
  void frame_received(const TRadarMessage& message) override {
    if (!have) {
      first = message;
      have = true;
    }
  }
  void framing_error(int) override {}  // stray bytes between frames
  bool have = false;
  TRadarMessage first{};
};

// A connected socket or an open COM port, read and written through its descriptor.
class RawLink {
 public:
  // Only the socket is closed here. fd_ is a copy of socket_ or of the port's own handle, so
  // closing it as well would close the same descriptor twice.
  ~RawLink() {
    if (socket_ >= 0) ::close(socket_);
  }
  // Takes a dotted address only; run_raw resolves a host name first. After a failed connect
  // socket_ stays set, and the destructor closes it.
  bool open_tcp(const std::string& host, int port, std::string& error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
      error = host + " is not a dotted IPv4 address";
      return false;
    }
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0 || ::connect(socket_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      error = explain_tcp_failure(host, port);
      if (error.empty()) error = "cannot connect to " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
      return false;
    }
    fd_ = socket_;
    return true;
  }
  // socket_ stays -1 on this path, and that is how send and receive know to go through port_.
  bool open_com(int number, int baud, std::string& error) {
    if (!port_.open(number, baud)) {
      const std::string path = sd::platform::com_port_device_path(number);
      error = explain_serial_failure(path);
      if (error.empty()) error = "cannot open COM" + std::to_string(number) + " (" + path + ")";
      return false;
    }
    fd_ = port_.native_handle();
    return true;
  }
  bool send(const std::uint8_t* data, std::size_t count) {
    if (socket_ >= 0) {
      while (count > 0) {
        // A stream socket may take only part of the data, so the loop goes on from where it
        // stopped. MSG_NOSIGNAL makes a peer that has closed show up as a failed send; without it
        // SIGPIPE would end the tool.
        const ssize_t n = ::send(socket_, data, count, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        count -= static_cast<std::size_t>(n);
      }
      return true;
    }
    return port_.write_all(data, count);
  }
  // Bytes within `wait`: the count, 0 when none came, -1 when the link ended.
  long receive(std::uint8_t* buffer, std::size_t capacity, std::chrono::milliseconds wait) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    // A timeout (0) and a failed poll, such as one interrupted by a signal (-1), both count as
    // "nothing yet". The caller checks its deadline and asks again.
    if (ready <= 0) return 0;
    if (socket_ >= 0) {
      const ssize_t n = ::recv(socket_, buffer, capacity, 0);
      // After poll reported the socket ready, recv returns 0 when the peer has closed in order.
      // That must not look like "no bytes yet", so it becomes -1 like an error.
      return n > 0 ? n : -1;
    }
    return port_.read(buffer, capacity);
  }

 private:
  int socket_ = -1;
  int fd_ = -1;
  sd::platform::SerialPort port_;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A message type: decimal, or hex when written with "0x".
bool parse_message_type(const std::string& text, std::int64_t& type) {
  // A bare "0x" is too short for this branch and goes on to the decimal parser.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    type = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      const int d = hex_digit(text[i]);
      // At most two hex digits (i = 2 and 3) are taken, so `type` cannot overflow: "0x4a" gives 4
      // * 16 + 10 = 74, while "0x04a" is refused for its length. "0x80" passes the loop but fails
      // the 0x7F limit below.
      if (d < 0 || i > 3) return false;
      type = type * 16 + d;
    }
    return type <= 0x7F;
  }
  return tools::parse_decimal(text, 0, 0x7F, type);
}

std::string hex(const std::uint8_t* data, int count) {
  std::string out;
  char buf[4];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : " %02x", data[i]);
    out += buf;
  }
  return out;
}

}  // namespace

int run_raw(const Options& o) {
  if (o.words.empty()) return usage_error("raw wants TYPE [HEX...]");
  // A name is looked up first; a negative result means it is none, and only then is the word read
  // as a number.
  std::int64_t type = message_type(o.words[0].c_str());
  if (type < 0 && !parse_message_type(o.words[0], type))
    return usage_error("raw: \"" + o.words[0] + "\" is neither a message name (MSG_ARM) nor a type 0 to 0x7f");
  TRadarMessage message{};
  message.Destination = static_cast<uint8_t>(o.conn.target >= 0 ? o.conn.target : ID_DSP);
  message.From = MY_ID;
  message.MsgType = static_cast<uint8_t>(type);
  std::string bytes;
  // The words are joined before decoding, so "01 02" and "0102" mean the same. A "0x" is dropped
  // only at the very front: "0x01 0x02" becomes "010x02", and its second pair "0x" is refused as
  // not hex.
  for (std::size_t i = 1; i < o.words.size(); ++i) bytes += o.words[i];
  if (bytes.rfind("0x", 0) == 0) bytes.erase(0, 2);
  // This has to come before the decoding loop, which reads digits in pairs and fills Data without
  // a limit of its own.
  if (bytes.size() % 2 != 0 || bytes.size() / 2 > static_cast<std::size_t>(sd::FrameEncoder::kMaxPayload))
    return usage_error("raw: the payload wants whole bytes in hex, at most 255");
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const int high = hex_digit(bytes[i]), low = hex_digit(bytes[i + 1]);
    if (high < 0 || low < 0) return usage_error("raw: \"" + bytes.substr(i, 2) + "\" is not hex");
    message.Data[message.Size++] = static_cast<uint8_t>(high * 16 + low);
  }

  PortLink port_link;  // before the link: the link closes first
  RawLink link;
  std::string error;
  // Declared outside the branch that starts it, because the simulator has to keep running until
  // the answer has been read.
  std::unique_ptr<sd::sim::Simulator> sim;
  bool opened = false;
  if (o.conn.link == Link::Sim) {
    sim = std::make_unique<sd::sim::Simulator>();
    const int port = sim->start_tcp("127.0.0.1", 0);
    opened = port > 0 && link.open_tcp("127.0.0.1", port, error);
    // With no port the && above skips open_tcp, so `error` is still empty and is filled here. A
    // failed connect has already set its own text.
    if (port <= 0) error = "could not start the simulator: " + sim->last_error();
  } else if (o.conn.link == Link::Tcp) {
    std::string address;
    opened = resolve_ipv4(o.conn.host, address, error) && link.open_tcp(address, o.conn.tcp_port, error);
  } else if (o.conn.link == Link::Com) {
    opened = link.open_com(o.conn.device, o.conn.baud, error);
  } else if (o.conn.link == Link::Port) {
    // The path is opened as a COM port: create has to succeed first, then open_com uses the number
    // PortLink reserves for it.
    opened = port_link.create(o.conn.path, error) && link.open_com(PortLink::kNumber, o.conn.baud, error);
  } else {
    return usage_error("raw works over --tcp, --com, --port or --sim");
  }
  if (!opened) {
    std::fprintf(stderr, "quellon: %s\n", error.c_str());
    return kExitDevice;
  }

  sd::FrameEncoder encoder;
  // TxMessage builds the frame that data() and size() then describe, so it must run first. If it
  // refuses the message, nothing is sent.
  if (!encoder.TxMessage(message) ||
      !link.send(encoder.data(), static_cast<std::size_t>(encoder.size()))) {
    std::fprintf(stderr, "quellon: raw: %s\n", ErrorText(errTxFail));
    return kExitDevice;
  }
  Answers answers;
  sd::FrameParser parser(answers, sd::FrameParser::kMaxRxSize);
  const auto limit = std::chrono::milliseconds(o.timeout_s > 0 ? static_cast<long long>(o.timeout_s * 1000)
                                                               : STD_RESPONSE_TIME_MS);
  // One deadline covers the whole wait, however many reads it takes, so stray bytes cannot prolong
  // it. The steady clock keeps it unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::uint8_t buffer[1024];
  while (!answers.have) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The cast cuts off fractions, so less than a millisecond left counts as none. Stopping here
    // also keeps a negative timeout from reaching poll, where it would mean waiting forever.
    if (left.count() <= 0) break;
    const long n = link.receive(buffer, sizeof buffer, left);
    if (n < 0) break;
    // The parser lives outside the loop because a frame may be split over several reads. A count
    // of 0 feeds it nothing.
    parser.feed(buffer, static_cast<std::size_t>(n));
  }
  if (sim) sim->stop();
  if (!answers.have) {
    std::fprintf(stderr, "quellon: raw: %s\n", ErrorText(errNoAck));
    return kExitDevice;
  }
  const TRadarMessage& a = answers.first;
  // Drops the top bit, leaving the same 0 to 0x7f range that the command accepts for TYPE: 0x85 is
  // shown and looked up as 0x05.
  const int answer_type = a.MsgType & 0x7F;
  if (o.json) {
    tools::JsonWriter j;
    j.begin_record(1)
        .field("type", "answer")
        .field("from", static_cast<int>(a.From))
        .field("to", static_cast<int>(a.Destination))
        .field("message_type", answer_type)
        .field("name", message_name(answer_type))
        .field("size", static_cast<int>(a.Size))
        .field("data", hex(a.Data, a.Size))
        .end_object();
    std::printf("%s\n", j.text().c_str());
  } else {
    std::printf("from 0x%02x: type 0x%02x %s, %u bytes%s%s\n", a.From, answer_type, message_name(answer_type), a.Size,
                a.Size > 0 ? ": " : "", hex(a.Data, a.Size).c_str());
  }
  return kExitOk;
}

}  // namespace quellon_tool
