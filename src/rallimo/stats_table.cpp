// The statistics table: fifteen figures per side for the whole match and for
// each set, as short texts, rebuilt from the counters after every packet.
#include "rallimo/stats_table.h"

#include <cstring>
#include <new>

#include "rallimo/scorer.h"

namespace Ostrel::Tennis {
namespace {

constexpr int kRows = 15;
using Cell = char[21];

// "a" or "a/b"; a cell keeps at most 20 characters.
void write_cell(Cell& cell, bool pair, std::int64_t a, std::int64_t b) {
  // Clearing the whole cell keeps the tail of a longer earlier text from showing behind a shorter
  // one.
  std::memset(cell, 0, sizeof cell);
  BoundedText text(cell, sizeof cell);
  text.append_number(a);
  if (pair) {
    text.append("/");
    text.append_number(b);
  }
}

void blank_cell(Cell& cell) {
  std::memset(cell, 0, sizeof cell);
  cell[0] = ' ';
}

std::int64_t at_least_zero(std::int64_t v) { return v < 0 ? 0 : v; }

}  // namespace

// Switching off keeps the table allocated. Switching on while already on changes nothing, and a
// failed allocation leaves the statistics off.
void TScorerImpl::EnableStats(bool enable) {
  if (!enable) {
    statsEnabled = false;
    return;
  }
  if (!statsTable) {
    statsTable.reset(new (std::nothrow) TStatsTable{});
  } else if (!statsEnabled) {
    *statsTable = TStatsTable{};  // enabled again: a fresh table
  }
  statsEnabled = statsTable != nullptr;
}

// Writes through statsTable without a check, so the table must exist. Block 0 is the whole match
// and block k is set k. Sets after the last one played are blanked rather than shown as zeros.
void TScorerImpl::fill_stats_table() {
  const int sets = set_count();
  int last = 0;
  if (record.matchState <= 5) {
    last = set_index();
  } else {
    // After the match the last block is the highest set with a game in it, so unplayed sets stay
    // blank.
    for (int k = 1; k <= sets; ++k) {
      if (record.games[k - 1][0] + record.games[k - 1][1] > 0) last = k;
    }
  }
  write_stats_block(0, true);
  for (int block = 1; block <= last; ++block) write_stats_block(block, block == last);
  for (int block = last + 1; block <= sets; ++block) {
    for (auto& side : statsTable->cells) {
      for (Cell& cell : side[block]) blank_cell(cell);
    }
  }
}

// Works in two passes over both sides, since a negative value on either side blanks the row for
// both and must be known before the first cell is written. with_pending is set for the match block
// and the last set, where a break point may still be undecided.
void TScorerImpl::write_stats_block(int block, bool with_pending) {
  struct Side {
    std::int64_t aces, doubleFaults, firstIn, points, firstWon, won, chances, converted, total;
    std::int64_t ret, svc, ace2, pend;
  } f[2];
  for (int s = 0; s < 2; ++s) {
    const auto c = [&](SideCounter field) -> std::int64_t { return counter(block, field, s); };
    const auto index = static_cast<std::size_t>(s + 2 * block);
    f[s] = {c(&TScoreRecord::aces), c(&TScoreRecord::doubleFaults), c(&TScoreRecord::firstServesIn),
            c(&TScoreRecord::servicePoints), c(&TScoreRecord::firstServePointsWon),
            c(&TScoreRecord::servicePointsWon), c(&TScoreRecord::breakPointChances),
            c(&TScoreRecord::breakPointsWon), c(&TScoreRecord::pointsWon), returnFirstServeWon[index],
            serviceGames[index], secondServeAces[index],
            with_pending && breakPointPending == 1 && breakPointSide == s ? 1 : 0};
  }

  // Rows whose cells are blank for both sides when one of their values is negative.
  bool blank[kRows] = {};
  for (int s = 0; s < 2; ++s) {
    const Side& m = f[s];
    const Side& o = f[1 - s];
    blank[4] |= m.won - m.firstWon < 0 || m.points - m.firstIn < 0;
    // With a pending break point allowed, rows 5 and 9 are clamped to 0 instead, so no blanking is
    // needed here.
    if (!with_pending) blank[5] |= o.chances - o.converted - o.pend < 0 || o.chances - o.pend < 0;
    blank[6] |= m.svc < 0;
    blank[7] |= m.ret < 0;
    blank[8] |= o.points - o.won - m.ret < 0 || o.points - o.firstIn < 0;
    blank[10] |= o.svc < 0;
    blank[12] |= o.points - o.won < 0;
    blank[14] |= m.ace2 < 0;
  }

  for (int s = 0; s < 2; ++s) {
    const Side& m = f[s];
    const Side& o = f[1 - s];
    Cell* row = statsTable->cells[s][block];
    const auto put = [&](int r, std::int64_t a) {
      if (blank[r]) {
        blank_cell(row[r]);
      } else {
        write_cell(row[r], false, a, 0);
      }
    };
    const auto put_pair = [&](int r, std::int64_t a, std::int64_t b) {
      if (blank[r]) {
        blank_cell(row[r]);
      } else {
        write_cell(row[r], true, a, b);
      }
    };
    // A break point still being played is neither saved nor faced yet: 3 chances, 1 converted and
    // 1 pending show as 1/2.
    std::int64_t saved = o.chances - o.converted - o.pend;
    std::int64_t faced = o.chances - o.pend;
    if (with_pending) {
      saved = at_least_zero(saved);
      faced = at_least_zero(faced);
    }
    put(0, m.aces);
    put(1, m.doubleFaults);
    // Whole percent, rounded down: 2 first serves in out of 3 points give 66. No points served
    // gives 0 and avoids the division by zero.
    put(2, m.points == 0 ? 0 : m.firstIn * 100 / m.points);
    put_pair(3, m.firstWon, m.firstIn);
    put_pair(4, m.won - m.firstWon, m.points - m.firstIn);
    put_pair(5, saved, faced);
    put(6, m.svc);
    put_pair(7, m.ret, o.firstIn);
    put_pair(8, o.points - o.won - m.ret, o.points - o.firstIn);
    put_pair(9, m.converted, at_least_zero(m.chances - m.pend));
    put(10, o.svc);
    put_pair(11, m.won, m.points);
    put_pair(12, o.points - o.won, o.points);
    // Each point is served by one side, so the two service counts add up to the points of the
    // block.
    put_pair(13, m.total, f[0].points + f[1].points);
    put(14, m.ace2);
  }
}

void copy_short_table(const TStatsTable& table, TStatsTableShort& out) {
  for (int side = 0; side < 2; ++side) {
    for (int block = 0; block < 6; ++block) {
      // The size comes from the destination, so rows beyond the short table are left out.
      std::memcpy(out.cells[side][block], table.cells[side][block], sizeof out.cells[side][block]);
    }
  }
}

}  // namespace Ostrel::Tennis
