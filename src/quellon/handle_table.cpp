#include "quellon/handle_table.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sd::quellon {

struct TCoreEntry {
  std::unique_ptr<TSportSensorCore> Core;
  int InFlight = 0;  // calls holding the entry; guarded by the table's mutex
};

namespace {

class THandleTable {
 public:
  ~THandleTable() {
    // Instances the host did not dispose go with the library.
    live_.clear();
    graveyard_.clear();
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

  void Release(TCoreEntry& Entry) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --Entry.InFlight;
    }
    released_.notify_all();
  }

  void Dispose(std::uint32_t Handle) {
    std::shared_ptr<TCoreEntry> Entry;
    std::vector<std::shared_ptr<TCoreEntry>> Reaped;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      auto it = live_.find(Handle);
      if (it == live_.end()) return;
      Entry = std::move(it->second);
      live_.erase(it);
    }
    Entry->Core->Retire();  // no callback after DisposeInstance, even from inside one
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (TSportSensorCore::InAnyDispatcher()) {
        // A reader thread may not wait for calls or join threads.
        graveyard_.push_back(std::move(Entry));
        return;
      }
      released_.wait(lock, [&] { return Entry->InFlight == 0; });
      TakeReapableLocked(Reaped);
    }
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

TCoreRef::TCoreRef(std::shared_ptr<TCoreEntry> Entry) : Entry_(std::move(Entry)) {}

TCoreRef::~TCoreRef() {
  if (Entry_ != nullptr) Table().Release(*Entry_);
}

TSportSensorCore& TCoreRef::Core() const { return *Entry_->Core; }

std::uint32_t RegisterCore(std::unique_ptr<TSportSensorCore> Core) { return Table().Register(std::move(Core)); }

TCoreRef AcquireCore(std::uint32_t Handle) { return TCoreRef(Table().Acquire(Handle)); }

void DisposeCore(std::uint32_t Handle) { Table().Dispose(Handle); }

}  // namespace sd::quellon
