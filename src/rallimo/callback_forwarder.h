// The scorer callback that SetScoreCallback installs: it passes each event on
// to the host's TScoreCallback registered on the handle given as user value.
#pragma once

#include <cstdint>

#include "rallimo.h"

namespace Ostrel::Tennis {

void SPORTDEVICE_CALL forward_score_callback(std::int32_t index, intptr_t handle, const char* item,
                                             std::int32_t points_played, std::int32_t point_winner,
                                             std::int32_t keystroke_kind, std::int32_t server,
                                             const TScoreRecord* record);

}  // namespace Ostrel::Tennis
