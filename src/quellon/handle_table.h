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
  TCoreRef(TCoreRef&& Other) noexcept = default;
  TCoreRef& operator=(TCoreRef&&) = delete;
  TCoreRef(const TCoreRef&) = delete;
  TCoreRef& operator=(const TCoreRef&) = delete;

  explicit operator bool() const { return Entry_ != nullptr; }
  TSportSensorCore& Core() const;

 private:
  std::shared_ptr<TCoreEntry> Entry_;
};

// Takes ownership of Core and returns its new handle.
std::uint32_t RegisterCore(std::unique_ptr<TSportSensorCore> Core);

// The instance of Handle, or an empty ref when Handle is not live.
TCoreRef AcquireCore(std::uint32_t Handle);

// Ends Handle. Waits for calls on other threads that hold it, then destroys
// the instance. Called from inside a callback of any instance, the
// destruction is left to the next DisposeInstance or NewInstance made
// outside callbacks (or to library unload), so no reader thread ever waits
// for itself.
void DisposeCore(std::uint32_t Handle);

}  // namespace sd::quellon
