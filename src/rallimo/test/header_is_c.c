/* rallimo.h must stay a valid C header. */
#include "rallimo.h"

#include <stddef.h>

_Static_assert(sizeof(TScoreRecord) == 99, "score record is 99 bytes");
_Static_assert(offsetof(TScoreRecord, matchState) == 95, "matchState at 95");
_Static_assert(sizeof(TStatsTable) == 3780, "statistics table is 3780 bytes");
_Static_assert(sizeof(TStatsTableShort) == 3528, "short statistics table is 3528 bytes");

static void SPORTDEVICE_CALL c_callback(int32_t index, int32_t user, int32_t points, int32_t winner, int32_t kind,
                                        int32_t server, const TScoreRecord* record) {
  (void)index; (void)user; (void)points; (void)winner; (void)kind; (void)server; (void)record;
}

/* Size of the record as C sees it, and a callback of the C type. */
size_t rallimo_c_record_size(void) { return sizeof(TScoreRecord); }
TScoreCallback rallimo_c_callback(void) { return c_callback; }
