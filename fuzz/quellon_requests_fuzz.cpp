// One sensor core running the host's calls (every device command, the
// transfers, the firmware downloads) against a device that answers from the
// input. The device is a transport of the harness's own in place of the active
// one: each request the core sends makes it deliver the next part of the input
// through the link framing into the dispatcher, on the calling thread, so the
// answer is there before the core starts waiting and every input runs the same
// way, without threads or sockets. A request whose part held no answer reports
// a failed send, so no wait is ever sat out.
//
// Input:
//   0  callbacks, one bit each: shot, shot 2, club, message, text, device
//      module reply, status, realtime track
//   1  bit 0: the incremental realtime track instead; bit 1: callbacks call
//      back into the core; bits 2-3 the sport mode; bit 4: the target is the
//      microcontroller
//   2  n (mod 24), then n calls of 3 bytes each: the call (mod kCalls) and two
//      argument bytes
//   the rest: one part per message the core sends, each
//     flags; bit 0: the send fails (nothing delivered); bits 1-3: that many
//     messages {type, sender offset, size, payload}, the sender being the
//     addressee plus the offset; bit 4: then the answer that completes the
//     request state, from the addressee: {size, payload}; bit 5: the
//     request's own data overwrites the start of that payload; bit 6: a
//     run of raw link bytes {length, bytes} first
// When the input is used up every send fails.
//
// One wait has no time limit by design: the signal-processor download whose
// end of image was acknowledged waits for the whole image to be reported
// written until the host aborts it. A watchdog thread plays that host: it
// aborts a call found in exactly that state after 200 ms. Any other call
// that does not end is left to the fuzzer's timeout.
//
// Checked: what the calls hand out stays within its record; the sanitizers
// see every access.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/request_states.h"
#include "core/sport_sensor_core.h"
#include "fuzz/fuzz_check.h"
#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"

namespace sd {

// The seam the core keeps for in-process harnesses.
struct TSportSensorCoreTestAccess {
  static void SetActiveTransport(TSportSensorCore& Core, TSportDevice* Device) {
    std::lock_guard<std::mutex> comms(Core.CommsMutex);
    Core.SportDevice = Device;
  }
  static std::int32_t State(TSportSensorCore& Core) {
    std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
    return Core.WaitingForResponse;
  }
  // True when nothing waits for an answer, or the answer is in.
  static bool Answered(TSportSensorCore& Core) {
    std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
    return Core.WaitingForResponse == WAITING_FOR_NONE || Core.ReplyReady ||
           (Core.WaitingForResponse == WAITING_FOR_PROG_BLOCK_ACK &&
            Core.FWDownloadKind == TFirmwareDownloadKind::SignalProcessor);
  }
};

namespace {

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

// The answer that completes what the core waits for: by the request state
// when one waits, else by the request's type.
std::uint8_t AnswerType(std::int32_t state, std::uint8_t request) {
  switch (state) {
    case WAITING_FOR_ACK: return MSG_ACKED;
    case WAITING_FOR_KBRY_INFO: return MSG_DSP_INFO;
    case WAITING_FOR_EXAMINE: return MSG_EXAMINE;
    case WAITING_FOR_SELF_TEST: return MSG_SELF_TEST;
    case WAITING_FOR_DETECTION_MODE: return MSG_DETECTION_MODE;
    case WAITING_FOR_LAUNCH_LOCATION: return MSG_LAUNCH_LOCATION;
    case WAITING_FOR_DIST_RESULTS: return MSG_DIST_RESULTS;
    case WAITING_FOR_SAMPLE_INFO: return MSG_SAMPLE_INFO;
    case WAITING_FOR_SAMPLE_DATA: return MSG_GET_SAMPLE_DATA;
    case WAITING_FOR_PRC: return MSG_GET_PRC;
    case WAITING_FOR_TILT: return (request & 0x7F) == MSG_TILT_STORE ? MSG_TILT_STORE : MSG_TILT_ANGLE;
    case WAITING_FOR_MODEL_COEF: return MSG_MODEL_COEF;
    case WAITING_FOR_RADAR_STATE: return MSG_RADAR_STATE;
    case WAITING_FOR_PARAMS: return MSG_PARM_SET;
    case WAITING_FOR_CLUB_INFO: return (request & 0x7F) == MSG_CLUB_PRC ? MSG_CLUB_PRC : MSG_CLUB_RESULTS;
    case WAITING_FOR_RADAR_RESET: return MSG_IAP_RESET;
    case WAITING_FOR_DPARAM: return MSG_DPARAM_SET;
    case WAITING_FOR_BOOT_MANAGER: return MSG_BOOT_MAN_SIGN_ON;
    case WAITING_FOR_PROG_REQUEST_ACK: return MSG_BOOT_MAN_PROG_REQUEST;
    case WAITING_FOR_PROG_BLOCK_ACK: return MSG_BOOT_MAN_PROG_BLOCK;
    case WAITING_FOR_FORCE_HOLD: return MSG_BOOT_MAN_FORCE_HOLD;
    case WAITING_FOR_FORCE_LOAD: return MSG_BOOT_MAN_FORCE_LOAD;
    case WAITING_FOR_FM_SPIN_RESULT: return MSG_FMSPIN_RESULT;
    case WAITING_FOR_TILT_CALIBRATION: return MSG_TILTCAL_SET;
    case WAITING_FOR_HARDWARE_TYPE_ID: return MSG_HARDWARE_TYPE_ID_GET;
    case WAITING_FOR_BATTERY: return MSG_BATTERY_STATUS_GET;
    case WAITING_FOR_BATTERY_CAPACITY: return MSG_BATTERY_GET_CALIBRATION;
    case WAITING_FOR_DEVICE_MODULE_ACK: return MSG_DEVICE_MODULE_CONF_STRING;
    case WAITING_FOR_BATTERY_VOLTAGE_OFFSET: return MSG_GET_BATTERY_VOLTAGE_OFFSET;
    case WAITING_FOR_PRODUCTION_INFO_STRING: return MSG_GET_PRODUCTION_INFO;
    case WAITING_FOR_IF_INFO: return MSG_IF_PARM_SET;
    default: return (request & 0x7F) == MSG_DARRAY_GET ? MSG_DARRAY_SET : request & 0x7F;
  }
}

class Device final : public TSportDevice, public FrameSink {
 public:
  Device(TSportSensorCore& core, Reader input) : TSportDevice(0), core_(core), input_(input) {}

  bool GetNumDevices(std::int32_t&, std::int32_t) override { return false; }
  bool GetDeviceProductString(char*&, std::int32_t) override { return false; }
  bool Open(std::int32_t, std::int32_t, std::uint32_t) override { return false; }
  bool SetBaud(std::int32_t) override { return open_; }
  void Close() override { open_ = false; }
  bool IsOpen() override { return open_; }
  bool SendRawBlocking(const std::uint8_t*, std::uint32_t) override { return false; }

  // Queued sends: the dispatcher's acknowledgements are only counted; the
  // fast transfer's cancel is answered like a request.
  bool SendMessage(const TRadarMessage* m) override {
    FUZZ_CHECK(m != nullptr && m->Size <= MAX_MSG_DATA);
    if (!open_) return false;
    if ((m->MsgType & 0x7F) == MSG_ACKED || TSportSensorCore::InAnyDispatcher()) return true;
    return Answer(*m);
  }
  bool SendMessageBlocking(const TRadarMessage* m) override {
    FUZZ_CHECK(m != nullptr && m->Size <= MAX_MSG_DATA);
    FUZZ_CHECK(!TSportSensorCore::InAnyDispatcher());
    if (!open_) return false;
    if (!Answer(*m)) return false;
    return TSportSensorCoreTestAccess::Answered(core_);
  }

  void frame_received(const TRadarMessage& message) override { core_.ProcessRadarMessage(message, this); }
  void framing_error(int code) override { FUZZ_CHECK(code >= -6 && code <= -1); }

 private:
  bool Answer(const TRadarMessage& request) {
    if (input_.done()) return false;
    const std::int32_t waiting = TSportSensorCoreTestAccess::State(core_);
    const std::uint8_t flags = input_.byte();
    if (flags & 0x01) return false;
    if (flags & 0x40) {
      std::uint8_t raw[255];
      parser_.feed(raw, input_.take(raw, input_.byte()));
    }
    for (int i = 0; i < ((flags >> 1) & 7); ++i) {
      TRadarMessage m{};
      m.Destination = MY_ID;
      m.MsgType = input_.byte();
      m.From = static_cast<std::uint8_t>(request.Destination + input_.byte());
      m.Size = static_cast<std::uint16_t>(input_.take(m.Data, input_.byte()));
      send(m);
    }
    if (flags & 0x10) {
      TRadarMessage answer{};
      answer.Destination = MY_ID;
      answer.From = request.Destination;
      answer.MsgType = static_cast<std::uint8_t>(AnswerType(waiting, request.MsgType) | IS_DATA);
      answer.Size = static_cast<std::uint16_t>(input_.take(answer.Data, input_.byte()));
      // The request's own data over the start of the payload (as answers that echo it).
      if (flags & 0x20) std::memcpy(answer.Data, request.Data, std::min<std::size_t>(request.Size, answer.Size));
      send(answer);
    }
    return true;
  }
  void send(const TRadarMessage& m) {
    if (encoder_.TxDeviceMessage(m)) parser_.feed(encoder_.data(), static_cast<std::size_t>(encoder_.size()));
  }

  TSportSensorCore& core_;
  Reader input_;
  bool open_ = true;
  FrameEncoder encoder_;
  FrameParser parser_{*this, FrameParser::kMaxRxSize};
};

// Aborts the running call once it is found waiting, without a limit, for
// the whole image to be reported written.
class Watchdog {
 public:
  static Watchdog& instance() {
    static Watchdog* w = new Watchdog;  // lives as long as the process
    return *w;
  }
  void arm(TSportSensorCore* core) {
    std::lock_guard<std::mutex> lock(mu_);
    core_ = core;
    since_ = std::chrono::steady_clock::now();
    cv_.notify_all();
  }
  void disarm() {
    std::lock_guard<std::mutex> lock(mu_);
    core_ = nullptr;
  }

 private:
  Watchdog() { std::thread([this] { run(); }).detach(); }

  static bool WaitsForWholeImage(TSportSensorCore& core) {
    std::lock_guard<std::recursive_mutex> lock(core.CritSec);
    return core.FWDownloadKind == TFirmwareDownloadKind::SignalProcessor && core.FWNumBytesReceived == core.FWSize &&
           core.FWNumBytesWritten < core.FWSize && !core.FWReceivedFlags.empty() && core.FWReceivedFlags[0];
  }

  void run() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      cv_.wait_for(lock, std::chrono::milliseconds(50));
      if (core_ != nullptr && std::chrono::steady_clock::now() - since_ > std::chrono::milliseconds(200) &&
          WaitsForWholeImage(*core_)) {
        (void)core_->SetAbort();
      }
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  TSportSensorCore* core_ = nullptr;
  std::chrono::steady_clock::time_point since_;
};

TSportSensorCore* gCore = nullptr;
bool gReenter = false;

bool Terminated(const char* text, std::size_t capacity) { return std::memchr(text, 0, capacity) != nullptr; }

void Reenter() {
  if (!gReenter || gCore == nullptr) return;
  std::int32_t err = errZero;
  FUZZ_CHECK(!gCore->Disarm(err));
  (void)gCore->SetAbort();
}

void SPORTDEVICE_CALL OnResult(const TFlightResults* r, std::int32_t) {
  FUZZ_CHECK(r != nullptr);
  Reenter();
}
void SPORTDEVICE_CALL OnResult2(const TFlightResults2* r, std::int32_t) { FUZZ_CHECK(r != nullptr); }
void SPORTDEVICE_CALL OnClub(const TClubPrcInfo* c, std::uint32_t, std::int32_t) {
  FUZZ_CHECK(c != nullptr && c->NumClubPrcPoints >= 0 && c->NumClubPrcPoints <= MAX_CLUB_PRC_POINTS);
}
void SPORTDEVICE_CALL OnMessage(const TRadarMessage* m, std::int32_t) {
  FUZZ_CHECK(m != nullptr && m->Size <= MAX_MSG_DATA);
  Reenter();
}
void SPORTDEVICE_CALL OnText(const char* t, std::int32_t) {
  FUZZ_CHECK(t != nullptr && Terminated(t, sizeof(TTextInfo)));
}
void SPORTDEVICE_CALL OnStatus(const TStatusInfo* s, std::int32_t) {
  FUZZ_CHECK(s != nullptr && Terminated(s->txt, sizeof s->txt));
}
void SPORTDEVICE_CALL OnRealtime(const TPrcInfo* p, std::int32_t) { FUZZ_CHECK(p != nullptr); }
void SPORTDEVICE_CALL OnIncremental(const TPrcInfo* p, std::int32_t NewPoints, std::int32_t) {
  FUZZ_CHECK(p != nullptr && NewPoints >= 0 && NewPoints <= MAX_PRC_POINTS);
}

struct Records {
  TSampleInfo samples;
  TPrcInfo prc;
  TClubPrcInfo club;
  TSamplesArray upload;
};

Records& Scratch() {
  static const auto records = std::make_unique<Records>();
  return *records;
}

constexpr int kCalls = 52;

void Call(TSportSensorCore& core, int call, std::uint8_t a, std::uint8_t b) {
  std::int32_t err = errZero;
  const std::int32_t device = (a & 1) ? ID_AVR : ID_DSP;
  switch (call) {
    case 0: (void)core.Arm(a, err); break;
    case 1: (void)core.Disarm(err); break;
    case 2: {
      TRadarState s{};
      (void)core.GetRadarState(s, err);
      break;
    }
    case 3: {
      TKelbryInfo i{};
      (void)core.GetKelbryInfo(i, err);
      break;
    }
    case 4: {
      char* text = nullptr;
      if (core.GetRadarVersion(text)) FUZZ_CHECK(text != nullptr && Terminated(text, 64));
      break;
    }
    case 5: (void)core.Reprocess(a, err); break;
    case 6: (void)core.SetHittingLocation(T3DPoint{a * 0.5f, -b * 0.25f, 1000.0f}, err); break;
    case 7: {
      T3DPoint p{};
      (void)core.GetHittingLocation(p, err);
      break;
    }
    case 8: (void)core.SetDetectionMode(a, err); break;
    case 9: {
      std::int32_t m = 0;
      (void)core.GetDetectionMode(m, err);
      break;
    }
    case 10:
    case 11: {
      char* text = nullptr;
      const bool ok = call == 10 ? core.ExamineEnvironment(text, err) : core.TestSelf(text, err);
      if (ok) FUZZ_CHECK(text != nullptr && Terminated(text, 64));
      break;
    }
    case 12: {
      TKelbryInfo k{};
      TAVRInfo v{};
      (void)core.GetDeviceKelbryInfo(k, v, device, err);
      break;
    }
    case 13: {
      TFMspinResult r{};
      (void)core.GetFMSpinResult(r, err);
      break;
    }
    case 14: (void)core.ResetRadar(err); break;
    case 15: (void)core.ResetDevice(device, err); break;
    case 16: {
      TRadarParams p{};
      (void)((a & 2) ? core.GetDeviceParams(p, device, err) : core.GetParams(p, err));
      break;
    }
    case 17: {
      TRadarParams p{};
      for (int i = 0; i < MAX_PARAMS; ++i) p.p[i] = a * i - b;
      (void)((a & 2) ? core.SetDeviceParams(p, device, err) : core.SetParams(p, err));
      break;
    }
    case 18: {
      std::int32_t i = 0;
      float f = 0;
      (void)((a & 2) ? core.GetDeviceDynamicParam(device, b, i, f, err) : core.GetDynamicParam(b, i, f, err));
      break;
    }
    case 19: (void)core.SetDynamicParamInt(b, a * 1000 - 5000, err); break;
    case 20: (void)core.SetDynamicParamFloat(b, a * 0.01f, err); break;
    case 21: (void)core.SetTilt(a - 128.0f, err); break;
    case 22: {
      float t = 0;
      (void)core.GetTilt(t, err);
      break;
    }
    case 23: {
      TTiltCalibration c{};
      (void)((a & 2) ? core.GetDeviceTiltCalibration(c, device, err) : core.GetTiltCalibration(c, err));
      break;
    }
    case 24: (void)core.SetModelCoef(TModelCoef{a * 0.01f, b * 0.01f, -0.5f}, err); break;
    case 25: {
      TModelCoef c{};
      (void)core.GetModelCoef(c, err);
      break;
    }
    case 26: {
      TAVRState avr{};
      TDSPState dsp{};
      std::uint8_t version = b;
      (void)core.GetDeviceState((a & 1) ? static_cast<void*>(&avr) : static_cast<void*>(&dsp), version, device, err);
      break;
    }
    case 27: {
      TIFInfo i{};
      (void)core.GetIFInfo(i, err);
      break;
    }
    case 28: {
      TBatteryStatus s{};
      std::uint8_t version = b;
      (void)core.GetBatteryStatus(s, version, err);
      break;
    }
    case 29: {
      std::int32_t v = 0;
      (void)((a & 2) ? core.GetBatteryVoltageOffset(v, err) : core.GetBatteryCapacity(v, err));
      break;
    }
    case 30: (void)((a & 2) ? core.SetBatteryVoltageOffset(b - 100, err) : core.SetBatteryCapacity(b * 10, err)); break;
    case 31: (void)core.SetBatteryLevel(b, err); break;
    case 32: (void)core.SetChargerMode(b, err); break;
    case 33: {
      char text[MAX_PRODUCTION_INFO_STRING_LENGTH] = {};
      if (core.GetProductionInfoString(text, b % 8, err)) FUZZ_CHECK(Terminated(text, sizeof text));
      break;
    }
    case 34: (void)core.SetProductionInfoString(b % 8, "SN-0042", err); break;
    case 35: (void)core.SendDeviceModuleMessage("AT+NAME?", 0, err); break;
    case 36: {
      std::int32_t id = 0;
      (void)core.GetDeviceHardwareTypeID(id, device, err);
      break;
    }
    case 37: (void)core.DownloadSamples(Scratch().samples, err); break;
    case 38: (void)core.DownloadSamplesFast(Scratch().samples, err); break;
    case 39: (void)core.DownloadSampleSelectionFast(Scratch().samples, a % MAX_CHANNELS, b * 16, a * 4 + 1, err); break;
    case 40: {
      TSampleStoreInfo store{};
      store.NumChannels = a % 8;
      store.NumSamples = b * 3;
      store.Samples = &Scratch().upload;
      (void)core.UploadSamples(store, err);
      break;
    }
    case 41: (void)core.DownloadPrc(Scratch().prc, err); break;
    case 42:
      if (core.DownloadClub(Scratch().club, err))
        FUZZ_CHECK(Scratch().club.NumClubPrcPoints >= 0 && Scratch().club.NumClubPrcPoints <= MAX_CLUB_PRC_POINTS);
      break;
    case 43: (void)((a & 2) ? core.ResetDeviceTillBootMan(device, err) : core.ResetTillBootMan(err)); break;
    case 44: (void)((a & 2) ? core.DeviceBootManForceHold(device, err) : core.BootManForceHold(err)); break;
    case 45: (void)((a & 2) ? core.DeviceBootManForceLoad(device, err) : core.BootManForceLoad(err)); break;
    case 46:
    case 47: {
      std::vector<std::uint8_t> image(static_cast<std::size_t>(a) * 8 + b % 8);
      for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
      const std::int32_t size = static_cast<std::int32_t>(image.size());
      (void)(call == 46 ? core.WriteFirmware(image.data(), size, "fuzz image", err)
                        : core.WriteAVRFirmware(image.data(), size, "fuzz image", err));
      break;
    }
    case 48: (void)core.SetRadarBaudRate(115200, err); break;
    case 49: (void)core.SetDeviceBaudRate(57600, device, err); break;
    case 50: {
      TFlightResults r{};
      (void)core.GetLastShot(r);
      break;
    }
    default: (void)core.SetPauseFlag((a & 1) != 0); break;
  }
}

}  // namespace
}  // namespace sd

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sd;
  Reader in(data, size);
  const std::uint8_t callbacks = in.byte();
  const std::uint8_t mode = in.byte();
  const int count = in.byte() % 24;
  std::uint8_t calls[24][3] = {};
  for (int i = 0; i < count; ++i) {
    for (auto& c : calls[i]) c = in.byte();
  }
  const std::size_t used = std::min<std::size_t>(size, 3 + 3 * static_cast<std::size_t>(count));

  TSportSensorCore core(3);
  // Short limits: time-bound steps end within milliseconds when the input has
  // nothing more to say.
  core.FastTransferLimits.InactivityMs = 0;
  core.FastTransferLimits.CancelWaitMs = 0;
  core.FastTransferLimits.Cancels = 2;
  core.FirmwareLimits.BlockPacingMs = 0;
  core.FirmwareLimits.TcpBlockPacingMs = 0;
  core.FirmwareLimits.BlockResendNs = 200000;
  core.FirmwareLimits.SilenceLimitNs = 1000000;
  core.FirmwareLimits.EndMarkerIntervalNs = 0;
  core.FirmwareLimits.AvrBlockWaitMs = 0;
  core.FirmwareLimits.BootManagerWaitMs = 0;
  core.FirmwareLimits.ProgRequestWaitMs = 0;
  gCore = &core;
  gReenter = (mode & 0x02) != 0;
  if (callbacks & 0x01) core.SetOnResultAvailable(&OnResult);
  if (callbacks & 0x02) core.SetOnResult2Available(&OnResult2);
  if (callbacks & 0x04) core.SetOnClubPrcUpdated(&OnClub);
  if (callbacks & 0x08) core.SetOnMessage(&OnMessage);
  if (callbacks & 0x10) core.SetOnText(&OnText);
  if (callbacks & 0x20) core.SetOnDeviceModuleReply(&OnText);
  if (callbacks & 0x40) core.SetOnStatus(&OnStatus);
  if (callbacks & 0x80) {
    if (mode & 0x01) {
      core.SetOnIncrementalRealtimePrcUpdated(&OnIncremental);
    } else {
      core.SetOnRealtimePrcUpdated(&OnRealtime);
    }
  }
  core.SportMode.store((mode >> 2) & 3);
  core.SetTargetID((mode & 0x10) ? ID_AVR : ID_DSP);

  Device device(core, Reader(data + used, size - used));
  TSportSensorCoreTestAccess::SetActiveTransport(core, &device);
  for (int i = 0; i < count; ++i) {
    Watchdog::instance().arm(&core);
    Call(core, calls[i][0] % kCalls, calls[i][1], calls[i][2]);
    Watchdog::instance().disarm();
  }
  TSportSensorCoreTestAccess::SetActiveTransport(core, nullptr);
  core.Retire();
  gCore = nullptr;
  return 0;
}
