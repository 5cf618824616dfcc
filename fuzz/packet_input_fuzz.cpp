// The rallimo tool's packet input: the input is a stream of lines (hex or
// raw packets) or one binary packet, decoded as the tool decodes them, one
// scorer per court, and shown as text and JSON.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "rallimo.h"
#include "tools/rallimo/court_view.h"
#include "tools/rallimo/packet_input.h"

namespace {

constexpr std::size_t kCourtByte = 302;

void Decode(std::map<int, TScoreHandle>& scorers, const std::vector<std::uint8_t>& packet, bool stats) {
  if (packet.size() <= kCourtByte) return;
  int court = packet[kCourtByte];
  if (court > 48) court -= 48;
  TScoreHandle& scorer = scorers[court];
  if (scorer == nullptr) {
    scorer = CreateScoreObject();
    FUZZ_CHECK(scorer != nullptr);
    ScorerSetCourt(scorer, court);
    if (stats) EnableStatsData(scorer, 1);
  }
  char message[RALLIMO_MESSAGE_TEXT_SIZE] = {};
  if (DoScorePacket2(scorer, packet.data(), static_cast<int32_t>(packet.size()), message, sizeof message) != 1) return;
  const rallimo_tool::CourtView view = rallimo_tool::read_view(scorer, packet, message);
  FUZZ_CHECK(!rallimo_tool::view_text(view).empty());
  FUZZ_CHECK(!rallimo_tool::view_json(view).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool stats = (data[0] & 1) != 0;
  const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
  std::map<int, TScoreHandle> scorers;
  if (all.find('\n') == std::string::npos) {
    Decode(scorers, std::vector<std::uint8_t>(all.begin(), all.end()), stats);
  } else {
    std::istringstream lines(all);
    std::vector<std::uint8_t> packet;
    while (rallimo_tool::next_line_packet(lines, packet)) Decode(scorers, packet, stats);
  }
  for (auto& [court, scorer] : scorers) DeleteScoreObject(scorer);
  return 0;
}
