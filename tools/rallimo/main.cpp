// rallimo: decodes tennis score packets with librallimo and prints, per
// court, the scoreboard line, the game score and the message text.
//
//   rallimo [--json] [--stats] [--whole] [FILE|-]
//
// FILE (or standard input) holds one packet per line, as hex digits or raw
// bytes; a file without line breaks (or any input with --whole) is one packet.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "court_view.h"
#include "packet_input.h"
#include "rallimo.h"

#ifndef RALLIMO_TOOL_VERSION
#define RALLIMO_TOOL_VERSION "0"
#endif

namespace rallimo_tool {

namespace {

constexpr std::size_t kCourtByte = 302;

const char* kUsage =
    "Input: one packet per line (hex digits or raw bytes), or one binary packet per file.\n"
    "Prints per court the scoreboard line, the game score and the message text.\n"
    "Exit status: 0 at least one packet decoded, 1 none, 2 usage error.";

int usage(const std::string& message) {
  std::fprintf(stderr, "rallimo: %s\n(rallimo --help shows the usage)\n", message.c_str());
  return 2;
}

class Courts {
 public:
  explicit Courts(bool stats) : stats_(stats) {}
  ~Courts() {
    for (auto& [court, scorer] : scorers_) DeleteScoreObject(scorer);
  }
  Courts(const Courts&) = delete;
  Courts& operator=(const Courts&) = delete;

  // The scorer of the packet's court, created on first sight; null when the
  // packet is too short to name a court or the library has no memory.
  TScoreHandle scorer_for(const std::vector<std::uint8_t>& packet) {
    if (packet.size() <= kCourtByte) return nullptr;
    int court = packet[kCourtByte];
    if (court > 48) court -= 48;
    auto it = scorers_.find(court);
    if (it != scorers_.end()) return it->second;
    TScoreHandle scorer = CreateScoreObject();
    if (scorer == nullptr) return nullptr;
    ScorerSetCourt(scorer, court);
    if (stats_) EnableStatsData(scorer, 1);
    scorers_[court] = scorer;
    return scorer;
  }

 private:
  bool stats_;
  std::map<int, TScoreHandle> scorers_;
};

int run(int argc, char** argv) {
  bool json = false, stats = false, whole = false;
  std::string path;
  CLI::App app{"rallimo: decodes tennis score packets with librallimo", "rallimo"};
  app.set_version_flag("--version", std::string("rallimo ") + RALLIMO_TOOL_VERSION);
  app.add_flag("--json", json, "one JSON object per accepted packet (JSON Lines)");
  app.add_flag("--stats", stats, "the statistics table as well");
  app.add_flag("--whole", whole, "the whole input is one packet");
  app.add_option("FILE", path, "packet file; - or none: standard input")->type_name("");
  app.footer(kUsage);
  if (const int status = tools::parse_command_line(app, argc, argv); status >= 0) return status;
  std::ifstream file;
  std::istream* in = &std::cin;
  if (!path.empty() && path != "-") {
    file.open(path, std::ios::binary);
    if (!file) return usage("cannot read " + path);
    in = &file;
  }

  Courts courts(stats);
  int accepted = 0;
  int refused = 0;
  auto decode = [&](const std::vector<std::uint8_t>& packet) {
    TScoreHandle scorer = courts.scorer_for(packet);
    char message[RALLIMO_MESSAGE_TEXT_SIZE] = {};
    if (scorer == nullptr ||
        DoScorePacket2(scorer, packet.data(), static_cast<int32_t>(packet.size()), message, sizeof message) != 1) {
      ++refused;
      return;
    }
    ++accepted;
    const CourtView view = read_view(scorer, packet, message);
    const std::string out = json ? view_json(view) + "\n" : view_text(view);
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
  };

  // A regular file without a line break inside is one binary packet.
  if (!whole && in == &file) {
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    whole = all.find('\n') == std::string::npos;
    if (whole) {
      decode(std::vector<std::uint8_t>(all.begin(), all.end()));
    } else {
      std::istringstream lines(all);
      std::vector<std::uint8_t> packet;
      while (next_line_packet(lines, packet)) decode(packet);
    }
  } else if (whole) {
    std::string all((std::istreambuf_iterator<char>(*in)), std::istreambuf_iterator<char>());
    decode(std::vector<std::uint8_t>(all.begin(), all.end()));
  } else {
    std::vector<std::uint8_t> packet;
    while (next_line_packet(*in, packet)) decode(packet);  // a live stream: each line as it comes
  }
  if (accepted == 0) {
    std::fprintf(stderr, "rallimo: no packet decoded (%d refused)\n", refused);
    return 1;
  }
  if (refused > 0) std::fprintf(stderr, "rallimo: %d packet(s) refused\n", refused);
  return 0;
}

}  // namespace
}  // namespace rallimo_tool

int main(int argc, char** argv) { return rallimo_tool::run(argc, argv); }
