// rallimo: decodes tennis score packets with librallimo and prints, per
// court, the scoreboard line, the game score and the message text.
//
//   rallimo [--json] [--stats] [--whole] [FILE|-]
//
// FILE (or standard input) holds binary packets one after another, or one
// packet per line as hex digits or raw bytes (see packet_input.h); with
// --whole the whole input is one packet.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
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

int input_error(const std::string& message) {
  std::fprintf(stderr, "rallimo: %s\n", message.c_str());
  return 1;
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
  TScoreHandle scorer_for(const Packet& packet) {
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
  int in = STDIN_FILENO;
  if (!path.empty() && path != "-") {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return input_error(path + " is a directory, not a packet file");
    in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return input_error("cannot read " + path + ": " + std::strerror(errno));
  }

  Courts courts(stats);
  int accepted = 0;
  int refused = 0;
  auto decode = [&](const Packet& packet) {
    // Only what has the shape of a score packet reaches a scorer: a line of
    // text must not invent a court.
    TScoreHandle scorer = looks_like_score_packet(packet) ? courts.scorer_for(packet) : nullptr;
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

  std::vector<Packet> packets;
  Packet all;
  PacketSplitter splitter;
  std::uint8_t buffer[65536];
  bool read_failed = false;
  for (;;) {
    // A pipe delivers what is there: each packet is decoded as soon as it is complete.
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      read_failed = got < 0;
      break;
    }
    const std::size_t n = static_cast<std::size_t>(got);
    if (whole) {
      all.insert(all.end(), buffer, buffer + n);
      continue;
    }
    splitter.feed(buffer, n, packets);
    for (const Packet& p : packets) decode(p);
    packets.clear();
  }
  if (in != STDIN_FILENO) ::close(in);
  if (read_failed) return input_error("cannot read " + (path.empty() ? std::string("standard input") : path));
  if (whole) {
    decode(all);
  } else {
    splitter.finish(packets);
    for (const Packet& p : packets) decode(p);
  }
  if (accepted == 0) {
    std::fprintf(stderr, "rallimo: no score packet in %s (%d part(s) refused): a packet starts with the 401-byte "
                 "header (byte 0x02, names, format, court), as binary or as hex digits\n",
                 path.empty() || path == "-" ? "the input" : path.c_str(), refused);
    return 1;
  }
  if (refused > 0) std::fprintf(stderr, "rallimo: %d part(s) of the input are not score packets\n", refused);
  return 0;
}

}  // namespace
}  // namespace rallimo_tool

int main(int argc, char** argv) { return rallimo_tool::run(argc, argv); }
