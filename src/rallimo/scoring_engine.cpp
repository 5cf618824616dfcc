// The point scoring engine: one code byte of a packet moves the match state
// (serve, points, games, sets, tie-breaks, match end) and the point counters.
#include "rallimo/scorer.h"

namespace Ostrel::Tennis {
namespace {

// Advances the live match by one code byte at a time. score_code works out who won the point and
// passes it to finish_point, which updates the statistics, lets count_situations look at the score
// before it moves, then changes points, games and sets and closes with match_check. The rules must
// be derived and setBlock selected before a point is scored, because both are used without a
// check. Player codes 0 and 1 are side A, 2 and 3 side B, and the serve order holds one code in
// each of its four slots.
int slot_code(std::uint8_t order, int slot) { return (order >> (2 * (slot & 3))) & 3; }

// Clears the two bits of the slot before setting them, leaving the other slots alone. Writing code
// 1 into slot 0 of 0xD8 gives 0xD9.
std::uint8_t with_slot(std::uint8_t order, int slot, int code) {
  const int shift = 2 * (slot & 3);
  return static_cast<std::uint8_t>((order & ~(3 << shift)) | ((code & 3) << shift));
}

}  // namespace

void TScorerImpl::derive_rules() {
  const std::uint8_t format = format_byte();
  const std::uint8_t sets = header_byte(packet::kSets);
  const std::uint8_t final_set_advantage = header_byte(packet::kFinalSetAdvantage);
  decidingSet = deciding_set(sets);
  decidingSetRules = scoring_rules(format, sets, final_set_advantage, decidingSet);
  // Any set number other than the deciding one gives the same rules.
  regularRules = scoring_rules(format, sets, final_set_advantage, decidingSet == 1 ? 2 : 1);
}

// count writes to the set's bytes through this pointer but finds the 32-bit row by set_index(), so
// the pointer has to be renewed whenever currentSet changes.
void TScorerImpl::select_set_block() { setBlock = setRecords[static_cast<std::size_t>(set_index())].get(); }

int TScorerImpl::set_count() const {
  const int sets = deciding_set(header_byte(packet::kSets));
  return sets < 1 ? 1 : (sets > kMaxSets ? kMaxSets : sets);
}

int TScorerImpl::set_index() const {
  if (currentSet < 1) return 1;
  // set_won moves currentSet on even after the last set, so it reaches 6 after a fifth set and is
  // held at 5 here.
  return currentSet > kMaxSets ? kMaxSets : currentSet;
}

// Keeps five copies in step: the 32-bit match and set values, the live record, the whole-match
// block and the current set's block.
void TScorerImpl::count(SideCounter field, int side) {
  const std::size_t index = counter_index(field, side);
  ++wideCounters[0][index];
  ++wideCounters[static_cast<std::size_t>(set_index())][index];
  ++(record.*field)[side];
  ++((*setRecords[0]).*field)[side];
  ++((*setBlock).*field)[side];
}

void TScorerImpl::count_array(std::array<std::int32_t, 12>& counters, int side) {
  ++counters[static_cast<std::size_t>(side)];
  // Entries 0 and 1 are the match totals, followed by a pair per set: side 1 in set 3 lands on 1 +
  // 2 * 3 = 7.
  ++counters[static_cast<std::size_t>(side + 2 * set_index())];
}

void TScorerImpl::next_server() {
  record.rotationIndex = static_cast<std::uint8_t>((record.rotationIndex + 1) & 3);
  const int code = slot_code(record.serveOrder, record.rotationIndex);
  // The serving flag stays frozen once the match is over, while the server itself still moves on.
  if (record.matchState <= 5) {
    record.flags = static_cast<std::uint8_t>((record.flags & kFlagTiebreak) | (code >= 2 ? kFlagSideBServing : 0));
  }
  server = static_cast<std::uint8_t>(code);
}

void TScorerImpl::swap_partners() {
  std::uint8_t order = record.serveOrder;
  const int first = server_side() == 1 ? 1 : 0;  // side B's slots are 1 and 3, side A's 0 and 2
  const int a = slot_code(order, first);
  const int b = slot_code(order, first + 2);
  // Exchanges the partners of the serving side. With side A serving, 0xD8 becomes 0xC9, so player
  // 1 now comes before player 0. In singles both slots hold the same code and nothing changes.
  order = with_slot(with_slot(order, first, b), first + 2, a);
  record.serveOrder = order;
  // The current slot may now hold the other partner, so the server is read again.
  server = static_cast<std::uint8_t>(slot_code(order, record.rotationIndex));
}

void TScorerImpl::start_tiebreak() {
  // Remembers who serves first in the tie-break, since the rotation moves on during it and is
  // restored from here afterwards.
  record.tiebreakRotationIndex = record.rotationIndex;
  record.flags |= kFlagTiebreak;
}

void TScorerImpl::set_won(int side) {
  // The set number has to change before the block is selected, or later points would be counted in
  // the finished set.
  ++currentSet;
  select_set_block();
  ++record.setsWon[side];
  record.gamePoints[0] = record.gamePoints[1] = 0;
  if (regularRules.matchTiebreak && currentSet == decidingSet) {
    record.flags |= kFlagTiebreak;  // the deciding set is played as one tie-break
  } else {
    record.flags &= static_cast<std::uint8_t>(~kFlagTiebreak);
  }
}

void TScorerImpl::score_code(std::uint8_t c) {
  // These fields describe the situation in which the code arrived, so they are stored before
  // scoring changes the server, the set or the pending fault.
  keystrokeServer = server;
  keystrokeKind = PointKindNone;
  keystrokeSet = record.setNumber;
  secondServePoint = faultPending != 0 ? 1 : 0;
  // Bytes inside a command are not points.
  if (inCommand == 1) return;

  const int srv = server_side();
  int w = 0;
  std::int32_t kind = PointKindNone;
  switch (c) {
    case 'A': w = 0; kind = PointKindWon; break;
    case 'B': w = 1; kind = PointKindWon; break;
    case 'C': w = srv; kind = PointKindAce; break;
    case 'G': case 'P': case 'T': w = 1; kind = PointKindCoded; break;
    case 'H': case 'Q': case 'U': w = 0; kind = PointKindCoded; break;
    case 'F': case 'L':
      // The first fault only marks a second serve and counts nothing; the second gives the point
      // to the receiving side.
      if (faultPending == 0) {
        faultPending = 1;  // first fault: a second serve follows
        return;
      }
      faultPending = 0;
      w = 1 - srv;
      kind = PointKindDoubleFault;
      break;
    case 'S': swap_partners(); return;
    // Other bytes leave the score and the last point's winner as they were.
    default: return;
  }
  pointWinner = w;
  pointKind = keystrokeKind = kind;
  finish_point(w, srv, c);
}

void TScorerImpl::finish_point(int w, int srv, std::uint8_t c) {
  // The reference is taken before set_won can move currentSet, so the whole point is judged by the
  // rules of the set in which it was played.
  const ScoringRules& r = rules();

  // Serve statistics.
  if (pointKind == PointKindAce) {
    count(&TScoreRecord::aces, w);
    if (secondServePoint == 1) count_array(secondServeAces, w);
  }
  if (pointKind == PointKindDoubleFault) count(&TScoreRecord::doubleFaults, srv);
  count(&TScoreRecord::pointsWon, w);
  ++pointsPlayed;
  // Must be stored before next_server replaces the server.
  lastPointServer = server;
  count(&TScoreRecord::servicePoints, srv);
  // A double fault arrives with faultPending already cleared, so the code itself is tested too;
  // otherwise it would count as a first serve that went in.
  if (faultPending == 0 && c != 'F' && c != 'L') {  // played on the first serve
    count(&TScoreRecord::firstServesIn, srv);
    if (w != srv) {
      count_array(returnFirstServeWon, w);
    } else {
      count(&TScoreRecord::firstServePointsWon, w);
    }
  }
  if (w == srv) count(&TScoreRecord::servicePointsWon, w);

  // Has to run before the points below move, because it works out the change for itself from the
  // old score.
  count_situations(w, srv, r);
  faultPending = 0;  // the point was decided, on whichever serve

  // One point takes the set here. The early return keeps match_check from replacing state 10 or
  // 11.
  if (decidingPoint == 1) {
    set_won(w);
    record.matchState = static_cast<std::uint8_t>(10 + w);
    resultType = ResultDecidingPoint;
    return;
  }

  // Taken before set_won, so it keeps pointing at the set in which the point was played.
  std::uint8_t* const games = record.games[set_index() - 1];
  std::uint8_t* const points = record.gamePoints;
  if ((record.flags & kFlagTiebreak) != 0) {
    ++points[w];
    // The serve changes when the total is odd, after points 1, 3, 5 and so on: one point for the
    // first server, then two for each.
    if (((points[0] + points[1]) & 1) != 0) next_server();
    if (points[w] >= r.tiebreakTarget && points[w] - points[1 - w] >= r.tiebreakLead) {
      // Saved before set_won, which resets the points and moves on to the next set.
      record.tiebreakPoints[set_index() - 1][0] = points[0];
      record.tiebreakPoints[set_index() - 1][1] = points[1];
      ++games[w];
      set_won(w);
      // Going back to the first server of the tie-break and one step on gives the next set to the
      // player after him in the order.
      record.rotationIndex = record.tiebreakRotationIndex;
      next_server();
      points[0] = points[1] = 0;
    }
  } else {
    const int x = points[w];
    const int y = points[1 - w];
    // x and y are the points before this one. The game is won from advantage, from 40 against less
    // than 40, or from 40-40 without advantage.
    if (x >= 4 || (x == 3 && (r.noAdvantage || y < 3))) {
      ++games[w];
      count_array(serviceGames, srv);
      points[0] = points[1] = 0;
      gameDeuces = 0;
      gameBreakPoints = 0;
      // The serve moves before decide_set, because a tie-break started there records the current
      // rotation as its first server.
      next_server();
      decide_set(w, r);
      if (tiebreakEveryGame == 1) start_tiebreak();
    } else {
      points[w] = static_cast<std::uint8_t>(x + 1);
      // Advantage lost: 4-4 is put back to 3-3, so deuce has a single form.
      if (points[0] == 4 && points[1] == 4) points[0] = points[1] = 3;
    }
  }
  match_check(w, r);
}

// Set, match and break points and deuces, judged on the score before the point.
void TScorerImpl::count_situations(int w, int srv, const ScoringRules& r) {
  const int p0 = record.gamePoints[0];
  const int p1 = record.gamePoints[1];
  const int sets_to_win = r.setsToWin;
  const auto set_point = [&](int side) {
    count(&TScoreRecord::setPoints, side);
    if (record.setsWon[side] == sets_to_win - 1) count(&TScoreRecord::matchPoints, side);
  };

  if ((record.flags & kFlagTiebreak) != 0) {
    // Tests whether winning this point would end the tie-break. With target 7 and lead 2, 6-5
    // passes as 7-5, while 6-6 does not.
    if (p0 - p1 + 1 >= r.tiebreakLead && p0 + 1 >= r.tiebreakTarget) set_point(0);
    if (p1 - p0 + 1 >= r.tiebreakLead && p1 + 1 >= r.tiebreakTarget) set_point(1);
    return;
  }

  const bool m = r.noAdvantage;
  int q[2] = {p0, p1};
  const int x = q[w];
  const int y = q[1 - w];
  if (x >= 4 || (x == 3 && (m || y < 3))) {
    if (breakPointPending == 1) {
      breakPointPending = 0;
      // Without advantage a pending break point at 3-3 can also be won by the server, so the
      // winner is checked. With advantage the server cannot end the game straight from one.
      if (!m || w == breakPointSide) count(&TScoreRecord::breakPointsWon, w);
    }
    return;
  }
  // From here on the chances belong to the score this point leads to. The 4-4 rule must match the
  // one in finish_point.
  q[w] = x + 1;
  if (q[0] == 4 && q[1] == 4) q[0] = q[1] = 3;
  if (q[0] < 3 && q[1] < 3) return;

  const bool deuce = q[0] == 3 && q[1] == 3;
  const int receiver = 1 - srv;
  // Renewed at this score, so a receiver going through 0-40, 15-40 and 30-40 gets three chances
  // counted.
  breakPointPending = 0;
  if (q[receiver] > q[srv] || (m && deuce)) {
    count(&TScoreRecord::breakPointChances, receiver);
    ++gameBreakPoints;
    breakPointPending = 1;
    breakPointSide = static_cast<std::uint8_t>(receiver);
  }
  const std::uint8_t* games = record.games[set_index() - 1];
  const int need = r.gamesForSet - 1;
  if (((q[0] >= 3 && q[0] > q[1]) || (m && deuce)) && games[0] >= need && games[0] > games[1]) set_point(0);
  if (((q[1] >= 3 && q[1] > q[0]) || (m && deuce)) && games[1] >= need && games[1] > games[0]) set_point(1);
  // Returning to 40-40 after an advantage counts as another deuce.
  if (deuce) ++gameDeuces;
}

void TScorerImpl::decide_set(int w, const ScoringRules& r) {
  const std::uint8_t* games = record.games[set_index() - 1];
  const int won = games[w];
  const int lost = games[1 - w];
  const int e = r.gamesForSet;
  if (r.shortSet) {
    // A short set needs no two-game lead. With gamesForSet at 4, 4-3 wins it and 3-3 starts the
    // tie-break.
    if (won >= e) {
      set_won(w);
    } else if (won == e - 1 && lost == e - 1) {
      start_tiebreak();
    }
  } else if (r.finalSetAdvantage) {
    // No tie-break in this set: play goes on until a side leads by two games, such as 8-6.
    if (won >= e && won - lost >= 2) set_won(w);
  } else if (won >= e) {
    // With 6 games to a set, 6-6 starts the tie-break, 6-4 and 7-5 win, and 6-5 plays on.
    if (lost == e) {
      start_tiebreak();
    } else if (lost <= e - 2 || (won == e + 1 && lost == e - 1)) {
      set_won(w);
    }
  }
}

void TScorerImpl::match_check(int w, const ScoringRules& r) {
  if (record.setsWon[w] >= r.setsToWin) {
    record.matchState = static_cast<std::uint8_t>(6 + w);
    resultType = ResultCompleted;
    return;
  }
  const auto set = static_cast<std::uint8_t>(set_index());
  record.setNumber = set;
  // States above 5 mark a match that is over and are not turned back into a set number.
  if (record.matchState <= 5) record.matchState = set;
}

}  // namespace Ostrel::Tennis
