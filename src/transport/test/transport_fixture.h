// Shared test pieces: a callback recorder reached through the tag, message
// builders and a frame reader for the peer side.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "transport/sport_device.h"

namespace sd::testing {

TRadarMessage make_message(std::uint8_t destination, std::uint8_t type, const std::vector<std::uint8_t>& payload);
// The frame as the device would send it (From is MY_ID; the host does not care).
std::vector<std::uint8_t> frame_of(const TRadarMessage& message);
// Good frames found in a byte stream, and the framing errors met on the way.
std::vector<TRadarMessage> frames_in(const std::vector<std::uint8_t>& bytes, std::vector<int>* errors = nullptr);
bool same_message(const TRadarMessage& a, const TRadarMessage& b);

// Records every callback of one transport; the tag is the recorder's address.
class Recorder {
 public:
  void attach(TSportDevice& device);
  TransportTag tag() const { return reinterpret_cast<TransportTag>(this); }
  static Recorder& from(TransportTag tag) { return *reinterpret_cast<Recorder*>(tag); }

  static void OnReceived(const TRadarMessage* message, TransportTag tag);
  static void OnSent(const TRadarMessage* message, TransportTag tag);
  static void OnReadError(std::int32_t code, TransportTag tag);
  static void OnWriteError(std::int32_t code, TransportTag tag);
  static void OnBlockingWriteError(std::int32_t code, TransportTag tag);

  // Waits (at most timeout_ms) until `done` holds; `done` runs under the recorder's lock.
  bool wait(const std::function<bool()>& done, int timeout_ms = 5000);

  // Filled under the lock (read them under wait() or after the transport is closed).
  std::vector<TRadarMessage> received, sent;
  std::vector<int> read_errors, write_errors, blocking_errors;

  // Optional actions run inside the callbacks, on the transport's thread.
  void set_on_received(std::function<void(const TRadarMessage&)> action);
  void set_on_sent(std::function<void(const TRadarMessage&)> action);

  std::mutex lock;
  std::condition_variable changed;

 private:
  std::function<void(const TRadarMessage&)> on_received_;
  std::function<void(const TRadarMessage&)> on_sent_;
};

// A latch a callback can wait on (with a limit, so a broken test cannot hang).
class Gate {
 public:
  void open();
  bool wait_open(int timeout_ms = 5000);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Times the process's other threads have gone to sleep and been woken since
// they started (voluntary context switches), read from /proc.
long long other_threads_wakeups();

inline long long ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace sd::testing
