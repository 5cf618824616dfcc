// The table of live instances behind the 32-bit handles of the interface.
//
// Handles are issued from a counter (never 0) and are not issued again while
// the library is loaded, except after the counter wraps, and then never one
// that is still live. Every export holds a TCoreRef for the duration of its
// call; DisposeInstance takes the handle out of the table at once (later
// calls find nothing) and destroys the instance once no call holds it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/sport_sensor_core.h"

namespace sd::quellon {

struct TCoreEntry;

// The instance of a live handle, held for one export call.
class TCoreRef {
 public:
  TCoreRef() = default;
  explicit TCoreRef(std::shared_ptr<TCoreEntry> Entry);
  ~TCoreRef();
  // Refs of one thread nest (a callback inside an export may call another
  // export), so they are never moved.
  TCoreRef(TCoreRef&&) = delete;
  TCoreRef& operator=(TCoreRef&&) = delete;
  TCoreRef(const TCoreRef&) = delete;
  TCoreRef& operator=(const TCoreRef&) = delete;

  explicit operator bool() const { return Entry_ != nullptr; }
  TSportSensorCore& Core() const;

  // The ref of the enclosing call on this thread, if any.
  const TCoreRef* Outer() const { return Outer_; }
  bool Holds(const TCoreRef& Other) const { return Entry_ != nullptr && Entry_ == Other.Entry_; }

 private:
  std::shared_ptr<TCoreEntry> Entry_;
  const TCoreRef* Outer_ = nullptr;
};

// Takes ownership of Core and returns its new handle.
std::uint32_t RegisterCore(std::unique_ptr<TSportSensorCore> Core);

// The instance of Handle, or an empty ref when Handle is not live.
TCoreRef AcquireCore(std::uint32_t Handle);

// Ends Handle: no callback of the instance after this returns, and every
// long operation of it ends at once (errAbort). Waits for calls on other
// threads that hold it, then destroys the instance. Called from inside a
// call on the instance on this thread (a progress callback), it returns at
// once and that call destroys the instance as it unwinds. Called from inside
// a callback on a reader thread, it closes the instance's link when it is
// the instance's own callback, and leaves the destruction to the last call
// out, to the next DisposeInstance or NewInstance made outside callbacks (or
// to library unload), so no reader thread ever waits for itself.
void DisposeCore(std::uint32_t Handle);

}  // namespace sd::quellon
