// What the library's callbacks delivered to a test host, per Tag, with
// waits that end at a deadline. Callbacks are plain C functions; the Tag
// selects the recorder (0 to kMaxRecorders - 1).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "quellon.h"

namespace sd::test {

class HostRecorder {
 public:
  static constexpr int kMaxRecorders = 16;

  explicit HostRecorder(std::int32_t tag);
  ~HostRecorder();
  HostRecorder(const HostRecorder&) = delete;
  HostRecorder& operator=(const HostRecorder&) = delete;

  std::int32_t tag() const { return tag_; }

  // Waits until `predicate` holds (checked under the recorder's lock).
  bool wait_for(const std::function<bool(const HostRecorder&)>& predicate,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Under the recorder's lock, for predicates and after the waits.
  std::vector<TFlightResults> shots1;
  std::vector<TFlightResults2> shots2;
  std::vector<TRadarMessage> messages;
  std::vector<std::string> texts;
  int club_callbacks = 0;
  int whole_track_callbacks = 0;
  std::vector<int> block_counts;
  std::vector<int> read_errors;

  mutable std::mutex mutex;

  // Callbacks to install (they find the recorder through Tag).
  static void SPORTDEVICE_CALL OnTrigger(const TFlightResults* r, std::int32_t tag);
  static void SPORTDEVICE_CALL OnTrigger2(const TFlightResults2* r, std::int32_t tag);
  static void SPORTDEVICE_CALL OnMessage(const TRadarMessage* m, std::int32_t tag);
  static void SPORTDEVICE_CALL OnText(const char* text, std::int32_t tag);
  static void SPORTDEVICE_CALL OnClub(const TClubPrcInfo* info, std::uint32_t bits, std::int32_t tag);
  static void SPORTDEVICE_CALL OnWholeTrack(const TPrcInfo* info, std::int32_t tag);
  static void SPORTDEVICE_CALL OnBlockTrack(const TPrcInfo* info, std::int32_t count, std::int32_t tag);
  static void SPORTDEVICE_CALL OnReadError(std::int32_t code, std::int32_t tag);

 private:
  static HostRecorder* find(std::int32_t tag);
  void changed();

  std::int32_t tag_;
  std::condition_variable cv_;
};

}  // namespace sd::test
