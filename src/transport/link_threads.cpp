#include "transport/link_threads.h"

#include <atomic>
#include <condition_variable>
#include <new>
#include <thread>

#include "platform/fault_injection.h"
#include "platform/thread_start.h"

#include "transport/read_thread.h"
#include "transport/write_thread.h"

namespace sd {

class LinkThreads::Session {
 public:
  explicit Session(std::unique_ptr<Link> link)
      : link_(std::move(link)),
        pacer_(!link_->waits_on_device()),
        reader_(*link_, health_, pacer_),
        writer_(*link_, link_->queue_limit(), health_, pacer_) {}

  ~Session() {
    // Only reached with both threads joined or detached and ended.
    ReleaseLink();
  }

  static void Run(const std::shared_ptr<Session>& self, bool reader) {
    running_session_ = self.get();
    if (self->AwaitStart()) {
      if (reader) {
        self->reader_.Execute();
      } else {
        self->writer_.Execute();
      }
    }
    running_session_ = nullptr;
    // Stopped from one of its own threads: the last one out releases the link.
    if (self->threads_running_.fetch_sub(1) == 1 && self->stopped_from_inside_.load()) self->ReleaseLink();
  }

  void Configure(const TransportCallbacks& cb) {
    reader_.SetOnMessageReceived(cb.OnMessageReceived);
    reader_.SetOnCommsError(cb.OnCommsReadError);
    reader_.SetTag(cb.Tag);
    writer_.SetOnMessageSent(cb.OnMessageSent);
    writer_.SetOnCommsError(cb.OnCommsWriteError);
    writer_.SetTag(cb.Tag);
  }

  // Creates the reader, then the writer; both wait for Go before they touch
  // the link. When the writer cannot be created the reader leaves without a
  // single read and is joined: nothing of the session runs afterwards.
  bool CreateThreads(const std::shared_ptr<Session>& self) {
    if (!platform::StartThread(reader_thread_, [self] { Run(self, true); })) {
      threads_running_.store(0);
      return false;
    }
    if (!platform::StartThread(writer_thread_, [self] { Run(self, false); })) {
      threads_running_.fetch_sub(1);
      SetStart(false);
      reader_thread_.join();
      return false;
    }
    return true;
  }

  // Lets the threads run (they see the session already published as open).
  void Go() { SetStart(true); }

  bool OnOwnThread() const { return running_session_ == this; }

  // The normal close, from a thread that is not one of ours.
  void Shutdown() {
    std::lock_guard<std::mutex> joining(join_lock_);
    writer_.QuickTerminate();
    // The reader is told first: the interrupted link must not read as lost.
    reader_.Terminate();
    link_->interrupt();
    if (writer_thread_.joinable()) writer_thread_.join();
    if (reader_thread_.joinable()) reader_thread_.join();
    ReleaseLink();
  }

  // Close from a callback on one of our threads: ask both to stop, join later.
  void RequestStop() {
    stopped_from_inside_.store(true);
    writer_.QuickTerminate();
    reader_.Terminate();
    link_->interrupt();
    if (threads_running_.load() == 0) ReleaseLink();
  }

  void Join() {
    std::lock_guard<std::mutex> joining(join_lock_);
    if (writer_thread_.joinable()) writer_thread_.join();
    if (reader_thread_.joinable()) reader_thread_.join();
    ReleaseLink();
  }

  void Detach() {
    std::lock_guard<std::mutex> joining(join_lock_);
    if (writer_thread_.joinable()) writer_thread_.detach();
    if (reader_thread_.joinable()) reader_thread_.detach();
  }

  void ReleaseLink() {
    std::lock_guard<std::recursive_mutex> read_lock(reader_.ReadCritSec);
    std::lock_guard<std::recursive_mutex> write_lock(writer_.WriteCritSec);
    if (released_) return;
    released_ = true;
    writer_.LinkReleased();
    link_->release();
  }

  bool SetBaud(int baud) {
    std::lock_guard<std::recursive_mutex> read_lock(reader_.ReadCritSec);
    std::lock_guard<std::recursive_mutex> write_lock(writer_.WriteCritSec);
    if (released_) return false;
    return link_->set_speed(baud);
  }

  // A blocking send: an answer may follow, so a polling reader speeds up.
  LinkWriteResult WriteBlocking(const std::uint8_t* Data, std::size_t Count) {
    const LinkWriteResult result = writer_.WriteBlocking(Data, Count);
    if (result.ok) pacer_.RequestSent();
    return result;
  }

  bool Lost() const { return health_.Lost(); }

  TReadThread& reader() { return reader_; }
  TWriteThread& writer() { return writer_; }

 private:
  bool AwaitStart() {
    std::unique_lock<std::mutex> lock(start_lock_);
    start_changed_.wait(lock, [this] { return start_ != Start::kPending; });
    return start_ == Start::kGo;
  }

  void SetStart(bool go) {
    {
      std::lock_guard<std::mutex> lock(start_lock_);
      start_ = go ? Start::kGo : Start::kAbandon;
    }
    start_changed_.notify_all();
  }

  static thread_local const Session* running_session_;

  std::unique_ptr<Link> link_;
  LinkHealth health_;
  ReadPacer pacer_;
  TReadThread reader_;
  TWriteThread writer_;
  std::thread reader_thread_;
  std::thread writer_thread_;
  std::atomic<int> threads_running_{2};
  std::atomic<bool> stopped_from_inside_{false};
  bool released_ = false;  // guarded by both link locks
  std::mutex join_lock_;   // one thread at a time joins or detaches the threads

  enum class Start { kPending, kGo, kAbandon };
  std::mutex start_lock_;
  std::condition_variable start_changed_;
  Start start_ = Start::kPending;  // guarded by start_lock_
};

thread_local const LinkThreads::Session* LinkThreads::Session::running_session_ = nullptr;

LinkThreads::~LinkThreads() {
  Stop();
  std::shared_ptr<Session> retired;
  {
    std::lock_guard<std::mutex> lock(lock_);
    retired = std::move(retired_);
  }
  // Destroyed from a callback of our own thread: the threads finish on their own.
  if (retired) retired->Detach();
}

void LinkThreads::ReapRetired() {
  std::shared_ptr<Session> retired;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!retired_ || retired_->OnOwnThread()) return;
    retired = std::move(retired_);
  }
  retired->Join();
}

std::shared_ptr<LinkThreads::Session> LinkThreads::Current() {
  ReapRetired();
  std::lock_guard<std::mutex> lock(lock_);
  return active_;
}

bool LinkThreads::Start(std::unique_ptr<Link> link, const TransportCallbacks& callbacks) {
  Stop();
  if (!link) return false;
  std::shared_ptr<Session> session;
  try {
    if (platform::InjectedFailure(platform::Fault::kLinkAllocation)) throw std::bad_alloc();
    session = std::make_shared<Session>(std::move(link));
  } catch (const std::bad_alloc&) {
    return false;  // `link` (when not yet taken) releases the device as it goes
  }
  session->Configure(callbacks);
  if (!session->CreateThreads(session)) return false;  // the session releases the link as it goes
  {
    // Open before the first byte is read: a callback on the new threads finds
    // the transport open (its acknowledgements go out, a Close from it works).
    std::lock_guard<std::mutex> lock(lock_);
    active_ = session;
  }
  session->Go();
  return true;
}

void LinkThreads::Stop() {
  std::shared_ptr<Session> session;
  std::shared_ptr<Session> older;
  bool inside = false;
  {
    std::lock_guard<std::mutex> lock(lock_);
    session = active_;
  }
  // Nothing queued is sent from here on, before the transport reads as closed.
  if (session) session->writer().QuickTerminate();
  {
    // One step: the owner never sees the transport closed before the session is
    // retired, so it can always find (and join) it, even when it is being destroyed.
    std::lock_guard<std::mutex> lock(lock_);
    if (active_ == session) {
      active_.reset();
    } else {
      session.reset();  // closed meanwhile by another call
    }
    inside = session && session->OnOwnThread();
    if (inside) {
      older = std::move(retired_);
      retired_ = session;
    }
  }
  if (inside) {
    // From this point on `this` may be gone (the owner may destroy the transport
    // while this callback runs): only locals are used.
    session->RequestStop();
    if (older) older->Join();  // another session's threads: safe to wait for
    return;
  }
  if (session) session->Shutdown();
  ReapRetired();
}

bool LinkThreads::IsOpen() { return Current() != nullptr; }

bool LinkThreads::IsLost() {
  // No reaping here: this is asked from callbacks, with the owner's locks held.
  std::lock_guard<std::mutex> lock(lock_);
  return active_ && active_->Lost();
}

bool LinkThreads::SendMessage(const TRadarMessage* RadarMessage) {
  auto s = Current();
  return s && s->writer().SendMessage(RadarMessage);
}

std::optional<LinkWriteResult> LinkThreads::WriteBlocking(const std::uint8_t* Data, std::size_t Count) {
  auto s = Current();
  if (!s) return std::nullopt;
  return s->WriteBlocking(Data, Count);
}

std::optional<bool> LinkThreads::SetBaud(int Baud) {
  auto s = Current();
  if (!s) return std::nullopt;
  return s->SetBaud(Baud);
}

void LinkThreads::SetOnMessageReceived(TMessageReceivedCallback OnMessageReceived) {
  if (auto s = Current()) s->reader().SetOnMessageReceived(OnMessageReceived);
}

void LinkThreads::SetOnCommsReadError(TCommsErrorCallback OnCommsReadError) {
  if (auto s = Current()) s->reader().SetOnCommsError(OnCommsReadError);
}

void LinkThreads::SetOnMessageSent(TMessageSentCallback OnMessageSent) {
  if (auto s = Current()) s->writer().SetOnMessageSent(OnMessageSent);
}

void LinkThreads::SetOnCommsWriteError(TCommsErrorCallback OnCommsWriteError) {
  if (auto s = Current()) s->writer().SetOnCommsError(OnCommsWriteError);
}

void LinkThreads::SetTag(TransportTag Tag) {
  if (auto s = Current()) {
    s->reader().SetTag(Tag);
    s->writer().SetTag(Tag);
  }
}

}  // namespace sd
