// One sensor core's inbound path: received bytes go through the link framing
// into the dispatcher of a fresh core, in the request state and with the long
// operation the input chooses, and with the host's callbacks installed.
//
// Input: an 8-byte header, then the stream.
//   0  the state the outstanding request waits in (value mod 33)
//   1  bits 0-1 the long operation in progress: none, a fast sample download,
//      a signal-processor or a microcontroller firmware download;
//      bit 2: the request is reissued in the same state after every message
//      (as a host does), so later answers complete it too;
//      bit 3: the receive buffer of a USB link (512) instead of 2048;
//      bit 4: the stream is raw link bytes instead of records;
//      bit 5: messages arrive without a transport (no acknowledgement possible)
//   2  the callbacks installed, one bit each: shot, shot 2, club, message,
//      text, device module reply, status, production test data
//   3  bits 0-1 realtime track: off, whole track, incremental, both installed;
//      bit 2: FM spin callback; bit 3: the track is marked incomplete;
//      bits 4-5 the sport mode; bit 6: callbacks call back into the core
//   4  the target address
//   5  fast download: the channel; firmware: high byte of the image size
//   6,7 fast download: start and length of the range (x 512 samples);
//      firmware: the image size's low bytes
// Records (bit 4 clear), each led by a kind byte:
//   kind mod 8 = 7   the next byte is a new request state
//   kind mod 8 = 6   the next byte n, then n raw link bytes
//   otherwise        type, sender, size, then up to size payload bytes: one
//                    frame as the device sends it
//
// Checked: everything the host is handed stays within its record (texts end
// within their buffers, counts within their arrays), and the transfer
// bookkeeping never counts past what was asked for, nor back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/sport_sensor_core.h"
#include "fuzz/fuzz_check.h"
#include "protocol/frame_encoder.h"
#include "protocol/frame_parser.h"

namespace sd {
namespace {

constexpr std::int32_t kStateCount = 33;

// The transport a message arrived on; only the dispatcher's acknowledgements
// are sent on it, and they are counted.
class SinkDevice final : public TSportDevice {
 public:
  SinkDevice() : TSportDevice(0) {}
  bool GetNumDevices(std::int32_t&, std::int32_t) override { return false; }
  bool GetDeviceProductString(char*&, std::int32_t) override { return false; }
  bool Open(std::int32_t, std::int32_t, std::uint32_t) override { return false; }
  bool SetBaud(std::int32_t) override { return false; }
  void Close() override {}
  bool IsOpen() override { return true; }
  bool SendMessage(const TRadarMessage* m) override {
    FUZZ_CHECK(m != nullptr && m->MsgType == MSG_ACKED && m->Size == 2);
    ++sent;
    return true;
  }
  bool SendMessageBlocking(const TRadarMessage*) override { return false; }
  bool SendRawBlocking(const std::uint8_t*, std::uint32_t) override { return false; }
  int sent = 0;
};

TSportSensorCore* gCore = nullptr;  // the core under test, for re-entrant callbacks
bool gReenter = false;

bool Terminated(const char* text, std::size_t capacity) { return std::memchr(text, 0, capacity) != nullptr; }

// A call a host may make from inside a callback: it must be refused at once
// (the answer would have to come through this very thread).
void Reenter() {
  if (!gReenter || gCore == nullptr) return;
  std::int32_t err = errZero;
  FUZZ_CHECK(!gCore->Disarm(err));
  FUZZ_CHECK(err == errNoAck || err == errCommsBusy || err == errPortNotOpened);
  gCore->CloseComms();  // does nothing from inside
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
  for (std::size_t i = m->Size; i < MAX_MSG_DATA; ++i) FUZZ_CHECK(m->Data[i] == 0);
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
void SPORTDEVICE_CALL OnProduction(const TProductionTestData* d, std::int32_t) { FUZZ_CHECK(d != nullptr); }
void SPORTDEVICE_CALL OnSpin(const TFMspinResult* s, std::int32_t) { FUZZ_CHECK(s != nullptr); }

// One sample record for every input (3 MiB; its contents do not steer anything).
TSampleInfo& SampleRecord() {
  static const auto record = std::make_unique<TSampleInfo>();
  return *record;
}

class Harness final : public FrameSink {
 public:
  Harness(TSportSensorCore& core, TSportDevice* via, bool reissue)
      : core_(core), via_(via), reissue_(reissue) {}

  void frame_received(const TRadarMessage& message) override {
    core_.ProcessRadarMessage(message, via_);
    if (reissue_) core_.SetStreamingState(state_);
    CheckBookkeeping();
  }
  void framing_error(int code) override { FUZZ_CHECK(code >= -6 && code <= -1); }

  void SetState(std::int32_t state) {
    state_ = state;
    core_.SetStreamingState(state);
  }

  void CheckBookkeeping() {
    std::lock_guard<std::recursive_mutex> lock(core_.CritSec);
    if (core_.FastDownloadSampleInfo != nullptr) {
      FUZZ_CHECK(core_.TotalSamplesReceived >= 0 && core_.TotalSamplesReceived <= core_.TotalSamplesRequested);
      FUZZ_CHECK(core_.NextSampleExpected <= core_.FastRangeEnd);
      FUZZ_CHECK(core_.MissedBlockCount >= 0 && core_.MissedBlockCount <= MAX_MISSED_BLOCK_COUNT);
    }
    if (core_.FWDownloadKind == TFirmwareDownloadKind::SignalProcessor) {
      FUZZ_CHECK(core_.FWNumBytesWritten >= 0 && core_.FWNumBytesWritten <= core_.FWSize);
      FUZZ_CHECK(core_.FWNumBytesReceived >= 0 && core_.FWNumBytesReceived <= core_.FWSize);
      // Answers arrive in any order; the counts never go back.
      FUZZ_CHECK(core_.FWNumBytesWritten >= fw_written_ && core_.FWNumBytesReceived >= fw_received_);
      fw_written_ = core_.FWNumBytesWritten;
      fw_received_ = core_.FWNumBytesReceived;
    }
    FUZZ_CHECK(core_.RealtimePrcPointCount >= 0 && core_.RealtimePrcPointCount <= MAX_PRC_POINTS);
  }

 private:
  TSportSensorCore& core_;
  TSportDevice* via_;
  bool reissue_;
  std::int32_t state_ = WAITING_FOR_NONE;
  std::int32_t fw_written_ = 0;
  std::int32_t fw_received_ = 0;
};

void InstallCallbacks(TSportSensorCore& core, std::uint8_t mask, std::uint8_t more) {
  if (mask & 0x01) core.SetOnResultAvailable(&OnResult);
  if (mask & 0x02) core.SetOnResult2Available(&OnResult2);
  if (mask & 0x04) core.SetOnClubPrcUpdated(&OnClub);
  if (mask & 0x08) core.SetOnMessage(&OnMessage);
  if (mask & 0x10) core.SetOnText(&OnText);
  if (mask & 0x20) core.SetOnDeviceModuleReply(&OnText);
  if (mask & 0x40) core.SetOnStatus(&OnStatus);
  if (mask & 0x80) core.SetOnRealtimeProductionTestDataAvailable(&OnProduction);
  if (more & 0x01) core.SetOnRealtimePrcUpdated(&OnRealtime);
  if (more & 0x02) core.SetOnIncrementalRealtimePrcUpdated(&OnIncremental);
  if (more & 0x04) core.SetOnFMSpinAvailable(&OnSpin);
}

// Puts the core in the middle of the long operation, as the operation itself
// sets it up before its first request.
void StartLongOperation(TSportSensorCore& core, Harness& harness, int kind, const std::uint8_t* p) {
  std::lock_guard<std::recursive_mutex> lock(core.CritSec);
  switch (kind) {
    case 1: {  // fast sample download, one range of one channel
      TSampleInfo& info = SampleRecord();
      info.NumChannels = MAX_CHANNELS;
      info.NumSamples = MAX_SAMPLES;
      const std::int32_t start = std::min<std::int32_t>(p[1] * 512, MAX_SAMPLES);
      const std::int32_t count = std::min<std::int32_t>(p[2] * 512 + 1, MAX_SAMPLES - start);
      core.FastDownloadSampleInfo = &info;
      core.ChannelRequested = p[0] % MAX_CHANNELS;
      core.TotalSamplesRequested = count;
      core.TotalSamplesReceived = 0;
      core.MissedBlockCount = 0;
      core.DynamicArrayState = darsCHANNEL_REQ;
      core.NextSampleExpected = start;
      core.FastRangeEnd = start + count;
      break;
    }
    case 2:
    case 3: {  // firmware download, block answers awaited
      const std::int32_t size = std::max<std::int32_t>(1, std::min<std::int32_t>(
          (p[0] << 16 | p[1] << 8 | p[2]) % (MaxFirmwareSize + 1), MaxFirmwareSize));
      core.FWSize = size;
      core.FWBlockCount = (size + FWBytesPerProgBlock - 1) / FWBytesPerProgBlock;
      core.FWReceivedFlags.assign(static_cast<std::size_t>(core.FWBlockCount), false);
      core.FWNumBytesReceived = 0;
      core.FWNumBytesWritten = 0;
      core.FWDownloadKind = kind == 2 ? TFirmwareDownloadKind::SignalProcessor : TFirmwareDownloadKind::Microcontroller;
      harness.SetState(WAITING_FOR_PROG_BLOCK_ACK);
      break;
    }
    default: break;
  }
}

void FeedRecords(const std::uint8_t* data, std::size_t size, Harness& harness, FrameParser& parser) {
  FrameEncoder encoder;
  std::size_t i = 0;
  auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    const std::uint8_t kind = next();
    switch (kind % 8) {
      case 7: harness.SetState(next() % kStateCount); break;
      case 6: {
        const std::size_t wanted = next();  // read before the room is measured
        const std::size_t n = std::min(wanted, size - i);
        parser.feed(data + i, n);
        i += n;
        break;
      }
      default: {
        TRadarMessage m{};
        m.Destination = MY_ID;
        m.MsgType = next();
        m.From = next();
        const std::size_t declared = next();
        const std::size_t n = std::min(declared, size - i);
        std::memcpy(m.Data, data + i, n);
        i += n;
        m.Size = static_cast<std::uint16_t>(n);
        if (encoder.TxDeviceMessage(m)) parser.feed(encoder.data(), static_cast<std::size_t>(encoder.size()));
        break;
      }
    }
  }
}

}  // namespace
}  // namespace sd

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sd;
  std::uint8_t header[8] = {};
  const std::size_t header_size = std::min(size, sizeof header);
  std::memcpy(header, data, header_size);
  data += header_size;
  size -= header_size;

  TSportSensorCore core(7);
  SinkDevice sink;
  gCore = &core;
  gReenter = (header[3] & 0x40) != 0;
  InstallCallbacks(core, header[2], header[3]);
  core.SportMode.store(static_cast<std::int32_t>((header[3] >> 4) & 3));
  core.TargetID.store(header[4]);
  {
    std::lock_guard<std::recursive_mutex> lock(core.CritSec);
    core.RealtimePrcIncomplete = (header[3] & 0x08) != 0;
  }

  Harness harness(core, (header[1] & 0x20) != 0 ? nullptr : &sink, (header[1] & 0x04) != 0);
  harness.SetState(header[0] % kStateCount);
  StartLongOperation(core, harness, header[1] & 3, header + 5);
  FrameParser parser(harness, (header[1] & 0x08) != 0 ? 512 : FrameParser::kMaxRxSize);
  if ((header[1] & 0x10) != 0) {
    parser.feed(data, size);
  } else {
    FeedRecords(data, size, harness, parser);
  }
  harness.CheckBookkeeping();

  {
    std::lock_guard<std::recursive_mutex> lock(core.CritSec);
    core.FastDownloadSampleInfo = nullptr;
  }
  core.Retire();
  gCore = nullptr;
  return 0;
}
