// Firmware downloads of the sensor core against the simulator's boot
// managers over loopback TCP, with shortened time limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "core/sport_sensor_core.h"
#include "sim/boot_manager.h"
#include "sim/simulator.h"

namespace sd {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Owns a copy of the text and notes the thread that raised the status, because the two kinds of
// download report from different threads.
struct TStatus {
  std::string txt;
  std::int32_t current, total;
  std::thread::id thread;
};

// What the host's callbacks saw; one fixture at a time uses it.
struct TRecorder {
  // Guards the lists below: callbacks can add to them on the core's reader thread while the test
  // reads them.
  std::mutex mu;
  std::vector<TStatus> statuses;
  std::vector<std::string> texts;
  std::vector<std::uint8_t> message_types;
  TSportSensorCore* core = nullptr;
  bool pause_after_first_block = false;
  std::condition_variable paused;
};
TRecorder* gRecorder = nullptr;

// Pausing from inside the callback takes effect before the download moves on to its next block,
// which a pause set from the test thread could not guarantee. SetPauseFlag runs with mu held, so a
// callback raised by it on this thread would deadlock.
void SPORTDEVICE_CALL OnStatus(const TStatusInfo* s, std::int32_t) {
  std::lock_guard<std::mutex> lock(gRecorder->mu);
  gRecorder->statuses.push_back({s->txt, s->current, s->total, std::this_thread::get_id()});
  if (gRecorder->pause_after_first_block && s->current == 1) {
    gRecorder->core->SetPauseFlag(true);
    gRecorder->paused.notify_all();
  }
}
void SPORTDEVICE_CALL OnText(const char* t, std::int32_t) {
  std::lock_guard<std::mutex> lock(gRecorder->mu);
  gRecorder->texts.emplace_back(t);
}
// Drops the top bit so that the stored value compares equal to the plain MSG_ constants.
void SPORTDEVICE_CALL OnMessage(const TRadarMessage* m, std::int32_t) {
  std::lock_guard<std::mutex> lock(gRecorder->mu);
  gRecorder->message_types.push_back(m->MsgType & 0x7F);
}

// The first term alone repeats every 256 bytes; the shifted index makes neighbouring pages differ,
// so a swapped or misplaced page is noticed. Byte 0 is 7, byte 256 is 7 ^ 1 = 6.
Bytes image_of(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + 7) ^ (i >> 8));
  return b;
}

class FirmwareTest : public ::testing::Test {
 protected:
  // Brings up the simulator first, then the callbacks and limits, and opens the link last, so that
  // nothing arrives before the recorder is in place. A failed ASSERT here leaves only this helper,
  // not the calling test.
  void start(sim::BootManagerConfig config = {}, std::uint8_t target = ID_DSP) {
    boot = std::make_shared<sim::BootManager>(config);
    sim::install_boot_manager(sim, boot);
    // Port 0 lets the system choose a free port, which is then handed to the core.
    const int port = sim.start_tcp("127.0.0.1", 0);
    ASSERT_GT(port, 0) << sim.last_error();
    recorder.core = &core;
    gRecorder = &recorder;
    core.SetOnStatus(OnStatus);
    core.SetOnText(OnText);
    core.SetOnMessage(OnMessage);
    // Resend after 150 ms, give up after 1 s of silence, repeat the end marker every 100 ms. The
    // last limit is in milliseconds, the others in nanoseconds.
    core.FirmwareLimits.BlockResendNs = 150'000'000;
    core.FirmwareLimits.SilenceLimitNs = 1'000'000'000;
    core.FirmwareLimits.EndMarkerIntervalNs = 100'000'000;
    core.FirmwareLimits.AvrBlockWaitMs = 150;
    std::int32_t err = 0;
    ASSERT_TRUE(core.OpenTCPComms(target, "127.0.0.1", static_cast<std::uint16_t>(port), err)) << err;
  }
  // The link is closed before gRecorder becomes null, because callbacks on the reader thread
  // dereference it.
  void TearDown() override {
    core.CloseComms();
    sim.stop();
    gRecorder = nullptr;
  }

  // Returns, in order of arrival, the messages of one type that the simulator got from the core;
  // its own answers in the log are left out.
  std::vector<TRadarMessage> received(std::uint8_t type) const {
    std::vector<TRadarMessage> out;
    for (const sim::LoggedFrame& f : sim.frame_log())
      if (f.received() && f.type() == type) out.push_back(f.message);
    return out;
  }
  // Returns a copy made under the lock, so the caller can walk through it while callbacks go on.
  std::vector<TStatus> statuses() {
    std::lock_guard<std::mutex> lock(recorder.mu);
    return recorder.statuses;
  }
  std::vector<std::string> texts() {
    std::lock_guard<std::mutex> lock(recorder.mu);
    return recorder.texts;
  }
  // The lost count of the closing report ("  <n> blocks lost. ...").
  int lost_in_closing() {
    // The last status is taken as the closing report. atoi skips the leading blanks and stops
    // after the number, so "  2 blocks lost" gives 2; -1 means no status came at all.
    const std::vector<TStatus> s = statuses();
    if (s.empty()) return -1;
    return std::atoi(s.back().txt.c_str());
  }

  bool DownloadLosingTheLink(const sim::BootManagerConfig& config, const std::function<bool()>& lost, bool& ok,
                             std::int32_t& err);

  TRecorder recorder;
  sim::Simulator sim;
  std::shared_ptr<sim::BootManager> boot;
  // Declared last and so destroyed first, while the simulator, boot manager and recorder it may
  // still touch exist.
  TSportSensorCore core{7};
};

TEST_F(FirmwareTest, SignalProcessorImageStreamsBlocksReportsProgressAndResets) {
  start();
  const Bytes img = image_of(1000);
  std::int32_t err = -1;
  ASSERT_TRUE(core.WriteFirmware(img.data(), 1000, "release 4.2", err)) << err;
  EXPECT_EQ(err, errZero);

  std::vector<int> sizes;
  // A full block carries 192 image bytes after a two-byte number, so 194. The last has 1000 - 960
  // = 40 bytes, so 42, and the end marker is empty.
  for (const TRadarMessage& m : received(MSG_BOOT_MAN_PROG_BLOCK)) sizes.push_back(m.Size);
  EXPECT_EQ(sizes, (std::vector<int>{194, 194, 194, 194, 194, 42, 0}));  // six blocks, one end marker
  EXPECT_EQ(boot->image(ID_DSP), img);
  EXPECT_EQ(boot->info(ID_DSP), "release 4.2");

  const std::vector<TStatus> s = statuses();
  // One status per acknowledged block and the closing report.
  ASSERT_EQ(s.size(), 7u);
  const char* acked[] = {"192", "384", "576", "768", "960", "1000"};
  // The answers report bytes written in whole pages of 256: after three blocks 576 bytes have
  // arrived and 512 are written. The value stops at 768, short of 1000, so the block answers alone
  // never say that everything is written.
  const std::int32_t written[] = {0, 256, 512, 768, 768, 768};  // whole pages
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s[i].txt, acked[i]);
    EXPECT_EQ(s[i].current, written[i]);
    EXPECT_EQ(s[i].total, 1000);
    EXPECT_NE(s[i].thread, std::this_thread::get_id());  // counted on the reader thread
  }
  const std::string& closing = s[6].txt;
  // rfind with start position 0 tests whether the text begins with this prefix.
  EXPECT_EQ(closing.rfind("  0 blocks lost. \r\n  ", 0), 0u) << closing;
  // Position 18 lies past the dot of "lost.", so this finds the decimal point of the transfer
  // time. The time varies from run to run; skipping the point and one decimal leaves the fixed
  // rest.
  const std::size_t dot = closing.find('.', 18);
  ASSERT_NE(dot, std::string::npos);
  EXPECT_EQ(closing.substr(dot + 2), " second transfer. \r\n  Resetting...") << closing;
  EXPECT_EQ(s[6].current, 1000);
  EXPECT_EQ(s[6].total, 1000);
  // The closing report comes from the thread that called WriteFirmware, not from the reader.
  EXPECT_EQ(s[6].thread, std::this_thread::get_id());

  // Reset into the boot manager first, the unit's reset last.
  const std::vector<TRadarMessage> resets = received(MSG_IAP_RESET);
  EXPECT_EQ(resets.size(), 2u);
  // Taken only now because statuses() above locks the same mutex, which is not recursive.
  std::lock_guard<std::mutex> lock(recorder.mu);
  EXPECT_GE(std::count(recorder.message_types.begin(), recorder.message_types.end(), MSG_BOOT_MAN_SIGN_ON), 2);
}

struct LossCase {
  const char* name;
  // Per block number, the answers given to its successive arrivals. Once the list is used up the
  // block is answered normally, so {Lost, Lost} forces two resends.
  std::map<int, std::vector<sim::BlockAnswer>> script;
  // Share of blocks left unanswered at random, from 0 to 1.
  double loss;
  int size;
  // A lower bound only: on a slow machine a late answer can cause further resends.
  int min_lost;
};

class FirmwareLossTest : public FirmwareTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(FirmwareLossTest, UnansweredBlocksAreResentAndTheImageArrivesWhole) {
  using A = sim::BlockAnswer;
  (void)A::Immediate;
  sim::BootManagerConfig config;
  config.script = GetParam().script;
  config.loss = GetParam().loss;
  // Fixes which blocks the random loss hits.
  config.seed = 5;
  // Puts the repeat of the end marker to the test in each case as well.
  config.end_marker_losses = 1;
  start(config);
  const Bytes img = image_of(static_cast<std::size_t>(GetParam().size));
  std::int32_t err = -1;
  ASSERT_TRUE(core.WriteFirmware(img.data(), GetParam().size, "x", err)) << err;
  EXPECT_EQ(boot->image(ID_DSP), img);
  EXPECT_GE(lost_in_closing(), GetParam().min_lost);
  EXPECT_EQ(boot->end_markers(), 2);  // the first went unanswered
}

using A = sim::BlockAnswer;
// 1000 bytes make blocks 0 to 5, so key 5 is the last block. A delayed answer may arrive before or
// after the resend, so that case demands no loss. 4000 bytes give 21 blocks for the random loss to
// act on.
INSTANTIATE_TEST_SUITE_P(
    Faults, FirmwareLossTest,
    ::testing::Values(LossCase{"BadStatus", {{2, {A::BadStatus}}}, 0, 1000, 1},
                      LossCase{"LastAnswerLost", {{5, {A::Lost}}}, 0, 1000, 1},
                      LossCase{"LastAnswerLostTwice", {{5, {A::Lost, A::Lost}}}, 0, 1000, 2},
                      LossCase{"OutOfRange", {{1, {A::OutOfRange}}}, 0, 1000, 1},
                      LossCase{"Delayed", {{0, {A::Delayed}}, {3, {A::Delayed}}}, 0, 1000, 0},
                      LossCase{"RandomLoss", {}, 0.2, 4000, 1}),
    [](const ::testing::TestParamInfo<LossCase>& i) { return std::string(i.param.name); });

TEST_F(FirmwareTest, AnEarlyAllWrittenAnswerEndsTheStream) {
  sim::BootManagerConfig config;
  // The boot manager claims the whole image written after two blocks. The core takes that as the
  // end: the last block is never sent and no end marker follows.
  config.all_written_after = 2;
  start(config);
  const Bytes img = image_of(1000);
  std::int32_t err = -1;
  ASSERT_TRUE(core.WriteFirmware(img.data(), 1000, "", err)) << err;
  EXPECT_EQ(boot->receipts(ID_DSP, 5), 0);
  EXPECT_EQ(boot->end_markers(), 0);
}

TEST_F(FirmwareTest, ASilentBootManagerEndsTheDownloadWithNoAck) {
  sim::BootManagerConfig config;
  // Blocks arrive, but none is answered.
  config.loss = 1;
  start(config);
  const Bytes img = image_of(1000);
  std::int32_t err = -1;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(core.WriteFirmware(img.data(), 1000, "", err));
  EXPECT_EQ(err, errNoAck);
  // The download must use up the full silence limit of 1 s set in start() before it gives up.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 1000ms);
  // A failed download has to release the engine for the next request.
  EXPECT_FALSE(core.Busy());
}

// The unit's reset after programming is tried up to three times.
TEST_F(FirmwareTest, TheClosingResetIsTriedThreeTimes) {
  struct Case {
    int silent_resets;  // after the reset into the boot manager
    bool result;
    // One reset into the boot manager plus up to three closing ones. Both cases reach 4: with two
    // silent resets the third closing try succeeds, with three none does.
    std::size_t resets_sent;
  };
  start();
  for (const Case c : {Case{2, true, 4}, Case{3, false, 4}}) {
    // The simulator is kept for both cases, so the log is emptied to count each case's resets
    // alone.
    sim.clear_log();
    // Shared with the responder, which stays installed in the simulator after this round of the
    // loop has ended.
    auto seen = std::make_shared<int>(0);
    sim.set_responder(MSG_IAP_RESET, [boot = boot, seen, c](sim::DeviceState& s, const TRadarMessage& r) {
      const int n = (*seen)++;
      // Reset 0 leads into the boot manager and must be answered, or the download would not start;
      // numbers 1 to silent_resets get an empty outcome, which is no answer.
      if (n >= 1 && n <= c.silent_resets) return sim::Outcome{};
      return boot->on_reset(s, r);
    });
    const Bytes img = image_of(300);
    std::int32_t err = -1;
    EXPECT_EQ(core.WriteFirmware(img.data(), 300, "", err), c.result) << c.silent_resets;
    EXPECT_EQ(err, c.result ? errZero : errNoAck);
    // The image is complete even when only the closing reset failed.
    EXPECT_EQ(boot->image(ID_DSP), img);
    EXPECT_EQ(received(MSG_IAP_RESET).size(), c.resets_sent);
  }
}

struct AvrCase {
  const char* name;
  // The target the link is opened with. The AVR download addresses ID_AVR regardless and leaves
  // this setting as it was.
  std::uint8_t target;
};
class AvrFirmwareTest : public FirmwareTest, public ::testing::WithParamInterface<AvrCase> {};

TEST_P(AvrFirmwareTest, BlocksZeroToNWithPaddingWhateverTheTarget) {
  sim::BootManagerConfig config;
  config.avr_has_app = false;  // signs on with "no app" until programmed
  config.script = {{1, {sim::BlockAnswer::Lost}}};
  start(config, GetParam().target);
  const Bytes img = image_of(300);
  std::int32_t err = -1;
  ASSERT_TRUE(core.WriteAVRFirmware(img.data(), 300, "avr 1.2", err)) << err;
  EXPECT_EQ(err, errZero);
  EXPECT_EQ(core.GetTargetID(), GetParam().target);

  std::vector<int> numbers;
  for (const TRadarMessage& m : received(MSG_BOOT_MAN_PROG_BLOCK)) {
    EXPECT_EQ(m.Destination, ID_AVR);
    // 128 image bytes after the two-byte block number.
    EXPECT_EQ(m.Size, 130);
    numbers.push_back((m.Data[0] << 8) | m.Data[1]);
  }
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 1, 2, 3}));  // block 1 sent again after its lost answer
  EXPECT_EQ(boot->image(ID_AVR), img);
  const Bytes blocks = boot->received_blocks(ID_AVR);
  // Four blocks of 128. The 300 bytes fill blocks 0 and 1 and 44 bytes of block 2; the rest of it
  // and all of block 3 are 0xFF padding.
  ASSERT_EQ(blocks.size(), 512u);
  for (std::size_t i = 300; i < blocks.size(); ++i) ASSERT_EQ(blocks[i], 0xFF) << i;

  // For 300 bytes the total is 3, while blocks 0 to 3 are sent, so current ends at 4, one above
  // total.
  std::vector<std::int32_t> current;
  for (const TStatus& s : statuses()) {
    current.push_back(s.current);
    EXPECT_EQ(s.total, 3);
    // Here progress is reported from the calling thread, unlike in the signal-processor download.
    EXPECT_EQ(s.thread, std::this_thread::get_id());
  }
  EXPECT_EQ(current, (std::vector<std::int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"Bootmanger block acked:0", "Bootmanger failed block:1  total retries: 1",
                                               "Bootmanger block acked:1", "Bootmanger block acked:2",
                                               "Bootmanger block acked:3"}));
}

INSTANTIATE_TEST_SUITE_P(Targets, AvrFirmwareTest,
                         ::testing::Values(AvrCase{"SignalProcessor", ID_DSP}, AvrCase{"Microcontroller", ID_AVR}),
                         [](const ::testing::TestParamInfo<AvrCase>& i) { return std::string(i.param.name); });

TEST_F(FirmwareTest, AvrImageRejectedWhenTheBootManagerStillFindsNoApp) {
  // The unit has no application before the download and still reports none after it.
  sim::BootManagerConfig config;
  config.avr_has_app = false;
  config.app_after_download = false;
  start(config);
  const Bytes img = image_of(200);
  std::int32_t err = -1;
  EXPECT_FALSE(core.WriteAVRFirmware(img.data(), 200, "", err));
  // The call returns false with errZero: the transfer worked and only the result was rejected, so
  // a caller has to look at the return value and not at err alone.
  EXPECT_EQ(err, errZero);
  EXPECT_EQ(boot->image(ID_AVR), img);
}

TEST_F(FirmwareTest, AvrFifteenFailuresEndWithNoAck) {
  sim::BootManagerConfig config;
  config.loss = 1;
  start(config);
  const Bytes img = image_of(200);
  std::int32_t err = -1;
  EXPECT_FALSE(core.WriteAVRFirmware(img.data(), 200, "", err));
  EXPECT_EQ(err, errNoAck);
  // The first block is sent 15 times in all, and no later block is tried.
  EXPECT_EQ(boot->receipts(ID_AVR, 0), 15);
  EXPECT_EQ(texts().back(), "Bootmanger failed block:0  total retries: 15");
}

TEST_F(FirmwareTest, AvrPauseHoldsTheBlocksAbortEndsAndOnlyAnotherDownloadIsBusy) {
  start();
  // Set before the download starts, so the very first status triggers the pause.
  recorder.pause_after_first_block = true;
  const Bytes img = image_of(1000);
  std::int32_t err = -1;
  bool ok = true;
  // WriteAVRFirmware blocks until the download ends, so it gets its own thread. That thread writes
  // ok and err, which may be read only after the join.
  std::thread host([&] { ok = core.WriteAVRFirmware(img.data(), 1000, "", err); });
  ASSERT_TRUE(sim.wait_for([&] { return boot->receipts(ID_AVR, 0) > 0; }, 5s));
  {
    std::unique_lock<std::mutex> lock(recorder.mu);
    // The predicate also covers a pause that was set before this wait began.
    ASSERT_TRUE(recorder.paused.wait_for(lock, 5s, [&] { return core.PauseFlag.load(); }));
  }
  // Paused: no further block arrives.
  EXPECT_FALSE(sim.wait_for([&] { return boot->receipts(ID_AVR, 1) > 0; }, 200ms));
  // A paused download still owns the firmware state, so a second one is refused at once instead of
  // waiting.
  std::int32_t other = 0;
  EXPECT_FALSE(core.WriteFirmware(img.data(), 1000, "", other));
  EXPECT_EQ(other, errCommsBusy);
  // Between its blocks the download leaves the engine to ordinary requests.
  TRadarState state{};
  other = 0;
  EXPECT_TRUE(core.GetRadarState(state, other)) << other;
  // The abort has to reach a download that is still paused; otherwise the join would never return.
  core.SetAbort();
  host.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, errAbort);
  EXPECT_EQ(boot->receipts(ID_AVR, 1), 0);
}

TEST_F(FirmwareTest, ImageSizesOutsideTheLimitSendNothing) {
  start();
  // One byte more than the limit, so even the largest size passed below stays within the buffer.
  const Bytes img(MaxFirmwareSize + 1, 0);
  struct Case {
    std::int32_t size;
    bool result;
  };
  // An empty image counts as done, while a negative or oversized one fails. All of them set err to
  // errZero; the -1 put in beforehand shows that the call really writes it.
  for (const Case c : {Case{0, true}, Case{-1, false}, Case{MaxFirmwareSize + 1, false}}) {
    std::int32_t err = -1;
    EXPECT_EQ(core.WriteFirmware(img.data(), c.size, "", err), c.result) << c.size;
    EXPECT_EQ(err, errZero);
    err = -1;
    EXPECT_EQ(core.WriteAVRFirmware(img.data(), c.size, "", err), c.result) << c.size;
    EXPECT_EQ(err, errZero);
  }
  EXPECT_TRUE(sim.frame_log().empty());
}

TEST_F(FirmwareTest, BootManagerCommandsAddressTheirUnit) {
  start();
  std::int32_t err = 0;
  // The Device variants take the unit as an argument, while the others use the current target,
  // ID_DSP here. The mixed order of the calls lets the checks below tell the two apart by
  // position.
  EXPECT_TRUE(core.ResetDeviceTillBootMan(ID_AVR, err)) << err;
  EXPECT_TRUE(core.ResetTillBootMan(err)) << err;
  EXPECT_TRUE(core.BootManForceHold(err)) << err;
  EXPECT_TRUE(core.DeviceBootManForceHold(ID_AVR, err)) << err;
  EXPECT_TRUE(core.BootManForceLoad(err)) << err;
  EXPECT_TRUE(core.DeviceBootManForceLoad(ID_AVR, err)) << err;
  // Addressing another unit must not change the current target.
  EXPECT_EQ(core.GetTargetID(), ID_DSP);
  const std::vector<TRadarMessage> resets = received(MSG_IAP_RESET);
  ASSERT_EQ(resets.size(), 2u);
  EXPECT_EQ(resets[0].Destination, ID_AVR);
  EXPECT_EQ(resets[1].Destination, ID_DSP);
  for (std::uint8_t type : {std::uint8_t{MSG_BOOT_MAN_FORCE_HOLD}, std::uint8_t{MSG_BOOT_MAN_FORCE_LOAD}}) {
    const std::vector<TRadarMessage> m = received(type);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].Destination, ID_DSP);
    EXPECT_EQ(m[1].Destination, ID_AVR);
    // Hold and load carry a single zero byte.
    EXPECT_EQ(m[0].Size, 1);
    EXPECT_EQ(m[0].Data[0], 0);
  }
}

TEST_F(FirmwareTest, TheInformationTextIsCut) {
  start();
  const std::string long_info(600, 'i');
  const Bytes img = image_of(100);
  std::int32_t err = -1;
  ASSERT_TRUE(core.WriteAVRFirmware(img.data(), 100, long_info.c_str(), err)) << err;
  // 252 characters are kept, and the request that carries them has a Size of 255, three bytes more
  // than the text.
  EXPECT_EQ(boot->info(ID_AVR), std::string(252, 'i'));
  EXPECT_EQ(received(MSG_BOOT_MAN_PROG_REQUEST).front().Size, 255);
}

// A signal-processor download of three blocks over a pseudo-terminal (every
// send on it fails once the simulator has gone) that loses its link as soon
// as `lost` holds. True when the download ended by itself within 10 s.
bool FirmwareTest::DownloadLosingTheLink(const sim::BootManagerConfig& config, const std::function<bool()>& lost,
                                         bool& ok, std::int32_t& err) {
  // The process id keeps test programs that run at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("core-firmware-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("SPORTDEVICE_COMPORT_DIR", dir.c_str(), 1);
  // Sets up its own link without start(), so no callbacks are installed and the recorder stays
  // empty.
  boot = std::make_shared<sim::BootManager>(config);
  sim::install_boot_manager(sim, boot);
  const std::string slave = sim.start_pty();
  // Creating the link fails if one of that name exists, so a leftover is removed first. The 9 in
  // com9 is the port number given to OpenComms below.
  std::filesystem::remove(dir / "com9");
  std::filesystem::create_symlink(slave, dir / "com9");
  // Shorter silence and marker limits than in start(), so the download's own end falls well within
  // the 10 s allowed.
  core.FirmwareLimits.BlockResendNs = 150'000'000;
  core.FirmwareLimits.SilenceLimitNs = 500'000'000;
  core.FirmwareLimits.EndMarkerIntervalNs = 20'000'000;
  if (slave.empty() || !core.OpenComms(TCommInfo{9, 115200, ID_DSP}, err)) {
    ADD_FAILURE() << "no link: " << sim.last_error() << " " << err;
    return false;
  }
  const Bytes img = image_of(3 * 192);
  // A thread cannot be joined with a time limit; the future gives the wait below its limit of 10
  // s.
  std::promise<void> finished;
  std::thread host([&] {
    ok = core.WriteFirmware(img.data(), static_cast<std::int32_t>(img.size()), "", err);
    finished.set_value();
  });
  // EXPECT and not ASSERT: the function returns a value, and the thread must be joined even if the
  // moment never came.
  EXPECT_TRUE(sim.wait_for(lost, 5000ms));
  sim.stop();
  const bool ended = finished.get_future().wait_for(10s) == std::future_status::ready;
  if (!ended) core.SetAbort();  // frees the host thread so the test can end
  // The thread writes through the caller's ok and err, so it has to finish before this function
  // returns.
  host.join();
  std::filesystem::remove_all(dir);
  return ended;
}

// The link goes (the unit unplugged) while a block waits for its answer, or
// while the end of the image waits for its: every later send fails, and the
// download still ends, with the loss (errTxFail), instead of trying for ever.
TEST_F(FirmwareTest, ALinkLostWhileABlockIsUnansweredEndsTheDownloadWithTheLoss) {
  sim::BootManagerConfig config;
  // The answer to block 1 is lost. Once block 2, the last one, has arrived, block 1 is known to be
  // out and unanswered, so the link goes while a resend is due.
  config.script[1] = {sim::BlockAnswer::Lost};
  bool ok = true;
  std::int32_t err = -1;
  EXPECT_TRUE(DownloadLosingTheLink(config, [&] { return boot->receipts(ID_DSP, 2) >= 1; }, ok, err))
      << "the download kept trying on a link that is gone";
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, errTxFail);
}

TEST_F(FirmwareTest, ALinkLostWhileTheEndOfTheImageIsUnansweredEndsTheDownloadWithTheLoss) {
  sim::BootManagerConfig config;
  // Far more unanswered markers than are sent before the link is cut on the first one, so the end
  // of the image stays open until then.
  config.end_marker_losses = 100;
  bool ok = true;
  std::int32_t err = -1;
  EXPECT_TRUE(DownloadLosingTheLink(config, [&] { return boot->end_markers() >= 1; }, ok, err))
      << "the download kept sending the end of the image on a link that is gone";
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, errTxFail);
}

}  // namespace
}  // namespace sd
