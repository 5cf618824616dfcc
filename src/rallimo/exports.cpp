// The exported C interface. Every export checks its handle against the table
// of live handles first and lets nothing escape across the boundary.
#include <cstring>

#include "rallimo.h"
#include "rallimo/callback_forwarder.h"
#include "rallimo/handle_registry.h"
#include "rallimo/stats_table.h"

using namespace Ostrel::Tennis;

namespace {

constexpr const char* kVersion = "0.6.0.26";
// Static strings, so GameStr and GameStrT hand them out without any ownership passing to the
// caller. The sixth entry is also the fallback for an index outside 0 to 5.
constexpr const char* kGamePoints[6] = {" 0", "15", "30", "40", "A ", ""};

// Runs `action` on the scorer of a live handle; `invalid` otherwise or when
// anything fails inside.
template <typename Result, typename Action>
Result with_scorer(TScoreHandle handle, Result invalid, Action action) noexcept {
  // Acquiring the handle lies inside the try as well, so an exception from the lookup also ends as
  // `invalid`. The ref is local to the try block, so unwinding releases the scorer before the
  // catch returns.
  try {
    ScorerRef ref = acquire_handle(handle);
    if (!ref) return invalid;
    // The result is computed before the ref's destructor releases the scorer, so the action runs
    // with the reference held throughout, even if a callback deletes the handle.
    return action(ref);
  } catch (...) {
    return invalid;
  }
}

template <typename Action>
void with_scorer_void(TScoreHandle handle, Action action) noexcept {
  // Same pattern as with_scorer, but with no result to report a failure. For a dead handle the
  // action never runs, so the caller's output arguments keep their old contents.
  try {
    ScorerRef ref = acquire_handle(handle);
    if (ref) action(ref);
  } catch (...) {
  }
}

SdBool as_bool(bool value) { return value ? 1 : 0; }

// The range check comes before the array access because the index arrives straight from the host:
// 3 gives "40", while -1 and 9 both select entry 5.
const char* game_point_text(std::int32_t index) { return kGamePoints[index >= 0 && index <= 5 ? index : 5]; }

}  // namespace

extern "C" {

// Null is the one failure signal: it covers both a null from create_handle and an exception thrown
// on the way.
SPORTDEVICE_EXPORT TScoreHandle SPORTDEVICE_CALL CreateScoreObject(void) {
  try {
    return create_handle();
  } catch (...) {
    return nullptr;
  }
}

// A null handle, or one no longer in the table, is ignored by delete_handle, and the host gets no
// sign of it.
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL DeleteScoreObject(TScoreHandle handle) {
  try {
    delete_handle(handle);
  } catch (...) {
  }
}

// `text` may be null; otherwise it must have room for RALLIMO_MESSAGE_TEXT_SIZE characters,
// because the overload used here assumes that size. A result of 0 means either a dead handle or a
// packet that was not accepted.
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL DoScorePacket(TScoreHandle handle, const uint8_t* packet, int32_t length,
                                                          char* text) {
  // The callback may delete the handle: only the scorer (held by ref) is used here.
  return with_scorer(handle, int32_t{0},
                     [&](ScorerRef& ref) { return ref.scorer().DoScorePacket(packet, length, text); });
}

SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL DoScorePacket2(TScoreHandle handle, const uint8_t* packet, int32_t length,
                                                           char* text, int32_t text_size) {
  // The sign is tested before the cast, since a negative value would become a huge unsigned size.
  // Thus -5 becomes 0, and the scorer treats size 0 as no text wanted while still replaying the
  // packet.
  const std::size_t size = text_size > 0 ? static_cast<std::size_t>(text_size) : 0;
  return with_scorer(handle, int32_t{0}, [&](ScorerRef& ref) {
    // The size passed on is the smaller of the host's size and RALLIMO_MESSAGE_TEXT_SIZE, so a
    // larger host buffer doesn't get longer text.
    return ref.scorer().DoScorePacket(packet, length, text, size < RALLIMO_MESSAGE_TEXT_SIZE ? size : RALLIMO_MESSAGE_TEXT_SIZE);
  });
}

SPORTDEVICE_EXPORT void SPORTDEVICE_CALL ScoreRead(TScoreHandle handle, TScoreRecord* record, int32_t* server,
                                                   int32_t* points_played) {
  with_scorer_void(handle, [&](ScorerRef& ref) { ref.scorer().ScoreRead(record, server, points_played); });
}

SPORTDEVICE_EXPORT void SPORTDEVICE_CALL ScoreReadSet(TScoreHandle handle, TScoreRecord* record, int32_t block) {
  with_scorer_void(handle, [&](ScorerRef& ref) { ref.scorer().ScoreReadSet(record, block); });
}

// A dead handle gives -1 because 0 and 1 are the values used for the two sides. `kind` is not
// written then, as the scorer is never reached.
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetPointWinner(TScoreHandle handle, int32_t* kind) {
  return with_scorer(handle, int32_t{-1}, [&](ScorerRef& ref) { return ref.scorer().GetPointWinner(kind); });
}

// Swaps the host's buffer and returns the earlier one. Only the pointer is kept: deleting the
// handle does not free it, and GetStatsData writes through it, so it must stay valid until
// replaced. A null result can mean a dead handle or no earlier buffer.
SPORTDEVICE_EXPORT TStatsTableShort* SPORTDEVICE_CALL SetStatsData(TScoreHandle handle, TStatsTableShort* buffer) {
  return with_scorer(handle, static_cast<TStatsTableShort*>(nullptr), [&](ScorerRef& ref) {
    TStatsTableShort* previous = ref.object().statsBuffer;
    ref.object().statsBuffer = buffer;
    // The buffer also acts as the switch: a null one turns statistics off, any other turns them
    // on.
    ref.scorer().EnableStats(buffer != nullptr);
    return previous;
  });
}

// Changes the switch without touching statsBuffer, so statistics can run with no host buffer and
// be read through GetStatsData2.
SPORTDEVICE_EXPORT void SPORTDEVICE_CALL EnableStatsData(TScoreHandle handle, int32_t enable) {
  with_scorer_void(handle, [&](ScorerRef& ref) { ref.scorer().EnableStats(enable != 0); });
}

SPORTDEVICE_EXPORT TStatsTableShort* SPORTDEVICE_CALL GetStatsData(TScoreHandle handle) {
  // The return type is spelled out because the branches return nullptr and a pointer, from which a
  // lambda cannot deduce one type.
  return with_scorer(handle, static_cast<TStatsTableShort*>(nullptr), [&](ScorerRef& ref) -> TStatsTableShort* {
    TStatsTableShort* buffer = ref.object().statsBuffer;
    const TStatsTable* table = ref.scorer().GetStatsTable();
    if (buffer == nullptr || table == nullptr) return nullptr;
    // The copy happens at this call, not during the replay, so the host's buffer shows later
    // packets only after GetStatsData is called again.
    copy_short_table(*table, *buffer);
    return buffer;
  });
}

// Passes the scorer's pointer through without copying and needs no statsBuffer. The reference
// taken for the call is gone by the time the host reads the table, so this call does not keep the
// scorer alive for it.
SPORTDEVICE_EXPORT const TStatsTable* SPORTDEVICE_CALL GetStatsData2(TScoreHandle handle) {
  return with_scorer(handle, static_cast<const TStatsTable*>(nullptr),
                     [&](ScorerRef& ref) { return ref.scorer().GetStatsTable(); });
}

// The court decides which packets are taken: DoScorePacket refuses one whose court differs. The
// comparison uses the mapped number, so a packet byte '3' (51) matches court 3.
SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL ScorerSetCourt(TScoreHandle handle, int32_t court) {
  return with_scorer(handle, int32_t{-1}, [&](ScorerRef& ref) { return ref.scorer().SetCourt(court); });
}

SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL ScorerGetCourt(TScoreHandle handle) {
  return with_scorer(handle, int32_t{-1}, [&](ScorerRef& ref) { return ref.scorer().GetCourt(); });
}

SPORTDEVICE_EXPORT const char* SPORTDEVICE_CALL GameStr(int32_t index) { return game_point_text(index); }

SPORTDEVICE_EXPORT const char* SPORTDEVICE_CALL GameStrT(int32_t index) { return game_point_text(index); }

// A dead handle answers 0 here, as in IsTiebreak, IsNoAdv and IsMatchTiebreak, so the host cannot
// tell it from a plain "no".
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL IsSecondServe(TScoreHandle handle) {
  return with_scorer(handle, SdBool{0}, [&](ScorerRef& ref) { return as_bool(ref.scorer().IsSecondServe()); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL WasSecondServe(TScoreHandle handle) { return IsSecondServe(handle); }

SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetPointServer(TScoreHandle handle) {
  return with_scorer(handle, int32_t{-1}, [&](ScorerRef& ref) { return ref.scorer().GetPointServer(); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL IsTiebreak(TScoreHandle handle) {
  return with_scorer(handle, SdBool{0}, [&](ScorerRef& ref) { return as_bool(ref.scorer().IsTiebreak()); });
}

SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetKSServer(TScoreHandle handle, int32_t* kind) {
  return with_scorer(handle, int32_t{-1}, [&](ScorerRef& ref) { return ref.scorer().GetKSServer(kind); });
}

// Any nonzero `full` counts as true. For a dead handle the result is null and `buffer` is left
// untouched.
SPORTDEVICE_EXPORT char* SPORTDEVICE_CALL GetScore(TScoreHandle handle, int32_t full, int32_t side, char* buffer,
                                                   int32_t length) {
  return with_scorer(handle, static_cast<char*>(nullptr),
                     [&](ScorerRef& ref) { return ref.scorer().GetScore(full != 0, side, buffer, length); });
}

SPORTDEVICE_EXPORT char* SPORTDEVICE_CALL GetPoints(TScoreHandle handle, int32_t mark, int32_t side, char* buffer,
                                                    int32_t length) {
  return with_scorer(handle, static_cast<char*>(nullptr),
                     [&](ScorerRef& ref) { return ref.scorer().GetPoints(mark != 0, side, buffer, length); });
}

SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetKSSet(TScoreHandle handle, int32_t* set) {
  return with_scorer(handle, int32_t{0}, [&](ScorerRef& ref) { return ref.scorer().GetKSSet(set); });
}

SPORTDEVICE_EXPORT TScoreCallback SPORTDEVICE_CALL SetScoreCallback(TScoreHandle handle, TScoreCallback callback,
                                                                    int32_t user) {
  return with_scorer(handle, static_cast<TScoreCallback>(nullptr), [&](ScorerRef& ref) {
    // Only the callback stored in the object is returned; one set through SetScoreCallback2 never
    // appears here, because that export leaves these fields alone.
    TScoreCallback previous = ref.object().callback;
    ref.object().callback = callback;
    ref.object().callbackUser = user;
    // The scorer gets the forwarder, with the handle as its user value, instead of the host's
    // callback. The host's callback and user value stay in the object, where handle_callback can
    // read them only while the handle is live.
    ref.scorer().SetCallback(&forward_score_callback, reinterpret_cast<intptr_t>(handle));
    return previous;
  });
}

// Registers directly with the scorer, with a pointer-sized user value and no forwarder in between.
// Both setters use the scorer's SetCallback.
SPORTDEVICE_EXPORT TScoreCallback2 SPORTDEVICE_CALL SetScoreCallback2(TScoreHandle handle, TScoreCallback2 callback,
                                                                      intptr_t user) {
  return with_scorer(handle, static_cast<TScoreCallback2>(nullptr),
                     [&](ScorerRef& ref) { return ref.scorer().SetCallback(callback, user); });
}

SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GetResultType(TScoreHandle handle) {
  return with_scorer(handle, int32_t{0}, [&](ScorerRef& ref) { return ref.scorer().GetResultType(); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL IsNoAdv(TScoreHandle handle) {
  return with_scorer(handle, SdBool{0}, [&](ScorerRef& ref) { return as_bool(ref.scorer().IsNoAdv()); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL IsMatchTiebreak(TScoreHandle handle) {
  return with_scorer(handle, SdBool{0}, [&](ScorerRef& ref) { return as_bool(ref.scorer().IsMatchTiebreak()); });
}

SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GameDeucePoints(TScoreHandle handle) {
  return with_scorer(handle, int32_t{0}, [&](ScorerRef& ref) { return ref.scorer().GameDeucePoints(); });
}

SPORTDEVICE_EXPORT int32_t SPORTDEVICE_CALL GameBreakPoints(TScoreHandle handle) {
  return with_scorer(handle, int32_t{0}, [&](ScorerRef& ref) { return ref.scorer().GameBreakPoints(); });
}

SPORTDEVICE_EXPORT const char* SPORTDEVICE_CALL GetDllVersion(void) { return kVersion; }

}  // extern "C"
