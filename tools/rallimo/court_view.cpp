/*
 * Takes a snapshot of one court and renders it as text for a terminal or as a JSON record.
 * read_view collects it from two sources: names and match type come from the raw packet, the
 * score, result and statistics from the scorer. view_text and view_json then work from the
 * CourtView alone. Names and score texts stay in the packet's 8-bit form in the view, and
 * view_text converts them with display when it prints. Statistics are optional, and both renderers
 * leave them out when the pointer is null.
 */
#include "court_view.h"

#include <cstdio>
#include <cstring>

#include "json_writer.h"

namespace rallimo_tool {

namespace {

using tools::JsonWriter;

// The position is the row number in the statistics table, so the order must not change on its own.
constexpr const char* kStatRows[15] = {
    "aces",
    "double faults",
    "first serves in",
    "first-serve points won",
    "second-serve points won",
    "break points saved",
    "service games",
    "first-serve return points won",
    "second-serve return points won",
    "break points converted",
    "return games",
    "service points won",
    "return points won",
    "total points won",
    "aces on a second serve",
};

// JSON keys for the same rows in the same order as kStatRows; a row added or moved in one array
// has to be in the other as well.
constexpr const char* kStatKeys[15] = {
    "aces", "double_faults", "first_serves_in", "first_serve_points_won", "second_serve_points_won",
    "break_points_saved", "service_games", "first_serve_return_points_won", "second_serve_return_points_won",
    "break_points_converted", "return_games", "service_points_won", "return_points_won", "total_points_won",
    "second_serve_aces",
};

// Header layout of a score packet: names at 10, 30, 50, 70 (20 bytes each),
// match type at 208 ("1" singles), court at 302.
constexpr std::size_t kNameA1 = 10, kNameB1 = 30, kNameA2 = 50, kNameB2 = 70, kNameLength = 20;
constexpr std::size_t kMatchType = 208;

// Stops at the field's 20 bytes, at the end of the packet or at the first zero byte, whichever
// comes first. A packet too short for the field gives a partial or empty name and no read past its
// end. Spaces used as padding are then cut from both ends.
std::string packet_name(const std::vector<std::uint8_t>& packet, std::size_t offset) {
  std::string name;
  for (std::size_t i = offset; i < offset + kNameLength && i < packet.size() && packet[i] != 0; ++i)
    name += static_cast<char>(packet[i]);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  return name;
}

std::string cell(const TStatsTable& t, int side, int row) {
  const char* c = t.cells[side][0][row];
  // A text that fills its cell may have no terminating zero, so the length is bounded by the
  // cell's size. Trailing blanks go, which makes a blank cell an empty string.
  std::string s(c, strnlen(c, sizeof t.cells[0][0][0]));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A packet's 8-bit text for the terminal: bytes above 127 are Latin-1 and
// become UTF-8 (as the JSON output writes them), control bytes become "?" so
// a packet can never drive the terminal.
std::string display(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    // char may be signed, and then a byte such as 0xE9 would be negative and count as a control
    // byte. As unsigned it is 233 and becomes the two bytes 0xC3 0xA9.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += '?';
    } else if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " / ") + display(n);
  return out;
}

// Right-aligned in 12 columns, cut after 12 characters (not bytes: a UTF-8
// character is never split).
std::string column(const std::string& text) {
  // Each round takes one character: a lead byte and the continuation bytes (binary 10xxxxxx) after
  // it. Padding by hand is needed because the width in printf counts bytes. A two-byte "é" counts
  // once and gets 11 spaces, and chars stops at 12, so the padding never goes negative.
  std::string out;
  int chars = 0;
  for (std::size_t i = 0; i < text.size() && chars < 12; ++chars) {
    std::size_t len = 1;
    while (i + len < text.size() && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) ++len;
    out += text.substr(i, len);
    i += len;
  }
  return std::string(static_cast<std::size_t>(12 - chars), ' ') + out;
}

// A statistics cell as JSON: "%d" a number, "%d/%d" the pair [done, of], a
// blank cell null.
void stat_value(JsonWriter& j, const std::string& cell) {
  // The final %c detects trailing text, because it raises the count that sscanf returns. "12/20"
  // returns 2 and becomes [12, 20]; "7" fails the first pattern and returns 1 from the second;
  // "63%" returns 2 there and ends as null, as does a blank cell.
  int a = 0, b = 0;
  char extra = 0;
  if (std::sscanf(cell.c_str(), "%d/%d%c", &a, &b, &extra) == 2) {
    j.begin_array().value(a).value(b).end_array();
  } else if (std::sscanf(cell.c_str(), "%d%c", &a, &extra) == 1) {
    j.value(a);
  } else {
    j.null();
  }
}

const char* result_name(int32_t result) {
  switch (result) {
    case RALLIMO_RESULT_IN_PROGRESS: return "in progress";
    case RALLIMO_RESULT_COMPLETED: return "completed";
    case RALLIMO_RESULT_DEFAULT: return "default";
    case RALLIMO_RESULT_RETIRED: return "retired";
    case RALLIMO_RESULT_DECIDING_POINT: return "deciding point";
    default: return "unknown";
  }
}

// Sets reached so far: the set in play (or the last one played), at most 5.
int sets_reached(const TScoreRecord& r) {
  // The lower bound gives at least one set even when the number is still 0, so the JSON arrays
  // built from it are never empty.
  const int n = r.setNumber;
  return n < 1 ? 1 : (n > 5 ? 5 : n);
}

}  // namespace

CourtView read_view(TScoreHandle scorer, const std::vector<std::uint8_t>& packet, const char* message) {
  CourtView v;
  v.court = ScorerGetCourt(scorer);
  // A packet that ends before the match type counts as singles, so the partner names are not read.
  const bool doubles = packet.size() > kMatchType && packet[kMatchType] != '1';
  v.names_a.push_back(packet_name(packet, kNameA1));
  v.names_b.push_back(packet_name(packet, kNameB1));
  if (doubles) {
    v.names_a.push_back(packet_name(packet, kNameA2));
    v.names_b.push_back(packet_name(packet, kNameB2));
  }
  // One buffer serves both calls, so each text must be copied into the view before the next call
  // overwrites it. A null result becomes an empty string.
  char buf[128];
  v.score = GetScore(scorer, 0, -1, buf, sizeof buf) != nullptr ? buf : "";
  v.points = GetPoints(scorer, 1, -1, buf, sizeof buf) != nullptr ? buf : "";
  v.message = message;
  ScoreRead(scorer, &v.record, &v.server, &v.points_played);
  v.result = GetResultType(scorer);
  v.tiebreak = IsTiebreak(scorer) != 0;
  v.stats = GetStatsData2(scorer);
  return v;
}

std::string view_text(const CourtView& v) {
  std::string out = "court " + std::to_string(v.court) + ": " + joined(v.names_a) + " v " + joined(v.names_b) +
                    "  " + display(v.score);
  // The points of the current game are shown only while the match is in progress; with another
  // result they are left out.
  if (v.result == RALLIMO_RESULT_IN_PROGRESS) out += "  " + display(v.points);
  if (!v.message.empty()) out += "  | " + display(v.message);
  out += "\n";
  if (v.stats != nullptr) {
    char line[160];
    // The 2 spaces, 32 columns and 1 space match the row format below, which keeps the names above
    // their figures. read_view stores at least one name per side, so index 0 exists; in doubles
    // the heading shows the first player only.
    out += "  " + std::string(32, ' ') + " " + column(display(v.names_a[0])) + " " + column(display(v.names_b[0])) +
           "\n";
    for (int row = 0; row < 15; ++row) {
      std::snprintf(line, sizeof line, "  %-32s %12s %12s\n", kStatRows[row], cell(*v.stats, 0, row).c_str(),
                    cell(*v.stats, 1, row).c_str());
      out += line;
    }
  }
  return out;
}

std::string view_json(const CourtView& v) {
  const TScoreRecord& r = v.record;
  JsonWriter j;
  j.begin_record(1).field("type", "court").field("court", v.court);
  j.key("names").begin_object().key("a").begin_array();
  for (const std::string& n : v.names_a) j.value(n);
  j.end_array().key("b").begin_array();
  for (const std::string& n : v.names_b) j.value(n);
  j.end_array().end_object();
  j.key("sets").begin_array().value(static_cast<int>(r.setsWon[0])).value(static_cast<int>(r.setsWon[1])).end_array();
  // Used for both arrays below, so entry k of "games" and entry k of "tiebreak_points" belong to
  // the same set.
  const int sets = sets_reached(r);
  j.key("games").begin_array();
  for (int k = 0; k < sets; ++k)
    j.begin_array().value(static_cast<int>(r.games[k][0])).value(static_cast<int>(r.games[k][1])).end_array();
  j.end_array();
  j.key("tiebreak_points").begin_array();
  for (int k = 0; k < sets; ++k)
    j.begin_array()
        .value(static_cast<int>(r.tiebreakPoints[k][0]))
        .value(static_cast<int>(r.tiebreakPoints[k][1]))
        .end_array();
  j.end_array();
  j.key("game_points")
      .begin_array()
      .value(static_cast<int>(r.gamePoints[0]))
      .value(static_cast<int>(r.gamePoints[1]))
      .end_array();
  // A negative server gives an empty side, 0 and 1 give "a", 2 and above give "b".
  j.field("server", v.server)
      .field("serving_side", v.server < 0 ? "" : (v.server < 2 ? "a" : "b"))
      .field("tiebreak", v.tiebreak)
      .field("situation", v.message)
      .field("result", result_name(v.result))
      .field("score", v.score)
      .field("points", v.points)
      .field("sequence", v.points_played);
  // Without statistics the key is missing altogether, not null.
  if (v.stats != nullptr) {
    j.key("stats").begin_object();
    for (int row = 0; row < 15; ++row)
    {
      // Each row is a pair with side a first: "12/20" against a blank cell gives [[12, 20], null].
      j.key(kStatKeys[row]).begin_array();
      stat_value(j, cell(*v.stats, 0, row));
      stat_value(j, cell(*v.stats, 1, row));
      j.end_array();
    }
    j.end_object();
  }
  j.end_object();
  return j.text();
}

}  // namespace rallimo_tool
