// Score texts: the message text after a replay and the set and game score lines.
#include <cstring>

#include "rallimo/language_texts.h"
#include "rallimo/message_text_ids.h"
#include "rallimo/scorer.h"

namespace Ostrel::Tennis {
namespace {

// Builds the texts that describe the match to a host. After a replay, compose_message_text lets
// the pieces write in a fixed order into one local buffer: game situation, last code, match end,
// command texts, measurement. A piece either starts the text afresh or is appended after a
// separator, so the order decides what survives. GetScore and GetPoints skip that buffer and write
// straight into the caller's from the live record. The functions read the state left by scoring
// and leave the record as it is.
constexpr std::string_view kPieceSeparator = "   ";
constexpr std::string_view kCommandSeparator = " ";

// kFromStart throws away what earlier pieces wrote; the other two keep it and differ in the width
// of the gap.
enum class Placement { kFromStart, kAfterPiece, kAfterCommand };

// Puts language text `id`, filled with `args`, into the message text.
void put_text(BoundedText& text, Placement placement, unsigned id, std::initializer_list<TextArg> args = {}) {
  char pattern[kLanguageTextSize];
  language_text(id, pattern);
  if (placement == Placement::kFromStart) {
    text.clear();
  } else if (!text.empty()) {
    // The separator goes in only when something precedes it, so a lone piece has no leading
    // blanks.
    text.append(placement == Placement::kAfterPiece ? kPieceSeparator : kCommandSeparator);
  }
  substitute(text, pattern, args);
}

// The first 3 characters of a name, or 4 when the third is a blank ("Ab C").
std::string_view short_name(const char* name) {
  const std::size_t n = std::strlen(name);
  // The length test comes first because name[2] may lie beyond the end of a shorter name. "Al Roe"
  // gives "Al R", "Miller" gives "Mil" and "Al" stays whole.
  const std::size_t take = n >= 3 && name[2] == ' ' ? 4 : 3;
  return {name, n < take ? n : take};
}

// Indexed by the points stored in the record, where 3 is 40 and 4 is advantage.
constexpr const char* kPointTexts[5] = {"0", "15", "30", "40", "A"};

}  // namespace

void TScorerImpl::compose_message_text(char* text, std::size_t text_size) {
  char composed[RALLIMO_MESSAGE_TEXT_SIZE];
  BoundedText message(composed, sizeof composed);
  // The match end piece must come after the first two, since it replaces their text, and before
  // the command texts, which would otherwise be lost.
  game_situation_text(message);
  last_code_text(message);
  match_end_text(message);
  for (int i = 0; i < commandTextCount; ++i) {
    put_text(message, Placement::kAfterCommand, static_cast<unsigned>(commandTexts[static_cast<std::size_t>(i)]));
  }
  measurement_piece(message);

  // The message is composed at full size first and then copied within the smaller of the two
  // sizes.
  BoundedText out(text, text_size < sizeof composed ? text_size : sizeof composed);
  out.append(message.view());
}

void TScorerImpl::game_situation_text(BoundedText& text) const {
  const int p[2] = {record.gamePoints[0], record.gamePoints[1]};
  // At 0-0 there is nothing to announce. This also covers the moment after a game, when the points
  // have been reset.
  if (p[0] + p[1] <= 0) return;
  const ScoringRules& r = rules();
  // n is the lead in points, which equals the number of chances. A side one set short of setsToWin
  // gets the match point text instead of the set point text.
  const auto set_or_match_point = [&](int side, int n, int single_below) {
    const bool match = record.setsWon[side] == r.setsToWin - 1;
    if (n < single_below) {
      put_text(text, Placement::kFromStart, match ? text_id::kMatchPoint : text_id::kSetPoint);
    } else {
      put_text(text, Placement::kFromStart, match ? text_id::kMatchPoints : text_id::kSetPoints, {n});
    }
  };

  if ((record.flags & kFlagTiebreak) != 0) {
    for (const int side : {1, 0}) {
      const int n = p[side] - p[1 - side];
      // With a target of 7 and a lead of 2, a side needs at least 6 points and must be ahead: 6-3
      // gives three set points, 6-5 one. Only the leader can pass, so the order of the sides does
      // not matter.
      if (n >= 1 && p[side] > r.tiebreakTarget - r.tiebreakLead) set_or_match_point(side, n, 2);
    }
    return;
  }
  const std::uint8_t* games = record.games[set_index() - 1];
  // At 3-3 without advantage the next point ends the game for either side, although neither leads
  // and n is 0.
  const bool deciding_point_game = r.noAdvantage && p[0] == 3 && p[1] == 3;
  for (const int side : {0, 1}) {
    const int other = 1 - side;
    if (!((p[side] >= 3 && p[side] > p[other]) || deciding_point_game)) continue;
    const int n = p[side] - p[other];
    // With sets to 6 games, 5-4 and 6-5 pass because one more game wins the set; 5-5 does not.
    if (games[side] >= r.gamesForSet - 1 && games[side] > games[other]) {
      set_or_match_point(side, n, 2);
    } else if (server_side() != side) {
      // Below 2 rather than equal to 1, so that the deciding point at 3-3, where n is 0, is a
      // break point for the receiver.
      if (n < 2) {
        put_text(text, Placement::kFromStart, text_id::kBreakPoint);
      } else {
        put_text(text, Placement::kFromStart, text_id::kBreakPoints, {n});
      }
    } else if (n == 1) {
      // At a deciding point n is 0 for the server, and neither branch writes a text.
      put_text(text, Placement::kFromStart, text_id::kGamePoint);
    } else if (n > 1) {
      put_text(text, Placement::kFromStart, text_id::kGamePoints, {n});
    }
  }
}

void TScorerImpl::last_code_text(BoundedText& text) const {
  // No code byte has been read yet, so there is no last code to describe.
  if (lastCodeOffset < packet::kFirstCode) return;
  const std::uint8_t c = packetBuffer[static_cast<std::size_t>(lastCodeOffset)];
  // Only a code byte can make a double fault with it, not the header's last byte.
  const std::uint8_t before = lastCodeOffset > packet::kFirstCode ? packetBuffer[static_cast<std::size_t>(lastCodeOffset - 1)] : 0;
  const int player = keystroke_player();
  const int side = player >= 2 ? 1 : 0;
  const std::string_view name = short_name(names.player[static_cast<std::size_t>(player & 3)].data());
  const bool one_each = singles();

  if (c == 'F' || c == 'L') {
    // A fault still pending after the replay was a first fault. A second fault has already cleared
    // it and is recognised by the fault code before it.
    if (faultPending == 1) {
      put_text(text, Placement::kAfterPiece, c == 'F' ? text_id::kFaultF : text_id::kFaultL);
    } else if (before == 'F' || before == 'L') {
      const std::int64_t faults = counter(0, &TScoreRecord::doubleFaults, side);
      if (one_each) {
        // The singles texts take the number first and the doubles texts the name first, so the
        // argument order has to change with the text id.
        put_text(text, Placement::kAfterPiece, c == 'F' ? text_id::kDoubleFaultFSingles : text_id::kDoubleFaultLSingles,
                 {faults, name});
      } else {
        put_text(text, Placement::kAfterPiece, c == 'F' ? text_id::kDoubleFaultFDoubles : text_id::kDoubleFaultLDoubles,
                 {name, faults});
      }
    }
  } else if (c == 'N') {
    put_text(text, Placement::kAfterPiece, text_id::kLet);
  } else if (c == 'C') {
    const std::int64_t aces = counter(0, &TScoreRecord::aces, side);
    // Still describes the last code, because score_code sets it from the pending fault before the
    // point clears that fault.
    const bool second = secondServePoint == 1;
    if (one_each) {
      put_text(text, Placement::kAfterPiece, second ? text_id::kSecondServeAceSingles : text_id::kAceSingles,
               {aces, name});
    } else {
      put_text(text, Placement::kAfterPiece, second ? text_id::kSecondServeAceDoubles : text_id::kAceDoubles,
               {name, aces});
    }
  }
}

void TScorerImpl::match_end_text(BoundedText& text) const {
  const int state = record.matchState;
  // States 1 to 5 are sets in play, and the 10 and 11 set after a deciding point produce no winner
  // text here.
  if (state < 6 || state > 9) return;
  const int winner = state & 1;  // 6 and 8: side A, 7 and 9: side B
  put_text(text, Placement::kFromStart, singles() ? text_id::kMatchWonSingles : text_id::kMatchWonDoubles,
           {std::string_view(names.side[static_cast<std::size_t>(winner)].data())});
}

char* TScorerImpl::GetScore(bool full, std::int32_t side, char* text, std::int32_t length) {
  // A buffer without room for even the terminator is refused.
  if (text == nullptr || length < 1) return nullptr;
  BoundedText line(text, static_cast<std::size_t>(length));
  int s = side > 0 ? 1 : 0;
  // A negative side means the winner once the match is over, otherwise the serving side. The low
  // bit names the winner, as the engine stores 6 + w or 10 + w.
  if (side < 0) s = record.matchState > 5 ? (record.matchState & 1) : server_side();
  const int o = 1 - s;
  const int sets_byte = header_byte(packet::kSets);
  // The header may hold the number of sets as a digit character or as a plain number: '3' is 51
  // and becomes 3, while a plain 3 stays 3.
  const int sets = sets_byte > 48 ? sets_byte - 48 : sets_byte;
  const bool match_tiebreak_format = IsMatchTiebreak();
  const int last = record.setNumber < kMaxSets ? record.setNumber : kMaxSets;

  for (int k = 1; k <= last && !line.full(); ++k) {
    const int gs = record.games[k - 1][s];
    const int go = record.games[k - 1][o];
    const bool match_tiebreak_set = match_tiebreak_format && k == sets;
    int ts = record.tiebreakPoints[k - 1][s];
    int to = record.tiebreakPoints[k - 1][o];
    // The engine stores tie-break points only when the tie-break is won, so a running match
    // tie-break is read from the game points.
    if (match_tiebreak_set && record.matchState <= 5) {
      ts = record.gamePoints[s];
      to = record.gamePoints[o];
    }
    if (k > 1) line.append(" ");
    // A match tie-break set shows its points in place of its games, as in 10-7. Other sets show
    // games, with tie-break points in brackets: 7/6(7/4) when full, 7/6(4) when short.
    line.append_number(ts == 0 && to == 0 ? gs : (match_tiebreak_set ? ts : gs));
    if (ts == 0 && to == 0) {
      line.append("/");
      line.append_number(go);
    } else if (match_tiebreak_set) {
      line.append("-");
      line.append_number(to);
    } else {
      line.append("/");
      line.append_number(go);
      line.append("(");
      if (full) {
        line.append_number(ts);
        line.append("/");
        line.append_number(to);
      } else {
        line.append_number(ts < to ? ts : to);
      }
      line.append(")");
    }
  }
  if (resultType == ResultDefault || resultType == ResultRetired) {
    if (!line.empty()) line.append(" ");
    line.append(resultType == ResultDefault ? "Def." : "Ret'd");
  }
  return text;
}

char* TScorerImpl::GetPoints(bool mark, std::int32_t side, char* text, std::int32_t length) {
  if (text == nullptr || length < 1) return nullptr;
  BoundedText line(text, static_cast<std::size_t>(length));
  // A finished match has no current points to show.
  if (record.matchState > 5) return text;
  const int s = side < 0 ? server_side() : (side > 0 ? 1 : 0);
  const int a = record.gamePoints[s];
  const int b = record.gamePoints[1 - s];
  const bool side_serves = ((record.flags & kFlagSideBServing) != 0 ? 1 : 0) == s;
  const bool tiebreak = (record.flags & kFlagTiebreak) != 0;
  const auto put = [&](int points) {
    if (tiebreak) {
      line.append_number(points);
    } else {
      // Values above 4 are held at the last entry so that the index stays inside the table.
      line.append(kPointTexts[points < 4 ? points : 4]);
    }
  };
  put(a);
  // The star follows the points of the serving side: 40*-15 when the side shown first serves,
  // 40-15* when the other does.
  if (mark && side_serves) line.append("*");
  line.append("-");
  put(b);
  if (mark && !side_serves) line.append("*");
  return text;
}

}  // namespace Ostrel::Tennis
