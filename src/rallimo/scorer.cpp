// Scorer lifetime, reference count, settings and the plain getters.
#include "rallimo/scorer.h"

#include <cstring>
#include <new>

#include "rallimo/language_texts.h"

namespace Ostrel::Tennis {

// Creates a scorer with its buffers, manages its lifetime by reference count, and hands out copies
// of the state left by the last replay. Create returns a scorer that already holds one reference;
// the Release that drops the last one destroys it. The setters return the previous value.
TScorerImpl* TScorerImpl::Create() {
  auto* scorer = new (std::nothrow) TScorerImpl;
  if (scorer == nullptr) return nullptr;
  bool complete = true;
  scorer->packetBuffer.reset(new (std::nothrow) std::uint8_t[packet::kMaxLength]());
  complete = complete && scorer->packetBuffer != nullptr;
  for (auto& block : scorer->setRecords) {
    block.reset(new (std::nothrow) TScoreRecord{});
    complete = complete && block != nullptr;
  }
  // Deleting a half-built scorer is fine, since its smart pointers free whatever was allocated.
  if (!complete) {
    delete scorer;
    return nullptr;
  }
  load_language_texts();
  return scorer;
}

HRESULT TScorerImpl::QueryInterface(const void*, void** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

std::int32_t TScorerImpl::AddRef() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

std::int32_t TScorerImpl::Release() {
  // Acquire and release ordering makes the work of other threads before their own Release visible
  // to the thread that deletes. The count is kept in a local because the members are gone by the
  // return.
  const std::int32_t left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    callback = nullptr;
    delete this;
  }
  return left;
}

TScoreCallback2 TScorerImpl::SetCallback(TScoreCallback2 function, intptr_t user) {
  const TScoreCallback2 previous = callback;
  callback = function;
  callbackUser = user;
  return previous;
}

void TScorerImpl::ScoreRead(TScoreRecord* out, std::int32_t* server_out, std::int32_t* points_played) {
  if (out != nullptr) std::memcpy(out, &record, sizeof record);
  if (server_out != nullptr) *server_out = server;
  if (points_played != nullptr) *points_played = pointsPlayed;
}

void TScorerImpl::ScoreReadSet(TScoreRecord* out, std::int32_t block) {
  // A negative block becomes a very large unsigned number, so one comparison rejects both ends;
  // out is then left untouched.
  const auto index = static_cast<std::uint32_t>(block);
  if (out == nullptr || index >= setRecords.size() || !setRecords[index]) return;
  std::memcpy(out, setRecords[index].get(), sizeof *out);
}

std::int32_t TScorerImpl::GetPointWinner(std::int32_t* kind) {
  if (kind != nullptr) *kind = pointKind;
  return pointWinner;
}

std::int32_t TScorerImpl::SetCourt(std::int32_t new_court) {
  const std::int32_t previous = court;
  court = packet::map_court(new_court);
  return previous;
}

std::int32_t TScorerImpl::GetKSServer(std::int32_t* kind) {
  if (kind != nullptr) *kind = keystrokeKind;
  return keystrokeServer;
}

std::int32_t TScorerImpl::GetKSSet(std::int32_t* set) {
  // The two values can differ: after a point that wins a set, the pointer receives the new set
  // while the return value is the set in which the code was entered.
  if (set != nullptr) *set = record.setNumber;
  return keystrokeSet;
}

std::uint8_t TScorerImpl::header_byte(int packet_offset) const {
  // Callers pass offsets within the packet; those outside the header read as 0.
  const int i = packet_offset - packet::kHeaderFirst;
  return i >= 0 && i < packet::kHeaderSize ? header[static_cast<std::size_t>(i)] : 0;
}

}  // namespace Ostrel::Tennis
