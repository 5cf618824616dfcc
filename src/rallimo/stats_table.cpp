// The statistics switch, the scorer's table and the host's 14-row copy.
// The figures themselves are written by fill_stats_table.
#include <cstring>
#include <new>

#include "rallimo/scorer.h"
#include "rallimo/stats_table.h"

namespace Ostrel::Tennis {

void TScorerImpl::EnableStats(bool enable) {
  if (!enable) {
    statsTable.reset();
    return;
  }
  if (!statsTable) statsTable.reset(new (std::nothrow) TStatsTable{});
}

void TScorerImpl::fill_stats_table() {
  // The figures are not produced yet: the table stays as allocated (zero-filled).
}

void copy_short_table(const TStatsTable& table, TStatsTableShort& out) {
  for (int side = 0; side < 2; ++side) {
    for (int block = 0; block < 6; ++block) {
      std::memcpy(out.cells[side][block], table.cells[side][block], sizeof out.cells[side][block]);
    }
  }
}

}  // namespace Ostrel::Tennis
