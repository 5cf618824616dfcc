// The link-specific half of a transport: what the shared reader and writer
// threads (read_thread.h, write_thread.h) call to move bytes.
//
// Each link kind (COM port, TCP, and the USB vendor library) implements it.
// Calls and their threads:
//   reader_started, wait_readable, read      the reader thread (read under the read lock)
//   write                                    the writer thread or a blocking send (under the write lock)
//   set_speed                                SetBaud, under the read lock and then the write lock
//   interrupt                                any thread, while closing
//   release                                  once, after both threads have stopped using the link
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/wake_event.h"

namespace sd {

// Outcome of one read pass.
struct LinkReadResult {
  static constexpr int kMaxErrors = 4;
  int count = 0;        // bytes placed in the buffer
  bool failed = false;  // the read failed: the reader pauses before the next pass
  // The link has failed for good (peer closed or reset, port hung up, device
  // gone). The reader reports the errors of this pass (the loss, once), marks
  // the link dead and then only waits for its stop request.
  bool lost = false;
  int num_errors = 0;   // read-error codes to report, in order
  std::int32_t errors[kMaxErrors] = {};

  void report(std::int32_t code) {
    if (num_errors < kMaxErrors) errors[num_errors++] = code;
  }
};

// Outcome of one whole-frame write: ok, or the code for the write-error callback.
struct LinkWriteResult {
  bool ok = false;
  std::int32_t code = 0;
};

// Shared by a link's reader and writer: set by the reader once the link is
// lost; from then on nothing is written (sends fail at once) until it is closed.
class LinkHealth {
 public:
  void MarkLost() { lost_.store(true, std::memory_order_release); }
  bool Lost() const { return lost_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> lost_{false};
};

class Link {
 public:
  virtual ~Link() = default;

  // Bytes requested by one read (512 USB, 2048 COM port and TCP), also the frame buffer size.
  virtual int read_size() const = 0;
  // Messages that may wait in the writer's queue (2 USB and COM port, 5 TCP).
  virtual int queue_limit() const = 0;

  // True when wait_readable really waits for the device. A link that cannot
  // (the USB vendor library) returns false: the reader then paces its polls
  // (read_pacer.h) after every pass that did not fill its buffer.
  virtual bool waits_on_device() const { return true; }
  // Once on the reader thread before its first read.
  virtual void reader_started() {}
  // Blocks until a read may find something (data, end of stream, hang-up,
  // error) or `stop` is signalled; false when stopped. A link that cannot
  // wait on its device returns true at once.
  virtual bool wait_readable(const platform::WakeEvent& stop) = 0;
  // Takes what has arrived, at most `capacity` bytes, without blocking; sets
  // `lost` (with the code to report) once the link can never deliver again.
  virtual LinkReadResult read(std::uint8_t* buffer, int capacity) = 0;
  // Writes the whole frame within the link's deadline; a short write fails.
  virtual LinkWriteResult write(const std::uint8_t* data, std::size_t count) = 0;
  virtual bool set_speed(int baud) = 0;
  // Makes a write blocked by a peer that stopped reading return promptly.
  virtual void interrupt() = 0;
  // Releases the device (restores its settings, closes it).
  virtual void release() = 0;
};

}  // namespace sd
