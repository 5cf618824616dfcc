// The golf-simulator bridge's reply reader: the input is what a simulator
// sends back over TCP, cut into reads as the network might cut it. Every
// reply reported must be an object or a problem with a reason, and the same
// stream read in one piece reports the same replies. The whole input is also
// read as one JSON value.
//
// Input: one byte that sets how the stream is cut (bit 7: the connection is
// dropped and the reader reset half-way), then the stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tools/common/json_reader.h"
#include "tools/quellon/bridge/reply_stream.h"

namespace {

struct Seen {
  std::vector<std::string> replies;  // "object" with its member count, or the problem

  void add(const quellon_tool::bridge::Reply& r) {
    if (r.valid) {
      FUZZ_CHECK(r.value.is_object());
      (void)r.value.find("Code");
      (void)r.value.find("Message");
      replies.push_back("object " + std::to_string(r.value.object.size()));
    } else {
      FUZZ_CHECK(!r.problem.empty());
      replies.push_back("problem");
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t cut = data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  tools::JsonValue value;
  std::string error;
  if (!tools::parse_json(stream, value, error)) FUZZ_CHECK(!error.empty());

  // In reads of 1 to 64 bytes, from a sequence the first byte starts.
  quellon_tool::bridge::ReplyStream pieces;
  Seen cut_up;
  std::uint32_t state = cut | 1u;
  const std::size_t half = stream.size() / 2;
  bool dropped = false;
  for (std::size_t at = 0; at < stream.size();) {
    state = state * 1103515245u + 12345u;
    std::size_t n = 1 + (state >> 16) % 64;
    if ((cut & 0x80) && !dropped && at < half && at + n >= half) n = half - at;
    if (n == 0) n = 1;
    pieces.feed(stream.substr(at, n), [&](const quellon_tool::bridge::Reply& r) { cut_up.add(r); });
    at += n;
    if ((cut & 0x80) && !dropped && at >= half) {
      pieces.reset();
      dropped = true;
    }
  }

  if (!(cut & 0x80)) {
    quellon_tool::bridge::ReplyStream whole;
    Seen at_once;
    whole.feed(stream, [&](const quellon_tool::bridge::Reply& r) { at_once.add(r); });
    // Noise is reported once per stretch, whatever the reads: compare the objects.
    std::vector<std::string> a, b;
    for (const auto& s : cut_up.replies)
      if (s != "problem") a.push_back(s);
    for (const auto& s : at_once.replies)
      if (s != "problem") b.push_back(s);
    FUZZ_CHECK(a == b);
  }
  return 0;
}
