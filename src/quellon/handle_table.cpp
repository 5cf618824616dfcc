#include "quellon/handle_table.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sd::quellon {

struct TCoreEntry {
  std::unique_ptr<TSportSensorCore> Core;
  int InFlight = 0;        // calls holding the entry; guarded by the table's mutex
  bool Disposed = false;   // out of the table; the last call to let go destroys it
  bool Awaited = false;    // a DisposeInstance waits for the calls and destroys it
};

namespace {

// The refs that calls on this thread hold, innermost first (a callback
// running inside an export can call another export).
thread_local const TCoreRef* tHeldRefs = nullptr;

class THandleTable {
 public:
  ~THandleTable() {
    // Instances the host did not dispose go with the library. A reader
    // thread may have parked one here just before; taken under the lock,
    // destroyed outside it.
    std::unordered_map<std::uint32_t, std::shared_ptr<TCoreEntry>> live;
    std::vector<std::shared_ptr<TCoreEntry>> graveyard;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      live.swap(live_);
      graveyard.swap(graveyard_);
    }
  }

  std::uint32_t Register(std::unique_ptr<TSportSensorCore> Core) {
    auto Entry = std::make_shared<TCoreEntry>();
    Entry->Core = std::move(Core);
    std::vector<std::shared_ptr<TCoreEntry>> Reaped;
    std::uint32_t Handle = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      do {
        Handle = next_++;
      } while (Handle == 0 || live_.count(Handle) != 0);
      live_.emplace(Handle, std::move(Entry));
      TakeReapableLocked(Reaped);
    }
    return Handle;  // Reaped instances are destroyed here, outside the lock
  }

  std::shared_ptr<TCoreEntry> Acquire(std::uint32_t Handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = live_.find(Handle);
    if (it == live_.end()) return nullptr;
    ++it->second->InFlight;
    return it->second;
  }

  // Called as a call lets go of Entry. The last call out of a disposed
  // instance destroys it, unless it is on a reader thread.
  void Release(std::shared_ptr<TCoreEntry> Entry) {
    std::vector<std::shared_ptr<TCoreEntry>> Reaped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --Entry->InFlight;
      if (Entry->Disposed && Entry->InFlight == 0 && !Entry->Awaited) {
        if (TSportSensorCore::InAnyDispatcher()) {
          graveyard_.push_back(Entry);
        } else {
          Reaped.push_back(Entry);
          TakeReapableLocked(Reaped);
        }
      }
    }
    released_.notify_all();
    Entry.reset();
    // Reaped instances are destroyed here, outside the lock.
  }

  void Dispose(std::uint32_t Handle, int HeldHere) {
    std::shared_ptr<TCoreEntry> Entry;
    std::vector<std::shared_ptr<TCoreEntry>> Reaped;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      auto it = live_.find(Handle);
      if (it == live_.end()) return;
      Entry = std::move(it->second);
      live_.erase(it);
      Entry->Disposed = true;
      // Decided at once, so no call letting go meanwhile destroys it under us.
      Entry->Awaited = !TSportSensorCore::InAnyDispatcher() && HeldHere == 0;
    }
    // No callback after DisposeInstance, even from inside one; whatever the
    // instance is doing ends at once.
    Entry->Core->Retire();
    if (TSportSensorCore::InAnyDispatcher()) {
      // A reader thread may not wait for calls or join threads. From the
      // instance's own callback its link closes as the callback returns.
      if (Entry->Core->InOwnDispatcher()) Entry->Core->CloseFromOwnCallback();
      std::unique_lock<std::mutex> lock(mutex_);
      if (Entry->InFlight > 0) return;  // the last call out parks or destroys it
      graveyard_.push_back(std::move(Entry));
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (HeldHere > 0) {
      // Called from inside a call on this instance (a progress callback of a
      // transfer on this thread): that call unwinds, aborted, and the last
      // call out destroys the instance.
      return;
    }
    released_.wait(lock, [&] { return Entry->InFlight == 0; });
    TakeReapableLocked(Reaped);
    lock.unlock();
    Entry.reset();  // closes the links and joins their threads, no lock held
  }

 private:
  void TakeReapableLocked(std::vector<std::shared_ptr<TCoreEntry>>& Reaped) {
    if (TSportSensorCore::InAnyDispatcher()) return;
    for (auto it = graveyard_.begin(); it != graveyard_.end();) {
      if ((*it)->InFlight == 0) {
        Reaped.push_back(std::move(*it));
        it = graveyard_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable released_;
  std::unordered_map<std::uint32_t, std::shared_ptr<TCoreEntry>> live_;
  std::vector<std::shared_ptr<TCoreEntry>> graveyard_;
  std::uint32_t next_ = 1;
};

THandleTable& Table() {
  static THandleTable table;
  return table;
}

}  // namespace

TCoreRef::TCoreRef(std::shared_ptr<TCoreEntry> Entry) : Entry_(std::move(Entry)), Outer_(tHeldRefs) {
  tHeldRefs = this;
}

TCoreRef::~TCoreRef() {
  tHeldRefs = Outer_;
  if (Entry_ != nullptr) Table().Release(std::move(Entry_));
}

TSportSensorCore& TCoreRef::Core() const { return *Entry_->Core; }

std::uint32_t RegisterCore(std::unique_ptr<TSportSensorCore> Core) { return Table().Register(std::move(Core)); }

TCoreRef AcquireCore(std::uint32_t Handle) { return TCoreRef(Table().Acquire(Handle)); }

void DisposeCore(std::uint32_t Handle) {
  std::shared_ptr<TCoreEntry> Entry;
  int HeldHere = 0;
  {
    TCoreRef Probe = AcquireCore(Handle);
    if (!Probe) return;
    for (const TCoreRef* Ref = Probe.Outer(); Ref != nullptr; Ref = Ref->Outer())
      if (Ref->Holds(Probe)) ++HeldHere;
  }
  Table().Dispose(Handle, HeldHere);
}

}  // namespace sd::quellon
