// The legacy library's control object on a real pseudo-terminal: the host
// side runs commands, transfers and pumps; a device thread on the other end
// answers each request from the input. Everything the control object reads
// goes through its own port, buffer, framing and dispatcher.
//
// Input:
//   0  callbacks, one bit each: shot, message, text, status; bit 4: the
//      callbacks pump again, bit 5: they run a command (nested requests)
//   1  the target address
//   2  n (mod 16), then n operations (mod 22: a command, a transfer or the pump)
//   the rest: the device's answers, one per request it receives:
//     flags; bits 4-6: that many extra messages first, each {type, size,
//     payload}; bit 7: first a run of raw link bytes {length, bytes};
//     bit 3: hang up instead of answering; then the answer of the type the
//     request waits for, from the addressee: {size, payload}; bit 2 writes
//     the request's own data over the start of the payload. (Answers of any
//     other type or sender are the extra messages: the request would wait
//     them out.)
// When the answers run out, the device hangs up: every later request fails
// at once.
//
// Checked: texts end within their buffers, counts within their arrays, and
// nothing is read or written outside (the sanitizers).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "fuzz/fuzz_check.h"
#include "kelbry/commands.h"
#include "kelbry/control.h"
#include "kelbry/legacy_decoders.h"
#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"

namespace sd::kelbry {
namespace {

constexpr int kOperations = 22;

// Reads the input front to back; past its end every byte is 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::size_t take(std::uint8_t* out, std::size_t n) {
    n = std::min(n, size_ - pos_);
    if (n > 0) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return n;
  }
  bool done() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// The answer a request of `type` waits for.
std::uint8_t AnswerType(std::uint8_t type) {
  switch (type & 0x7F) {
    case MSG_ARM:
    case MSG_SIM:
    case MSG_PARM_SET: return MSG_ACKED;
    case MSG_PARM_GET: return MSG_PARM_SET;
    default: return type & 0x7F;
  }
}

// Writes everything unless `stop` is signalled first or the link fails.
bool WriteAll(int fd, int stop, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p[2] = {{fd, POLLOUT, 0}, {stop, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0 && errno != EINTR) return false;
      if (p[1].revents != 0) return false;
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The device end of the pseudo-terminal.
class Device final : public FrameSink {
 public:
  Device(int master, int stop, Reader answers) : master_(master), stop_(stop), answers_(answers) {}

  void run() {
    std::uint8_t buffer[1024];
    while (master_ >= 0) {
      pollfd p[2] = {{master_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (p[1].revents != 0) break;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) break;  // the host closed its end
      parser_.feed(buffer, static_cast<std::size_t>(n));
    }
    hang_up();
  }

  void frame_received(const TRadarMessage& request) override {
    if (master_ < 0) return;
    if (answers_.done()) {
      hang_up();
      return;
    }
    const std::uint8_t flags = answers_.byte();
    if (flags & 0x80) {
      std::uint8_t raw[255];
      const std::size_t n = answers_.take(raw, answers_.byte());
      send_raw(raw, n);
    }
    for (int i = 0; i < ((flags >> 4) & 7); ++i) {
      TRadarMessage m{};
      m.Destination = MY_ID;
      m.From = request.Destination;
      m.MsgType = answers_.byte();
      m.Size = static_cast<std::uint16_t>(answers_.take(m.Data, answers_.byte()));
      send(m);
    }
    if (flags & 0x08) {
      hang_up();
      return;
    }
    TRadarMessage answer{};
    answer.Destination = MY_ID;
    answer.MsgType = AnswerType(request.MsgType);
    answer.From = request.Destination;
    answer.Size = static_cast<std::uint16_t>(answers_.take(answer.Data, answers_.byte()));
    // The request's own data over the start of the payload (as answers that echo it).
    if (flags & 0x04) std::memcpy(answer.Data, request.Data, std::min<std::size_t>(request.Size, answer.Size));
    answer.MsgType |= IS_DATA;
    send(answer);
  }
  void framing_error(int) override {}

 private:
  void send(const TRadarMessage& m) {
    if (encoder_.TxDeviceMessage(m)) send_raw(encoder_.data(), static_cast<std::size_t>(encoder_.size()));
  }
  void send_raw(const std::uint8_t* data, std::size_t size) {
    if (master_ >= 0 && !WriteAll(master_, stop_, data, size)) hang_up();
  }
  void hang_up() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  int master_;
  int stop_;
  Reader answers_;
  FrameEncoder encoder_;
  FrameParser parser_{*this, FrameParser::kMaxRxSize};
};

// A fresh pseudo-terminal, reached by the control object as COM port 1.
struct Terminal {
  int master = -1;
  std::string slave;

  bool open() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0) {
      return false;
    }
    slave = name;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
  }
};

const std::filesystem::path& PortDirectory() {
  static const std::filesystem::path dir = [] {
    char templ[] = "/tmp/kelbry_fuzz_XXXXXX";
    const char* made = ::mkdtemp(templ);
    FUZZ_CHECK(made != nullptr);
    ::setenv("SPORTDEVICE_COMPORT_DIR", made, 1);
    return std::filesystem::path(made);
  }();
  return dir;
}

Control* gControl = nullptr;
std::uint8_t gCallbacks = 0;
int gNesting = 0;

void Reenter() {
  if (gControl == nullptr || gNesting > 2) return;
  ++gNesting;
  if (gCallbacks & 0x10) (void)gControl->process_messages(0);
  if (gCallbacks & 0x20) {
    std::int32_t err = 0;
    std::int32_t mode = 0;
    (void)get_detection_mode(*gControl, mode, RetErr(&err));
  }
  --gNesting;
}

void SPORTDEVICE_CALL OnShot(PFlightResults r) {
  FUZZ_CHECK(r != nullptr);
  Reenter();
}
void SPORTDEVICE_CALL OnMessage(PRadarMessage m) {
  FUZZ_CHECK(m != nullptr && m->Size <= MAX_MSG_DATA);
  Reenter();
}
void SPORTDEVICE_CALL OnText(char* t) {
  FUZZ_CHECK(t != nullptr && std::memchr(t, 0, KELBRY_TEXT_BUFFER_SIZE) != nullptr);
  Reenter();
}
void SPORTDEVICE_CALL OnStatus(PStatusInfo s) {
  FUZZ_CHECK(s != nullptr && std::memchr(s->txt, 0, sizeof s->txt) != nullptr);
}

TSampleInfo& SampleRecord() {
  static const auto record = std::make_unique<TSampleInfo>();
  return *record;
}

void CheckText(const char* text) { FUZZ_CHECK(text != nullptr && std::strlen(text) < 64); }

void RunOperation(Control& c, int op, std::uint8_t arg) {
  std::int32_t code = 0;
  const RetErr err(&code);
  switch (op) {
    case 0: (void)arm(c, err); break;
    case 1: (void)disarm(c, err); break;
    case 2: (void)reprocess(c, err); break;
    case 3: (void)set_hitting_location(c, T3DPoint{arg * 0.37f, -1.5f, 40000.0f}, err); break;
    case 4: {
      T3DPoint p{};
      (void)get_hitting_location(c, p, err);
      break;
    }
    case 5: (void)set_detection_mode(c, arg, err); break;
    case 6: {
      std::int32_t mode = 0;
      (void)get_detection_mode(c, mode, err);
      break;
    }
    case 7: {
      const char* text = nullptr;
      (void)examine_environment(c, text, err);
      if (text != nullptr) CheckText(text);
      break;
    }
    case 8: {
      const char* text = nullptr;
      (void)test_self(c, text, err);
      if (text != nullptr) CheckText(text);
      break;
    }
    case 9: {
      TKelbryInfo info{};
      (void)get_kelbry_info(c, info, err);
      break;
    }
    case 10: (void)set_tilt(c, static_cast<float>(arg) - 100.0f, err); break;
    case 11: {
      float tilt = 0;
      (void)get_tilt(c, tilt, err);
      break;
    }
    case 12: (void)set_model_coef(c, TModelCoef{1.0f, arg * 1000.0f, -0.25f}, err); break;
    case 13: {
      TModelCoef coef{};
      (void)get_model_coef(c, coef, err);
      break;
    }
    case 14: {
      TRadarState state{};
      (void)get_radar_state(c, state, err);
      break;
    }
    case 15: {
      TRadarParams params{};
      (void)get_params(c, params, err);
      break;
    }
    case 16: {
      TRadarParams params{};
      for (int i = 0; i < MAX_PARAMS; ++i) params.p[i] = arg * i;
      (void)set_params(c, params, err);
      break;
    }
    case 17: (void)reset_radar(c, err); break;
    case 18: {
      TSampleInfo& info = SampleRecord();
      (void)download_samples(c, info, err);
      break;
    }
    case 19: {
      auto info = std::make_unique<TPrcInfo>();
      (void)download_prc(c, *info, err);
      break;
    }
    case 20: {
      auto info = std::make_unique<TClubPrcInfo>();
      if (download_club(c, *info, err)) FUZZ_CHECK(info->NumClubPrcPoints >= 0 && info->NumClubPrcPoints <= MAX_CLUB_PRC_POINTS);
      break;
    }
    default: (void)c.process_messages(arg % 4); break;
  }
}

}  // namespace
}  // namespace sd::kelbry

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sd::kelbry;
  Reader in(data, size);
  const std::uint8_t callbacks = in.byte();
  const std::uint8_t target = in.byte();
  std::uint8_t ops[16][2] = {};
  const int count = in.byte() % 16;
  for (int i = 0; i < count; ++i) {
    ops[i][0] = in.byte();
    ops[i][1] = in.byte();
  }
  const std::size_t used = std::min<std::size_t>(size, 3 + 2 * static_cast<std::size_t>(count));

  Terminal terminal;
  FUZZ_CHECK(terminal.open());
  const std::filesystem::path link = PortDirectory() / "com1";
  std::error_code ec;
  std::filesystem::remove(link, ec);
  std::filesystem::create_symlink(terminal.slave, link, ec);
  FUZZ_CHECK(!ec);

  int stop[2];
  FUZZ_CHECK(::pipe2(stop, O_CLOEXEC) == 0);
  Device device(terminal.master, stop[0], Reader(data + used, size - used));

  {
    Control control;
    gControl = &control;
    gCallbacks = callbacks;
    if (callbacks & 0x01) control.set_trigger_callback(&OnShot);
    if (callbacks & 0x02) control.set_message_callback(&OnMessage);
    if (callbacks & 0x04) control.set_text_callback(&OnText);
    if (callbacks & 0x08) control.set_status_callback(&OnStatus);
    std::int32_t code = 0;
    TCommInfo info{};
    info.DeviceNo = 1;
    info.BaudRate = 115200;
    info.TargetID = target;
    FUZZ_CHECK(control.set_comms(info, RetErr(&code)));
    std::thread peer([&device] { device.run(); });
    {
      std::lock_guard<std::recursive_mutex> lock(control.mutex());
      for (int i = 0; i < count; ++i) RunOperation(control, ops[i][0] % kOperations, ops[i][1]);
    }
    const std::uint8_t wake = 1;
    FUZZ_CHECK(::write(stop[1], &wake, 1) == 1);
    peer.join();
    gControl = nullptr;
  }
  ::close(stop[0]);
  ::close(stop[1]);
  return 0;
}
