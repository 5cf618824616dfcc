/*
 * Keeps the process-wide set of live handles and turns a handle into a scorer reference only while
 * the set contains it. create_handle builds the object and its scorer before entering the address;
 * acquire_handle looks it up and adds a reference under the same lock; delete_handle removes it
 * under that lock before taking the object apart. A scorer can therefore outlive its handle while
 * a ScorerRef or a replay holds it.
 */
#include "rallimo/handle_registry.h"

#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

namespace Ostrel::Tennis {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_set<const void*> live;  // guarded by lock
};

Registry& registry() {
  // Never destroyed: hosts may call exports from their own static destructors.
  static Registry* const instance = new Registry;
  return *instance;
}

// Only call with the lock held.
TScoreObject* live_object(Registry& r, const void* handle) {
  // The set is searched by address alone, so the magic is read only once the pointer is known to
  // be live.
  if (handle == nullptr || r.live.find(handle) == r.live.end()) return nullptr;
  auto* object = static_cast<TScoreObject*>(const_cast<void*>(handle));
  return object->magic == ScoreObjectMagic ? object : nullptr;
}

std::uint32_t current_thread_id() {
  return static_cast<std::uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

}  // namespace

TScoreObject* create_handle() {
  auto* object = new (std::nothrow) TScoreObject{};
  if (object == nullptr) return nullptr;
  TScorerImpl* scorer = TScorerImpl::Create();
  if (scorer == nullptr) {
    delete object;
    return nullptr;
  }
  object->scorer = scorer;
  object->ownerThread = current_thread_id();
  object->magic = ScoreObjectMagic;
  scorer->set_owner_handle(object);
  Registry& r = registry();
  try {
    std::lock_guard guard(r.lock);
    r.live.insert(object);
  } catch (...) {
    object->magic = 0;
    scorer->Release();
    delete object;
    return nullptr;
  }
  return object;
}

ScorerRef acquire_handle(const void* handle) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  TScoreObject* object = live_object(r, handle);
  if (object == nullptr) return {};
  // Must happen under the lock: otherwise a concurrent delete_handle could drop the last reference
  // between lookup and AddRef.
  object->scorer->AddRef();
  return {object, object->scorer};
}

void delete_handle(const void* handle) {
  Registry& r = registry();
  TScoreObject* object = nullptr;
  {
    std::lock_guard guard(r.lock);
    object = live_object(r, handle);
    if (object == nullptr) return;
    r.live.erase(handle);
    object->magic = 0;
  }
  // Only the call that erased the entry gets here, so the object is taken apart once and without
  // the lock.
  TScorerImpl* scorer = object->scorer;
  scorer->set_owner_handle(nullptr);
  scorer->SetCallback(nullptr, 0);  // no callback fires after deletion, even mid-replay
  object->scorer = nullptr;
  delete object;
  scorer->Release();  // a running replay holds its own reference
}

bool handle_callback(const void* handle, TScoreCallback& callback, std::int32_t& user) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  const TScoreObject* object = live_object(r, handle);
  if (object == nullptr) return false;
  callback = object->callback;
  user = object->callbackUser;
  return true;
}

}  // namespace Ostrel::Tennis
