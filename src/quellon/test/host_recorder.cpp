/*
 * Routes the library's plain C callbacks to the recorder object that a test created for their tag.
 * A recorder enters itself in a global table on construction and leaves it on destruction; each
 * callback looks up its tag there, stores a copy or a count under that recorder's mutex and wakes
 * the waiting test. Callbacks for a tag without a recorder are dropped.
 */
#include "host_recorder.h"

#include <array>
#include <stdexcept>

namespace sd::test {
namespace {

std::mutex gRegistryMutex;
std::array<HostRecorder*, HostRecorder::kMaxRecorders> gRecorders{};

}  // namespace

HostRecorder::HostRecorder(std::int32_t tag) : tag_(tag) {
  // Throws before the table is touched; as the destructor does not run after a throwing
  // constructor, no other recorder's slot is cleared.
  if (tag < 0 || tag >= kMaxRecorders) throw std::out_of_range("recorder tag");
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  gRecorders[static_cast<std::size_t>(tag)] = this;
}

HostRecorder::~HostRecorder() {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  gRecorders[static_cast<std::size_t>(tag_)] = nullptr;
}

// The registry lock ends with the return, so a recorder must outlive the callbacks that use it:
// dispose the instance first.
HostRecorder* HostRecorder::find(std::int32_t tag) {
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  return tag >= 0 && tag < kMaxRecorders ? gRecorders[static_cast<std::size_t>(tag)] : nullptr;
}

bool HostRecorder::wait_for(const std::function<bool(const HostRecorder&)>& predicate,
                            std::chrono::milliseconds timeout) {
  // The predicate runs with this mutex held, so it must not lock it again.
  std::unique_lock<std::mutex> lock(mutex);
  return cv_.wait_for(lock, timeout, [&] { return predicate(*this); });
}

void HostRecorder::changed() { cv_.notify_all(); }

// Expands to a lookup with an early return from the callback, then the statement under the
// recorder's lock. The notification follows the unlock, so a woken waiter can take the mutex at
// once.
#define SD_RECORD(tag, statement)            \
  HostRecorder* rec = find(tag);             \
  if (rec == nullptr) return;                \
  {                                          \
    std::lock_guard<std::mutex> lock(rec->mutex); \
    statement;                               \
  }                                          \
  rec->changed();

void HostRecorder::OnTrigger(const TFlightResults* r, std::int32_t tag) { SD_RECORD(tag, rec->shots1.push_back(*r)) }
void HostRecorder::OnTrigger2(const TFlightResults2* r, std::int32_t tag) {
  SD_RECORD(tag, rec->shots2.push_back(*r))
}
void HostRecorder::OnMessage(const TRadarMessage* m, std::int32_t tag) { SD_RECORD(tag, rec->messages.push_back(*m)) }
void HostRecorder::OnText(const char* text, std::int32_t tag) { SD_RECORD(tag, rec->texts.emplace_back(text)) }
void HostRecorder::OnClub(const TClubPrcInfo*, std::uint32_t, std::int32_t tag) {
  SD_RECORD(tag, ++rec->club_callbacks)
}
void HostRecorder::OnWholeTrack(const TPrcInfo*, std::int32_t tag) { SD_RECORD(tag, ++rec->whole_track_callbacks) }
void HostRecorder::OnBlockTrack(const TPrcInfo*, std::int32_t count, std::int32_t tag) {
  SD_RECORD(tag, rec->block_counts.push_back(count))
}

void HostRecorder::OnReadError(std::int32_t code, std::int32_t tag) { SD_RECORD(tag, rec->read_errors.push_back(code)) }

#undef SD_RECORD

}  // namespace sd::test
