// Scorer handles: the record a handle points to and the table of live handles
// that every export consults before it reads anything behind a handle.
#pragma once

#include <cstdint>

#include "rallimo.h"
#include "rallimo/scorer.h"

namespace Ostrel::Tennis {

inline constexpr std::uint32_t ScoreObjectMagic = 0x0D110200;

struct TScoreObject {
  TScorerImpl* scorer;
  TStatsTableShort* statsBuffer;
  TScoreCallback callback;
  std::int32_t callbackUser;
  std::uint32_t ownerThread;
  std::uint32_t magic;
};

// A reference to the scorer of a live handle, released when it goes out of scope.
class ScorerRef {
 public:
  ScorerRef() = default;
  ScorerRef(TScoreObject* object, TScorerImpl* scorer) : object_(object), scorer_(scorer) {}
  ~ScorerRef() {
    if (scorer_ != nullptr) scorer_->Release();
  }
  ScorerRef(const ScorerRef&) = delete;
  ScorerRef& operator=(const ScorerRef&) = delete;
  ScorerRef(ScorerRef&& other) noexcept : object_(other.object_), scorer_(other.scorer_) {
    other.object_ = nullptr;
    other.scorer_ = nullptr;
  }
  ScorerRef& operator=(ScorerRef&&) = delete;

  explicit operator bool() const { return scorer_ != nullptr; }
  // Valid until the handle is deleted, which a callback may do inside DoScorePacket.
  TScoreObject& object() const { return *object_; }
  TScorerImpl& scorer() const { return *scorer_; }

 private:
  TScoreObject* object_ = nullptr;
  TScorerImpl* scorer_ = nullptr;
};

// Creates a handle with a new scorer; null when memory runs out.
TScoreObject* create_handle();

// The scorer of `handle` with a reference held, or an empty ref when the
// handle is not live.
ScorerRef acquire_handle(const void* handle);

// Deletes a live handle: it leaves the table, loses its magic and drops its
// reference to the scorer. Does nothing for a handle that is not live.
void delete_handle(const void* handle);

// The host callback registered on a live handle; false when it is not live.
bool handle_callback(const void* handle, TScoreCallback& callback, std::int32_t& user);

}  // namespace Ostrel::Tennis
