/*
 * Plays the device end of a link from one service thread. Each pass polls a wake pipe and the
 * link, feeds the bytes read to the frame parser, answers the parsed frames, then serves the timed
 * events that are due. Answers without delay go straight into a batch of outgoing frames, while
 * delayed answers, shots and resends wait in one queue ordered by time. Frames are built and
 * logged under the mutex but written after its release, so a slow host does not block callers.
 * Other threads change the shared state under that mutex, or queue an event and wake the poll.
 */
#include "sim/simulator.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "protocol/frame_parser.h"
#include "sim/device_frame.h"
#include "sim/posix_link.h"
#include "sim/shot_payloads.h"

namespace sd::sim {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr int kWriteTimeoutMs = 1000;  // a host that reads nothing for this long is dropped
constexpr int kIdlePollMs = 1000;

class CollectingSink : public FrameSink {
 public:
  void frame_received(const TRadarMessage& m) override { frames.push_back(m); }
  void framing_error(int) override {}  // the device ignores broken frames, as the host does
  std::vector<TRadarMessage> frames;
};

}  // namespace

// One entry of the timer queue. Cancelling a shot or resend does not search the queue: the event
// stays there and is ignored when due if its generation or shot_id no longer matches the
// simulator's.
struct Simulator::Event {
  enum class Kind { Send, ShotStart, Resend };
  Kind kind = Kind::Send;
  TRadarMessage message{};
  bool is_answer = false;
  std::uint64_t generation = 0;  // ShotStart
  bool chain = false;            // ShotStart: an automatic shot that schedules the next
  std::unique_ptr<Shot> shot;    // ShotStart: this shot instead of the next of the set
  std::uint64_t shot_id = 0;     // Resend
  std::uint8_t type = 0;         // Resend
};

// The descriptors and parsing state of one link. The sink must stay declared before the parser,
// which is constructed with it. On a pty, conn is only an alias of the master descriptor that pty
// holds, so it must not be closed through conn.
struct Simulator::Link {
  bool is_tcp = false;
  TcpListener listener;
  PtyPair pty;
  int conn = -1;  // TCP: the connected socket; pty: the master
  WakePipe wake;
  CollectingSink sink;
  FrameParser parser{sink, FrameParser::kMaxRxSize};
};

// The dice take their seed from faults_, which works because the header declares faults_ before
// dice_.
Simulator::Simulator(DeviceState initial) : state_(std::move(initial)), dice_(faults_.seed) {}

Simulator::~Simulator() { stop(); }

int Simulator::start_tcp(const std::string& host, int port) {
  std::lock_guard<std::mutex> lock(mu_);
  if (started_) {
    error_ = "already started";
    return -1;
  }
  auto link = std::make_unique<Link>();
  link->is_tcp = true;
  // A failure here leaves link_ empty and started_ false, so the caller may try again, for example
  // with another port.
  if (!link->listener.open(host, port, error_)) return -1;
  const int bound = link->listener.port();
  link_ = std::move(link);
  started_ = true;
  started_at_ = Clock::now();
  // The thread starts while the lock is held, so its first pass waits at the mutex until this
  // function has returned. link_ is already set, because run() reads it before taking the lock.
  thread_ = std::thread([this] { run(); });
  return bound;
}

std::string Simulator::start_pty() {
  std::lock_guard<std::mutex> lock(mu_);
  if (started_) {
    error_ = "already started";
    return {};
  }
  auto link = std::make_unique<Link>();
  if (!link->pty.open(error_)) return {};
  link->conn = link->pty.master_fd();
  const std::string path = link->pty.slave_path();
  link_ = std::move(link);
  started_ = true;
  // A pty has no accept step, so it counts as connected from the start, and frames are written
  // whether or not a client has the slave path open.
  connected_ = true;
  connections_ = 1;
  started_at_ = Clock::now();
  thread_ = std::thread([this] { run(); });
  return path;
}

// The lock is released before the join because the service thread needs it to see stopping_;
// joining while holding it would deadlock. The descriptors are closed only after the join, when
// nothing polls them any more. stopping_ is never reset, so a second call returns at once.
void Simulator::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!started_ || stopping_) return;
    stopping_ = true;
  }
  link_->wake.wake();
  if (thread_.joinable()) thread_.join();
  if (link_->is_tcp) close_fd(link_->conn);
  link_->conn = -1;
  link_->listener.close();
  link_->pty.close();
  std::lock_guard<std::mutex> lock(mu_);
  connected_ = false;
  changed_locked();
}

std::string Simulator::last_error() const {
  std::lock_guard<std::mutex> lock(mu_);
  return error_;
}

DeviceState Simulator::state() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_;
}

void Simulator::set_shot_settings(const ShotSettings& settings) {
  std::lock_guard<std::mutex> lock(mu_);
  shots_ = settings;
  // The new set plays from its first shot, whatever position the old one had reached.
  next_shot_index_ = 0;
}

ShotSettings Simulator::shot_settings() const {
  std::lock_guard<std::mutex> lock(mu_);
  return shots_;
}

void Simulator::set_faults(const FaultConfig& faults) {
  std::lock_guard<std::mutex> lock(mu_);
  faults_ = faults;
  dice_.reseed(faults.seed);
}

void Simulator::set_responder(std::uint8_t msg_type, Responder responder) {
  std::lock_guard<std::mutex> lock(mu_);
  // Responders are keyed by the low seven bits, the same form in which handle_frame() looks up a
  // request.
  responders_[msg_type & 0x7F] = std::move(responder);
}

void Simulator::clear_responder(std::uint8_t msg_type) {
  std::lock_guard<std::mutex> lock(mu_);
  responders_.erase(msg_type & 0x7F);
}

void Simulator::trigger_shot() {
  Event e;
  e.kind = Event::Kind::ShotStart;
  std::lock_guard<std::mutex> lock(mu_);
  e.generation = shot_generation_;
  schedule(Clock::now(), std::move(e));
}

void Simulator::trigger_shot(const Shot& shot) {
  Event e;
  e.kind = Event::Kind::ShotStart;
  // The event keeps its own copy, so the caller's shot need not outlive this call.
  e.shot = std::make_unique<Shot>(shot);
  std::lock_guard<std::mutex> lock(mu_);
  e.generation = shot_generation_;
  schedule(Clock::now(), std::move(e));
}

void Simulator::send_message(const TRadarMessage& message) {
  Event e;
  e.message = message;
  std::lock_guard<std::mutex> lock(mu_);
  schedule(Clock::now(), std::move(e));
}

std::vector<LoggedFrame> Simulator::frame_log() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

void Simulator::clear_log() {
  std::lock_guard<std::mutex> lock(mu_);
  log_.clear();
}

// Counts what the log still holds, so clear_log() and trimming at the log limit lower the result.
int Simulator::count(LoggedFrame::Direction direction, std::uint8_t msg_type) const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const LoggedFrame& f) {
    return f.direction == direction && f.type() == (msg_type & 0x7F);
  }));
}

void Simulator::set_log_limit(std::size_t entries) {
  std::lock_guard<std::mutex> lock(mu_);
  log_limit_ = entries;
}

void Simulator::append_log_locked(const LoggedFrame& entry) {
  // Drops a little over half at once, so that a full log does not shift its entries on every
  // append. With a limit of 8 and 8 entries, 8 / 2 + 1 = 5 go, and the new one makes 4. A limit of
  // 1 also works: 1 / 2 + 1 = 1 entry goes.
  if (log_limit_ > 0 && log_.size() >= log_limit_)
    log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(log_.size() / 2 + 1));
  log_.push_back(entry);
  if (log_listener_) log_listener_(entry);
  changed_locked();
}

void Simulator::set_log_listener(std::function<void(const LoggedFrame&)> listener) {
  std::lock_guard<std::mutex> lock(mu_);
  log_listener_ = std::move(listener);
}

bool Simulator::connected() const {
  std::lock_guard<std::mutex> lock(mu_);
  return connected_;
}

int Simulator::connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return connections_;
}

// The change counter is read before the predicate runs. A change that lands between the predicate
// and the wait then makes changes_ differ from seen, and the wait ends at once instead of missing
// it. At the deadline the predicate gets one last try.
bool Simulator::wait_for(const std::function<bool()>& predicate, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard<std::mutex> lock(mu_);
      seen = changes_;
    }
    if (predicate()) return true;
    std::unique_lock<std::mutex> lock(mu_);
    if (!changed_cv_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
      lock.unlock();
      return predicate();
    }
  }
}

// Needs mu_ held. wait_for() notices only changes that pass through here.
void Simulator::changed_locked() {
  ++changes_;
  changed_cv_.notify_all();
}

// Needs mu_ held. The sequence number in the key keeps events with equal times in the order they
// were scheduled. The wake ends a poll whose timeout was computed without this event; before a
// start there is no link, and the event just waits in the queue.
void Simulator::schedule(Clock::time_point when, Event e) {
  events_.emplace(std::make_pair(when, event_seq_++), std::make_unique<Event>(std::move(e)));
  if (link_) link_->wake.wake();
}

Clock::time_point Simulator::next_event_time() const {
  return events_.empty() ? Clock::now() + milliseconds(kIdlePollMs) : events_.begin()->first.first;
}

// ---- service thread -----------------------------------------------------------

void Simulator::run() {
  Link& link = *link_;
  std::uint8_t buf[4096];
  std::vector<Outgoing> out;
  for (;;) {
    int timeout_ms;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) break;
      // The cast drops fractions of a millisecond, so one is added to avoid waking too early: 2.7
      // ms left becomes 2 + 1 = 3.
      const auto wait = std::chrono::duration_cast<milliseconds>(next_event_time() - Clock::now()).count() + 1;
      timeout_ms = static_cast<int>(std::clamp<long long>(wait, 0, kIdlePollMs));
      // The added millisecond would delay an event that is already due: 0.4 ms late is cut to 0
      // and then becomes 1. This sets the timeout back to 0.
      if (events_.empty() == false && events_.begin()->first.first <= Clock::now()) timeout_ms = 0;
    }
    pollfd fds[2] = {{link.wake.read_fd(), POLLIN, 0}, {-1, POLLIN, 0}};
    // The listener is polled only while no host is connected, which is what limits TCP to one
    // connection at a time. Further hosts stay in the listen backlog until this one ends.
    const bool listening = link.is_tcp && link.conn < 0;
    fds[1].fd = listening ? link.listener.fd() : link.conn;
    ::poll(fds, 2, timeout_ms);
    if (fds[0].revents != 0) link.wake.drain();

    if (listening && (fds[1].revents & POLLIN) != 0) {
      link.conn = link.listener.accept_connection();
      if (link.conn >= 0) {
        // Half a frame left by the previous host must not be joined to the first bytes of this
        // one.
        link.parser.reset();
        std::lock_guard<std::mutex> lock(mu_);
        connected_ = true;
        ++connections_;
        frames_this_connection_ = 0;
        changed_locked();
      }
    } else if (!listening && fds[1].revents != 0) {
      const ssize_t n = ::read(link.conn, buf, sizeof buf);
      if (n > 0) {
        link.parser.feed(buf, static_cast<std::size_t>(n));
      } else if (link.is_tcp && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
        close_connection();
      }
    }

    if (!link.sink.frames.empty()) {
      std::lock_guard<std::mutex> lock(mu_);
      for (const TRadarMessage& m : link.sink.frames) handle_frame(m, out);
      link.sink.frames.clear();
    }
    // Written before the events are served, so a connection lost here is already marked as such
    // when queue_send_locked() runs for them.
    write_out(out);
    {
      std::lock_guard<std::mutex> lock(mu_);
      serve_events(out);
    }
    write_out(out);
  }
}

// Runs with mu_ held, and so does the responder it calls. The frame is logged first, so that it
// precedes its answers in the log.
void Simulator::handle_frame(const TRadarMessage& m, std::vector<Outgoing>& out) {
  LoggedFrame entry;
  entry.direction = LoggedFrame::Direction::Received;
  entry.time = Clock::now();
  entry.message = m;
  append_log_locked(entry);

  const std::uint8_t type = m.MsgType & 0x7F;
  if (type == MSG_ACKED) {  // the host's acknowledgement of a shot result: 10 54 or 10 68
    if (m.Size >= 2) {
      // The second data byte names the result type being acknowledged, which is also the key of
      // pending_results_. An acknowledgement for a type with nothing pending has no effect.
      const auto it = pending_results_.find(m.Data[1]);
      // The dice are rolled only when the fault is asked for: other faults keep their sequence.
      const bool lost = faults_.lose_ack > 0 && dice_.roll(faults_.lose_ack);
      if (it != pending_results_.end() && !lost) it->second.acked = true;
    }
    return;
  }

  const auto r = responders_.find(type);
  Outcome outcome = r != responders_.end() ? r->second(state_, m) : handle_request(state_, m);

  if (outcome.shot == Outcome::ShotAction::Cancel) {
    // Shots still in the queue carry the old number and are skipped when they come due.
    ++shot_generation_;
  } else if (outcome.shot == Outcome::ShotAction::Start &&
             (shots_.shoot_after_arm || shots_.auto_interval.count() > 0)) {
    // Without a shot on arming, repeated shots start one interval after it.
    Event e;
    e.kind = Event::Kind::ShotStart;
    // Raising the generation first also drops a shot left over from an earlier arm, so arming
    // twice quickly gives one chain, not two.
    e.generation = ++shot_generation_;
    e.chain = true;
    schedule(Clock::now() + (shots_.shoot_after_arm ? shots_.delay : shots_.auto_interval), std::move(e));
  }

  const bool faulty = faults_.answer_fault_types.empty() || faults_.answer_fault_types.count(type) != 0;
  for (Reply& reply : outcome.replies) {
    if (faulty && dice_.roll(faults_.drop_answer)) continue;
    const int copies = faulty && dice_.roll(faults_.duplicate_answer) ? 2 : 1;
    // The change is made in the reply itself, so both copies of a duplicated answer carry the
    // wrong sender.
    if (faulty && dice_.roll(faults_.wrong_sender))
      reply.message.From = reply.message.From == ID_AVR ? ID_DSP : ID_AVR;
    if (faulty && dice_.roll(faults_.delay_answer)) reply.delay += faults_.answer_delay;
    for (int i = 0; i < copies; ++i) {
      // An answer without delay skips the queue, so it can go out before a delayed one that
      // precedes it in the list.
      if (reply.delay.count() <= 0) {
        queue_send_locked(reply.message, true, out);
      } else {
        Event e;
        e.message = reply.message;
        e.is_answer = true;
        schedule(Clock::now() + reply.delay, std::move(e));
      }
    }
  }
}

// Needs mu_ held. The time is read once, so events that come due while this loop runs wait for the
// next pass and the loop cannot chase the clock.
void Simulator::serve_events(std::vector<Outgoing>& out) {
  const auto now = Clock::now();
  while (!events_.empty() && events_.begin()->first.first <= now) {
    std::unique_ptr<Event> e = std::move(events_.begin()->second);
    events_.erase(events_.begin());
    switch (e->kind) {
      case Event::Kind::Send:
        queue_send_locked(e->message, e->is_answer, out);
        break;
      case Event::Kind::ShotStart:
        if (e->generation != shot_generation_) break;  // disarmed or re-armed since
        start_shot_locked(e->shot.get());
        // Checked after the shot, because start_shot_locked() may have disarmed the device. With a
        // delay of 300 ms and an interval of 1000 ms, shots start about 300, 1300 and 2300 ms
        // after arming.
        if (e->chain && !shots_.disarm_after_shot && state_.armed && shots_.auto_interval.count() > 0) {
          Event next;
          next.kind = Event::Kind::ShotStart;
          next.generation = e->generation;
          next.chain = true;
          schedule(now + shots_.auto_interval, std::move(next));
        }
        break;
      case Event::Kind::Resend: {
        const auto it = pending_results_.find(e->type);
        if (it == pending_results_.end()) break;
        PendingResult& p = it->second;
        // A newer shot replaces the pending entry of its type, so the id check stops the resends
        // of the older one. With 3 resends at 250 ms, an unacknowledged result goes out at about
        // 0, 250, 500 and 750 ms.
        if (p.shot_id != e->shot_id || p.acked || p.resends_left <= 0) break;
        --p.resends_left;
        queue_send_locked(p.message, false, out);
        if (p.resends_left > 0) {
          Event next;
          next.kind = Event::Kind::Resend;
          next.type = e->type;
          next.shot_id = e->shot_id;
          schedule(now + shots_.resend_interval, std::move(next));
        }
        break;
      }
    }
  }
}

// Needs mu_ held. Only the last branch advances the cycle, so an explicit or fixed shot leaves the
// next one in turn unchanged. A fixed index outside the set falls back to cycling: with 3 shots,
// position 4 gives 4 % 3 = 1, the second shot.
void Simulator::start_shot_locked(const Shot* explicit_shot) {
  const std::vector<Shot>& set = shots_.shots.empty() ? builtin_shots() : shots_.shots;
  Shot shot;
  if (explicit_shot != nullptr) {
    shot = *explicit_shot;
  } else if (shots_.fixed_index >= 0 && static_cast<std::size_t>(shots_.fixed_index) < set.size()) {
    shot = set[static_cast<std::size_t>(shots_.fixed_index)];
  } else {
    shot = set[next_shot_index_++ % set.size()];
  }
  const std::uint32_t total = ++state_.shot_count;
  state_.last_shot = shot;
  state_.has_last_shot = true;

  // Stays 0 when the parameter is absent, and then the settings alone decide which optional parts
  // are sent.
  std::int32_t flags = 0;
  if (const auto it = state_.dsp_dynamic.find(DPRM_PROCESS_FLAGS); it != state_.dsp_dynamic.end())
    flags = it->second.int_value;

  std::vector<TRadarMessage> parts;
  if ((shots_.send_track || (flags & PF_SEND_REALTIME_PRC) != 0) && !shot.track.empty()) {
    parts.push_back(track_header_message(shot));
    for (const TRadarMessage& b : track_block_messages(shot)) parts.push_back(b);
  }
  if (shots_.send_results2) parts.push_back(dist_results2_message(shot, total));
  if (shots_.send_results) parts.push_back(dist_results_message(shot, total));
  if (shots_.send_club) parts.push_back(club_results_message(shot));
  if (shots_.send_speed_profile || (flags & PF_SEND_CLUB_SPEED_PROFILE) != 0) parts.push_back(speed_profile_message(shot));
  if (shots_.send_spin || (flags & PF_SEND_FM_SPIN_INFO) != 0) parts.push_back(spin_table_message(shot));

  const std::uint64_t id = ++next_shot_id_;
  // Even the first part goes through the queue, and each later one is due part_gap after the one
  // before: with 5 ms, at 0, 5 and 10 ms.
  auto when = Clock::now();
  for (const TRadarMessage& m : parts) {
    Event e;
    e.message = m;
    schedule(when, std::move(e));
    const std::uint8_t type = m.MsgType & 0x7F;
    if (type == MSG_DIST_RESULTS || type == MSG_DIST_RESULTS2) {
      // Replaces the entry of the previous shot, including its acked mark, so an old
      // acknowledgement does not silence this result.
      pending_results_[type] = PendingResult{id, m, shots_.resend_count, false};
      if (shots_.resend_count > 0) {
        Event r;
        r.kind = Event::Kind::Resend;
        r.type = type;
        r.shot_id = id;
        schedule(when + shots_.resend_interval, std::move(r));
      }
    }
    when += shots_.part_gap;
  }
  if (shots_.disarm_after_shot) state_.armed = false;
  changed_locked();
}

void Simulator::queue_send_locked(const TRadarMessage& m, bool is_answer, std::vector<Outgoing>& out) {
  if (!connected_) return;  // nobody listens: the frame is lost, as on a real link
  Outgoing o;
  // A message that cannot be encoded is dropped without a log entry.
  if (!encode_device_frame(m, o.bytes)) return;
  o.entry.direction = LoggedFrame::Direction::Sent;
  o.entry.time = Clock::now();
  o.entry.message = m;
  if (m.Size > 0) o.entry.message.MsgType |= IS_DATA;
  o.entry.is_answer = is_answer;
  // The checksum is spoiled while the buffer holds nothing but the frame; garbage goes in front
  // afterwards.
  if (dice_.roll(faults_.corrupt_checksum)) {
    corrupt_frame_checksum(o.bytes);
    o.entry.corrupted = true;
  }
  if (dice_.roll(faults_.garbage)) {
    const std::vector<std::uint8_t> g = dice_.garbage(faults_.garbage_max_bytes);
    o.bytes.insert(o.bytes.begin(), g.begin(), g.end());
    o.entry.garbage_bytes = static_cast<int>(g.size());
  }
  if (dice_.roll(faults_.split_writes)) {
    o.chunk = std::max(1, faults_.split_max_chunk);
    o.pause = std::chrono::microseconds(300);
    // Rounds up, as the last piece may be short: 20 bytes in pieces of 6 give (20 + 5) / 6 = 4
    // writes.
    o.entry.writes = static_cast<int>((o.bytes.size() + static_cast<std::size_t>(o.chunk) - 1) /
                                      static_cast<std::size_t>(o.chunk));
  }
  ++frames_this_connection_;
  // The frame that reaches the limit is still written in full, and the connection closes after it.
  o.close_after = link_->is_tcp && faults_.close_after_frames > 0 &&
                  frames_this_connection_ >= faults_.close_after_frames;
  append_log_locked(o.entry);
  out.push_back(std::move(o));
}

// Must be called without mu_: a write can block up to its timeout, the pauses sleep, and
// close_connection() takes the lock itself. Once the connection is gone the rest of the batch is
// discarded, although its frames are already in the log.
void Simulator::write_out(std::vector<Outgoing>& out) {
  Link& link = *link_;
  for (Outgoing& o : out) {
    if (link.conn < 0) break;
    bool ok = true;
    if (o.chunk <= 0) {
      ok = write_all(link.conn, link.is_tcp, o.bytes.data(), o.bytes.size(), kWriteTimeoutMs);
    } else {
      for (std::size_t at = 0; ok && at < o.bytes.size(); at += static_cast<std::size_t>(o.chunk)) {
        const std::size_t n = std::min(o.bytes.size() - at, static_cast<std::size_t>(o.chunk));
        ok = write_all(link.conn, link.is_tcp, o.bytes.data() + at, n, kWriteTimeoutMs);
        std::this_thread::sleep_for(o.pause);  // pacing of a slow link, so the pieces arrive apart
      }
    }
    if ((!ok && link.is_tcp) || o.close_after) close_connection();
  }
  out.clear();
}

void Simulator::close_connection() {
  Link& link = *link_;
  if (!link.is_tcp) return;
  close_fd(link.conn);
  link.parser.reset();
  // Requests that were parsed but not yet handled go with the connection, so the next host does
  // not get their answers.
  link.sink.frames.clear();
  std::lock_guard<std::mutex> lock(mu_);
  connected_ = false;
  changed_locked();
}

}  // namespace sd::sim
