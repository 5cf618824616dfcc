// A stand-in for the USB vendor library, one generation per build
// (SUBSTITUTE_GENERATION 2 or 3). Its devices are TCP connections to the
// device simulator, so the transport runs end to end over "USB". Statuses
// are scriptable per call; calls are counted and logged.
// SUBSTITUTE_WITHOUT_LINE_CONTROL builds a copy that lacks SI_SetLineControl.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "transport/usb/test/substitute_control.h"
#include "transport/usb/usbxp_api.h"

// C linkage keeps the names unmangled, so a lookup by plain name finds them; default visibility
// exports them even from a build that hides symbols.
#define SUBSTITUTE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace sd::usbxp;

namespace {

// Bounds one whole write, however many sends it takes. SI_SetTimeouts does not change it.
constexpr int kWriteDeadlineMs = 500;

// Owns one socket. It is held by shared_ptr, so a read or write still running on another thread
// keeps the descriptor open when the handle is closed meanwhile.
struct Connection {
  int fd = -1;
  ~Connection() {
    if (fd >= 0) ::close(fd);
  }
};

// The position in State::devices is the device number that callers pass.
struct Device {
  std::string product;
  int port = 0;
};

// One queue entry: a value to hand out for the next `calls` calls. The queue state and short write
// queues reuse it, with status holding their own kind of value.
struct Script {
  std::int32_t status = 0;
  std::int32_t calls = 0;
};

// Everything the library knows, shared by the entry points and the control functions. Each access
// is made with lock held; socket reads and writes run outside it.
struct State {
  std::mutex lock;
  std::condition_variable called;  // a count went up
  std::vector<Device> devices;
  std::map<std::uintptr_t, std::shared_ptr<Connection>> open;  // by handle value
  // Starts above zero, so an ordinary open does not yield a null handle. A reset leaves it alone,
  // so a handle from before the reset does not come to mean a new connection.
  std::uintptr_t next_handle = 0x100;
  std::map<std::string, std::deque<Script>> scripts;
  std::deque<Script> queue_states;
  std::deque<Script> short_writes;  // status: the byte limit
  // Makes the next SI_Open hand out scripted_handle, whatever value that holds, zero or not.
  bool zero_handle_next = false;
  std::uintptr_t scripted_handle = 0;
  // A negative value means that the real number of devices is reported.
  std::int32_t reported_count = -1;
  std::map<std::string, int> counts;
  std::string log;
};

// Built on first use, which C++ makes thread safe, and shared by all callers of this loaded copy.
State& state() {
  static State s;
  return s;
}

// Counts the call and takes its scripted status, if any. Caller holds the lock.
bool scripted(State& s, const char* entry, std::int32_t& status) {
  // The count rises before any script is looked at, so calls answered by a script count too.
  ++s.counts[entry];
  s.called.notify_all();
  auto it = s.scripts.find(entry);
  if (it == s.scripts.end() || it->second.empty()) return false;
  status = it->second.front().status;
  // An entry for 3 calls goes 3, 2, 1 and is removed as the third call takes it.
  if (--it->second.front().calls <= 0) it->second.pop_front();
  // A pass-through entry uses up one of its calls but lets the function go on. Pass-through for 2
  // calls followed by an error for 1 therefore fails the third call.
  return status != kSubstitutePassThrough;
}

// Leaves value untouched when nothing is queued, so callers preset -1 to mean "not scripted". The
// caller holds the lock.
bool take(std::deque<Script>& q, std::int32_t& value) {
  if (q.empty()) return false;
  value = q.front().status;
  if (--q.front().calls <= 0) q.pop_front();
  return true;
}

void log_line(State& s, const std::string& line) {
  // Once the log has reached 64 KiB further lines are dropped, while the call counts go on.
  if (s.log.size() < 64 * 1024) s.log += line + "\n";
}

// Handle values depend on how many opens came before, so the log shows "h" for an open handle and
// "?" for any other, which keeps its text the same from run to run.
std::string handle_text(State& s, SI_HANDLE h) {
  return s.open.count(reinterpret_cast<std::uintptr_t>(h)) != 0 ? "h" : "?";
}

// Call with the lock held. The returned copy keeps the connection alive after the lock is
// released; it is null for an unknown handle.
std::shared_ptr<Connection> find(State& s, SI_HANDLE h) {
  auto it = s.open.find(reinterpret_cast<std::uintptr_t>(h));
  return it == s.open.end() ? nullptr : it->second;
}

// Returns a connected descriptor that the caller owns, or -1 with nothing left open.
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // Without TCP_NODELAY small commands could be held back to be merged with later ones, which
  // would delay the exchange.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Takes the script and the connection under the lock, then receives without it, so a read does not
// hold up calls on other threads.
SI_STATUS do_read(SI_HANDLE h, void* buffer, std::uint32_t n, std::uint32_t* returned) {
  State& s = state();
  std::shared_ptr<Connection> c;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    std::int32_t status = 0;
    // Cleared before the script is taken, so a scripted status also comes with a count of 0.
    if (returned != nullptr) *returned = 0;
    if (scripted(s, "SI_Read", status)) return status;
    c = find(s, h);
  }
  if (!c || buffer == nullptr || returned == nullptr) return SI_INVALID_HANDLE;
  // Does not wait: with nothing received yet the call returns a timeout at once, and pacing is
  // left to the caller.
  const ssize_t r = ::recv(c->fd, buffer, n, MSG_DONTWAIT);
  if (r > 0) {
    *returned = static_cast<std::uint32_t>(r);
    return SI_SUCCESS;
  }
  // An empty socket or an interrupted call is only a timeout. A result of 0, which recv gives once
  // the peer has closed, falls through to the read error.
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return SI_READ_TIMED_OUT;
  return SI_READ_ERROR;  // the device went away
}

// Sends until all bytes are out, the deadline passes or the socket fails; in each of these cases
// *written tells how many bytes went out.
SI_STATUS do_write(SI_HANDLE h, const void* buffer, std::uint32_t n, std::uint32_t* written) {
  State& s = state();
  std::shared_ptr<Connection> c;
  std::int32_t limit = -1;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    std::int32_t status = 0;
    if (written != nullptr) *written = 0;
    if (scripted(s, "SI_Write", status)) return status;
    c = find(s, h);
    // Reached only when no scripted status answered the call, so such a call does not use up a
    // short write.
    take(s.short_writes, limit);
  }
  if (!c || (buffer == nullptr && n > 0) || written == nullptr) return SI_INVALID_HANDLE;
  // From here n is the reduced size, and reaching it counts as success: 10 bytes with a limit of 4
  // send 4, report 4 and return SI_SUCCESS.
  if (limit >= 0) n = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(limit));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteDeadlineMs);
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  while (done < n) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error code; without it SIGPIPE
    // could end the test process.
    const ssize_t r = ::send(c->fd, p + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      done += static_cast<std::uint32_t>(r);
      continue;
    }
    // A full send buffer or an interruption is worth another try; other errors end the loop with
    // the bytes sent so far.
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
    // Worked out anew on each turn, so repeated waits together stay within the one deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      *written = done;
      return SI_WRITE_TIMED_OUT;
    }
    // Waits for room in the send buffer. The result is not needed, since the loop tries the send
    // again and checks the deadline itself.
    pollfd pfd{c->fd, POLLOUT, 0};
    ::poll(&pfd, 1, static_cast<int>(left.count()));
  }
  *written = done;
  return done == n ? SI_SUCCESS : SI_WRITE_ERROR;
}

// Both generations close through here; by_address affects only the log, "SI_Close(&h)" for
// generation 2 and "SI_Close(h)" for 3.
SI_STATUS do_close(SI_HANDLE h, bool by_address) {
  State& s = state();
  // Declared before the lock guard and so destroyed after it: if this is the last owner, the
  // socket closes with the lock already released.
  std::shared_ptr<Connection> c;
  std::lock_guard<std::mutex> lock(s.lock);
  std::int32_t status = 0;
  // Taken before the erase below, after which the handle would be logged as "?".
  const std::string text = handle_text(s, h);
  log_line(s, std::string("SI_Close(") + (by_address ? "&" : "") + text + ")");
  // A scripted status returns before the erase, so the handle stays open.
  if (scripted(s, "SI_Close", status)) return status;
  auto it = s.open.find(reinterpret_cast<std::uintptr_t>(h));
  if (it == s.open.end()) return SI_INVALID_HANDLE;
  c = std::move(it->second);  // the socket closes with the last user
  s.open.erase(it);
  return SI_SUCCESS;
}

}  // namespace

// ---- The vendor library's entry points ----------------------------------------

SUBSTITUTE_EXPORT SI_STATUS SI_GetNumDevices(std::uint32_t* NumDevices) {
  // Logging and counting come before the argument checks, so a call with a bad argument still
  // shows up in both.
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  log_line(s, "SI_GetNumDevices()");
  std::int32_t status = 0;
  if (scripted(s, "SI_GetNumDevices", status)) return status;
  if (NumDevices == nullptr) return SI_INVALID_PARAMETER;
  *NumDevices = s.reported_count >= 0 ? static_cast<std::uint32_t>(s.reported_count)
                                      : static_cast<std::uint32_t>(s.devices.size());
  return SI_SUCCESS;
}

SUBSTITUTE_EXPORT SI_STATUS SI_GetProductString(std::uint32_t DeviceNum, void* DeviceString, std::uint32_t Flags) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  log_line(s, "SI_GetProductString(" + std::to_string(DeviceNum) + ", " + std::to_string(Flags) + ")");
  std::int32_t status = 0;
  if (scripted(s, "SI_GetProductString", status)) return status;
  if (DeviceNum >= s.devices.size()) return SI_DEVICE_NOT_FOUND;
  if (DeviceString == nullptr) return SI_INVALID_PARAMETER;
  // A text of SI_DEVICE_STRING_BYTES or more fills the buffer without a terminator.
  const std::string& text = s.devices[DeviceNum].product;
  // The count includes the terminator when it fits: "Radar" copies 6 bytes.
  const std::size_t n = std::min<std::size_t>(text.size() + 1, SI_DEVICE_STRING_BYTES);
  std::memcpy(DeviceString, text.c_str(), n);
  return SI_SUCCESS;
}

SUBSTITUTE_EXPORT SI_STATUS SI_Open(std::uint32_t DeviceNum, SI_HANDLE* Handle) {
  State& s = state();
  int port = 0;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    log_line(s, "SI_Open(" + std::to_string(DeviceNum) + ")");
    std::int32_t status = 0;
    if (scripted(s, "SI_Open", status)) return status;
    if (Handle == nullptr) return SI_INVALID_PARAMETER;
    // The scripted handle is used once and skips the device number check. It is not entered in
    // s.open, so later calls with it find no connection unless the value equals an open one.
    if (s.zero_handle_next) {
      s.zero_handle_next = false;
      *Handle = reinterpret_cast<SI_HANDLE>(s.scripted_handle);
      return SI_SUCCESS;
    }
    if (DeviceNum >= s.devices.size()) return SI_DEVICE_NOT_FOUND;
    // Copied out under the lock, so that connecting can run without it and the device list may
    // change meanwhile.
    port = s.devices[DeviceNum].port;
  }
  auto c = std::make_shared<Connection>();
  c->fd = connect_to(port);
  if (c->fd < 0) return SI_DEVICE_IO_FAILED;
  // Locked again only to register the connection. On a failed connect nothing has been entered and
  // *Handle is unchanged.
  std::lock_guard<std::mutex> lock(s.lock);
  const std::uintptr_t id = s.next_handle++;
  s.open[id] = std::move(c);
  *Handle = reinterpret_cast<SI_HANDLE>(id);
  return SI_SUCCESS;
}

#if SUBSTITUTE_GENERATION == 2
// This generation takes the address of the handle. A null address is refused before the call is
// logged or counted, and the caller's variable is not cleared.
SUBSTITUTE_EXPORT SI_STATUS SI_Close(SI_HANDLE* Handle) {
  if (Handle == nullptr) return SI_INVALID_HANDLE;
  return do_close(*Handle, true);
}
SUBSTITUTE_EXPORT SI_STATUS SI_Read(SI_HANDLE Handle, void* Buffer, std::uint32_t BytesToRead,
                                    std::uint32_t* BytesReturned) {
  return do_read(Handle, Buffer, BytesToRead, BytesReturned);
}
SUBSTITUTE_EXPORT SI_STATUS SI_Write(SI_HANDLE Handle, const void* Buffer, std::uint32_t BytesToWrite,
                                     std::uint32_t* BytesWritten) {
  return do_write(Handle, Buffer, BytesToWrite, BytesWritten);
}
#else
SUBSTITUTE_EXPORT SI_STATUS SI_Close(SI_HANDLE Handle) { return do_close(Handle, false); }
SUBSTITUTE_EXPORT SI_STATUS SI_Read(SI_HANDLE Handle, void* Buffer, std::uint32_t BytesToRead,
                                    std::uint32_t* BytesReturned, void* Overlapped) {
  // Only synchronous calls are served. The refusal comes before do_read, so it is not counted and
  // uses up no script.
  if (Overlapped != nullptr) return SI_INVALID_PARAMETER;
  return do_read(Handle, Buffer, BytesToRead, BytesReturned);
}
SUBSTITUTE_EXPORT SI_STATUS SI_Write(SI_HANDLE Handle, const void* Buffer, std::uint32_t BytesToWrite,
                                     std::uint32_t* BytesWritten, void* Overlapped) {
  if (Overlapped != nullptr) return SI_INVALID_PARAMETER;
  return do_write(Handle, Buffer, BytesToWrite, BytesWritten);
}
#endif

// Takes no handle and only logs the values; reads and writes here behave the same whatever is set.
SUBSTITUTE_EXPORT SI_STATUS SI_SetTimeouts(std::uint32_t ReadTimeout, std::uint32_t WriteTimeout) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  log_line(s, "SI_SetTimeouts(" + std::to_string(ReadTimeout) + ", " + std::to_string(WriteTimeout) + ")");
  std::int32_t status = 0;
  if (scripted(s, "SI_SetTimeouts", status)) return status;
  return SI_SUCCESS;
}

SUBSTITUTE_EXPORT SI_STATUS SI_CheckRXQueue(SI_HANDLE Handle, std::uint32_t* NumBytesInQueue,
                                            std::uint32_t* QueueStatus) {
  State& s = state();
  std::shared_ptr<Connection> c;
  std::int32_t queue_state = -1;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    std::int32_t status = 0;
    if (scripted(s, "SI_CheckRXQueue", status)) return status;
    c = find(s, Handle);
    // Taken only by calls that no scripted status has answered, so the two kinds of script do not
    // use each other up.
    take(s.queue_states, queue_state);
  }
  if (!c) return SI_INVALID_HANDLE;
  if (NumBytesInQueue == nullptr || QueueStatus == nullptr) return SI_INVALID_PARAMETER;
  int queued = 0;
  // FIONREAD gives the bytes waiting in the socket without reading them. A scripted queue state
  // replaces only the status; the byte count stays the real one.
  if (::ioctl(c->fd, FIONREAD, &queued) != 0) queued = 0;
  *NumBytesInQueue = static_cast<std::uint32_t>(queued);
  *QueueStatus = queue_state >= 0 ? static_cast<std::uint32_t>(queue_state) : (queued > 0 ? SI_RX_READY : SI_RX_EMPTY);
  return SI_SUCCESS;
}

// A TCP link has no baud rate, so the value is only logged and the handle checked.
SUBSTITUTE_EXPORT SI_STATUS SI_SetBaudRate(SI_HANDLE Handle, std::uint32_t BaudRate) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  log_line(s, "SI_SetBaudRate(" + handle_text(s, Handle) + ", " + std::to_string(BaudRate) + ")");
  std::int32_t status = 0;
  if (scripted(s, "SI_SetBaudRate", status)) return status;
  return find(s, Handle) ? SI_SUCCESS : SI_INVALID_HANDLE;
}

#ifndef SUBSTITUTE_WITHOUT_LINE_CONTROL
SUBSTITUTE_EXPORT SI_STATUS SI_SetLineControl(SI_HANDLE Handle, std::uint16_t LineControl) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  // Holds "0x", four hexadecimal digits and the terminator, 7 bytes in all; a 16-bit value needs
  // no more digits.
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", LineControl);
  log_line(s, "SI_SetLineControl(" + handle_text(s, Handle) + ", " + text + ")");
  std::int32_t status = 0;
  if (scripted(s, "SI_SetLineControl", status)) return status;
  return find(s, Handle) ? SI_SUCCESS : SI_INVALID_HANDLE;
}
#endif

SUBSTITUTE_EXPORT SI_STATUS SI_SetFlowControl(SI_HANDLE Handle, std::uint8_t CTS_MaskCode, std::uint8_t RTS_MaskCode,
                                              std::uint8_t DTR_MaskCode, std::uint8_t DSR_MaskCode,
                                              std::uint8_t DCD_MaskCode, std::int32_t FlowXonXoff) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  // The logged handle text is worked out before any script applies. to_string promotes the 8-bit
  // codes to int, so they appear as numbers and not as characters.
  log_line(s, "SI_SetFlowControl(" + handle_text(s, Handle) + ", " + std::to_string(CTS_MaskCode) + ", " +
                  std::to_string(RTS_MaskCode) + ", " + std::to_string(DTR_MaskCode) + ", " +
                  std::to_string(DSR_MaskCode) + ", " + std::to_string(DCD_MaskCode) + ", " +
                  std::to_string(FlowXonXoff) + ")");
  std::int32_t status = 0;
  if (scripted(s, "SI_SetFlowControl", status)) return status;
  return find(s, Handle) ? SI_SUCCESS : SI_INVALID_HANDLE;
}

SUBSTITUTE_EXPORT SI_STATUS SI_FlushBuffers(SI_HANDLE Handle, std::uint8_t FlushTransmit, std::uint8_t FlushReceive) {
  State& s = state();
  std::shared_ptr<Connection> c;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    log_line(s, "SI_FlushBuffers(" + handle_text(s, Handle) + ", " + std::to_string(FlushTransmit) + ", " +
                    std::to_string(FlushReceive) + ")");
    std::int32_t status = 0;
    if (scripted(s, "SI_FlushBuffers", status)) return status;
    c = find(s, Handle);
  }
  if (!c) return SI_INVALID_HANDLE;
  // Only the receive side has work to do: do_write hands bytes straight to the socket, so the
  // transmit flag is just logged.
  if (FlushReceive != 0) {
    std::uint8_t sink[512];
    // Discards what has arrived so far and stops as soon as nothing is waiting; bytes that come
    // later are kept.
    while (::recv(c->fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
  }
  return SI_SUCCESS;
}

// ---- Control ---------------------------------------------------------------------

SUBSTITUTE_EXPORT void SubstituteReset(void) {
  State& s = state();
  // Takes over the open connections and, being declared before the lock guard, releases them after
  // the lock is given up. A call still using one keeps its socket open until it returns.
  std::map<std::uintptr_t, std::shared_ptr<Connection>> closing;
  std::lock_guard<std::mutex> lock(s.lock);
  closing.swap(s.open);
  s.devices.clear();
  s.scripts.clear();
  s.queue_states.clear();
  s.short_writes.clear();
  s.zero_handle_next = false;
  s.reported_count = -1;
  s.counts.clear();
  s.log.clear();
}

// Devices are only appended until the next reset, so a returned index stays valid until then. A
// null name is stored as an empty one.
SUBSTITUTE_EXPORT int32_t SubstituteAddDevice(const char* product_string, int32_t tcp_port) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  s.devices.push_back({product_string != nullptr ? product_string : "", tcp_port});
  return static_cast<int32_t>(s.devices.size() - 1);
}

SUBSTITUTE_EXPORT void SubstituteScriptStatus(const char* entry_point, int32_t status, int32_t calls) {
  if (entry_point == nullptr || calls <= 0) return;
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  // Appended behind what is already queued for this entry point. The name must be spelled as the
  // function passes it to scripted(), such as "SI_Read", or the entry is not taken.
  s.scripts[entry_point].push_back({status, calls});
}

SUBSTITUTE_EXPORT void SubstituteScriptQueueStatus(uint32_t queue_status, int32_t calls) {
  if (calls <= 0) return;
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  s.queue_states.push_back({static_cast<std::int32_t>(queue_status), calls});
}

// There is one slot and no queue: a second call before the next SI_Open replaces the first value.
SUBSTITUTE_EXPORT void SubstituteScriptOpenHandle(uintptr_t handle) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  s.zero_handle_next = true;
  s.scripted_handle = handle;
}

SUBSTITUTE_EXPORT void SubstituteScriptShortWrite(uint32_t max_bytes, int32_t calls) {
  if (calls <= 0) return;
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  // Capped so the signed field cannot turn negative, which do_write reads as "no limit":
  // 4294967295 is stored as 2147483647.
  s.short_writes.push_back({static_cast<std::int32_t>(std::min<uint32_t>(max_bytes, INT32_MAX)), calls});
}

// Changes the reported number only; SI_Open and SI_GetProductString still check against the
// devices added.
SUBSTITUTE_EXPORT void SubstituteSetReportedDeviceCount(int32_t count) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  s.reported_count = count;
}

// Counts from the last reset; a name not called since then gives 0.
SUBSTITUTE_EXPORT int32_t SubstituteCallCount(const char* entry_point) {
  if (entry_point == nullptr) return 0;
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  auto it = s.counts.find(entry_point);
  return it == s.counts.end() ? 0 : it->second;
}

SUBSTITUTE_EXPORT int32_t SubstituteWaitForCalls(const char* entry_point, int32_t count, int32_t timeout_ms) {
  if (entry_point == nullptr) return 0;
  State& s = state();
  std::unique_lock<std::mutex> lock(s.lock);
  const std::string entry = entry_point;
  // The wait releases the lock, so the awaited calls can get in. The condition is tested first, so
  // a count already reached returns 1 without waiting.
  return s.called.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return s.counts[entry] >= count; }) ? 1
                                                                                                                  : 0;
}

SUBSTITUTE_EXPORT int32_t SubstituteCallLog(char* buffer, int32_t size) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.lock);
  if (buffer != nullptr && size > 0) {
    // One byte is kept for the terminator: a size of 5 takes at most 4 characters.
    const std::size_t n = std::min<std::size_t>(s.log.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, s.log.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(s.log.size());
}

SUBSTITUTE_EXPORT int32_t SubstituteGeneration(void) { return SUBSTITUTE_GENERATION; }
