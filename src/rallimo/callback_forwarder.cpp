#include "rallimo/callback_forwarder.h"

#include "rallimo/handle_registry.h"

namespace Ostrel::Tennis {

void SPORTDEVICE_CALL forward_score_callback(std::int32_t index, intptr_t handle_value, const char*,
                                             std::int32_t points_played, std::int32_t point_winner,
                                             std::int32_t keystroke_kind, std::int32_t server,
                                             const TScoreRecord* record) {
  const void* handle = reinterpret_cast<const void*>(handle_value);
  if (handle == nullptr) return;
  TScoreCallback host = nullptr;
  std::int32_t user = 0;
  const TScorerImpl* replaying = TScorerImpl::current_replay();
  if (replaying != nullptr && replaying->owner_handle() == handle) {
    // The handle that owns the scorer replaying on this thread is live (its
    // deletion clears the owner), so the table need not be consulted per event.
    const auto* object = static_cast<const TScoreObject*>(handle);
    host = object->callback;
    user = object->callbackUser;
  } else if (!handle_callback(handle, host, user)) {
    return;
  }
  if (host != nullptr) host(index, user, points_played, point_winner, keystroke_kind, server, record);
}

}  // namespace Ostrel::Tennis
