// The host's copy of the statistics table: rows 0 to 13 of every side and block.
#pragma once

#include "rallimo.h"

namespace Ostrel::Tennis {

void copy_short_table(const TStatsTable& table, TStatsTableShort& out);

}  // namespace Ostrel::Tennis
