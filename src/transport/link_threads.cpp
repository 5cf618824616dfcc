#include "transport/link_threads.h"

#include <atomic>
#include <thread>

#include "transport/read_thread.h"
#include "transport/write_thread.h"

namespace sd {

class LinkThreads::Session {
 public:
  explicit Session(std::unique_ptr<Link> link)
      : link_(std::move(link)), reader_(*link_), writer_(*link_, link_->queue_limit()) {}

  ~Session() {
    // Only reached with both threads joined or detached and ended.
    ReleaseLink();
  }

  static void Run(const std::shared_ptr<Session>& self, bool reader) {
    running_session_ = self.get();
    if (reader) {
      self->reader_.Execute();
    } else {
      self->writer_.Execute();
    }
    running_session_ = nullptr;
    // Stopped from one of its own threads: the last one out releases the link.
    if (self->threads_running_.fetch_sub(1) == 1 && self->stopped_from_inside_.load()) self->ReleaseLink();
  }

  void Launch(const std::shared_ptr<Session>& self, const TransportCallbacks& cb) {
    reader_.SetOnMessageReceived(cb.OnMessageReceived);
    reader_.SetOnCommsError(cb.OnCommsReadError);
    reader_.SetTag(cb.Tag);
    writer_.SetOnMessageSent(cb.OnMessageSent);
    writer_.SetOnCommsError(cb.OnCommsWriteError);
    writer_.SetTag(cb.Tag);
    reader_thread_ = std::thread(&Session::Run, self, true);
    writer_thread_ = std::thread(&Session::Run, self, false);
  }

  bool OnOwnThread() const { return running_session_ == this; }

  // The normal close, from a thread that is not one of ours.
  void Shutdown() {
    writer_.QuickTerminate();
    link_->interrupt();
    if (writer_thread_.joinable()) writer_thread_.join();
    reader_.Terminate();
    if (reader_thread_.joinable()) reader_thread_.join();
    ReleaseLink();
  }

  // Close from a callback on one of our threads: ask both to stop, join later.
  void RequestStop() {
    stopped_from_inside_.store(true);
    writer_.QuickTerminate();
    link_->interrupt();
    reader_.Terminate();
    if (threads_running_.load() == 0) ReleaseLink();
  }

  void Join() {
    if (writer_thread_.joinable()) writer_thread_.join();
    if (reader_thread_.joinable()) reader_thread_.join();
    ReleaseLink();
  }

  void Detach() {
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

  TReadThread& reader() { return reader_; }
  TWriteThread& writer() { return writer_; }

 private:
  static thread_local const Session* running_session_;

  std::unique_ptr<Link> link_;
  TReadThread reader_;
  TWriteThread writer_;
  std::thread reader_thread_;
  std::thread writer_thread_;
  std::atomic<int> threads_running_{2};
  std::atomic<bool> stopped_from_inside_{false};
  bool released_ = false;  // guarded by both link locks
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

void LinkThreads::Start(std::unique_ptr<Link> link, const TransportCallbacks& callbacks) {
  Stop();
  auto session = std::make_shared<Session>(std::move(link));
  session->Launch(session, callbacks);
  std::lock_guard<std::mutex> lock(lock_);
  active_ = std::move(session);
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

bool LinkThreads::SendMessage(const TRadarMessage* RadarMessage) {
  auto s = Current();
  return s && s->writer().SendMessage(RadarMessage);
}

std::optional<LinkWriteResult> LinkThreads::WriteBlocking(const std::uint8_t* Data, std::size_t Count) {
  auto s = Current();
  if (!s) return std::nullopt;
  return s->writer().WriteBlocking(Data, Count);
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
