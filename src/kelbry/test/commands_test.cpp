// The commands against the simulator: what goes out, the echo checks, what
// comes back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kelbry_library.h"
#include "sim/payload_writer.h"

namespace kelbry_test {
namespace {

using sd::sim::DeviceState;
using sd::sim::Outcome;

class KelbryCommands : public KelbryOnSim {};

TEST_F(KelbryCommands, SetTiltRoundsHalvesToEvenAndReadsBackInHundredths) {
  const struct {
    float tilt;
    int sent;
  } cases[] = {{1.25f, 12}, {1.26f, 13}, {-0.35f, -4}, {0.0f, 0},
               {std::nanf(""), 0},  // NaN sends 0
               {1e10f, -1}};        // saturates to 2147483647, whose low 16 bits read back as -1
  for (const auto& c : cases) {
    std::int32_t err = -1;
    EXPECT_EQ(api().SetTilt(c.tilt, &err), 1) << c.tilt << " error " << err;
    EXPECT_EQ(sim.state().tilt_tenths, c.sent) << c.tilt;
    // The start value equals none of the expected tilts, so a call that succeeds without writing
    // is caught.
    float tilt = 99.0f;
    EXPECT_EQ(api().GetTilt(&tilt, &err), 1);
    EXPECT_FLOAT_EQ(tilt, c.sent / 10.0f);
  }
}

TEST_F(KelbryCommands, AnEchoOtherThanTheValueSentIsAMismatch) {
  // Replaces the simulator's own answer: the echo says 11 whatever was sent, while a tilt of 1.25
  // goes out as 12.
  sim.set_responder(MSG_TILT_STORE, [](DeviceState&, const TRadarMessage& r) {
    TRadarMessage m = sd::sim::answer_to(r, MSG_TILT_STORE);
    sd::sim::PayloadWriter w(m);
    w.i16(11);
    return Outcome{{sd::sim::Reply(m)}};
  });
  std::int32_t err = -1;
  EXPECT_EQ(api().SetTilt(1.25f, &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_MISMATCH);
}

TEST_F(KelbryCommands, HittingLocationModelCoefficientsAndDetectionModeRoundTrip) {
  std::int32_t err = -1;
  const T3DPoint location{1.5f, 0.25f, -0.3f};
  ASSERT_EQ(api().SetHittingLocation(&location, &err), 1) << err;
  // Metres travel as whole millimetres. Checking the simulator's state as well as the value read
  // back catches a scale error that both directions share and that would cancel out.
  EXPECT_EQ(sim.state().launch_location_mm[0], 1500);
  EXPECT_EQ(sim.state().launch_location_mm[2], -300);
  T3DPoint back{};
  ASSERT_EQ(api().GetHittingLocation(&back, &err), 1);
  EXPECT_FLOAT_EQ(back.X, 1.5f);
  EXPECT_FLOAT_EQ(back.Y, 0.25f);
  EXPECT_FLOAT_EQ(back.Z, -0.3f);

  const TModelCoef coef{0.2345f, 0.5f, -0.125f};
  ASSERT_EQ(api().SetModelCoef(&coef, &err), 1) << err;
  EXPECT_EQ(sim.state().model_coef[0], 234);  // 234.5 rounds to the even 234
  TModelCoef coef_back{};
  ASSERT_EQ(api().GetModelCoef(&coef_back, &err), 1);
  EXPECT_FLOAT_EQ(coef_back.Drag, 0.234f);
  EXPECT_FLOAT_EQ(coef_back.Turn, -0.125f);

  ASSERT_EQ(api().SetDetectionMode(tbmIndoorLong, &err), 1) << err;
  std::int32_t mode = -1;
  ASSERT_EQ(api().GetDetectionMode(&mode, &err), 1);
  EXPECT_EQ(mode, tbmIndoorLong);
}

// A value beyond 16 bits travels as its low 16 bits and comes back as
// something else: 40 m is held as -25.536 m, so the set is refused.
TEST_F(KelbryCommands, LocationAndCoefficientsBeyond16BitsAreAMismatch) {
  std::int32_t err = -1;
  const T3DPoint location{40.0f, 0.0f, 0.0f};
  EXPECT_EQ(api().SetHittingLocation(&location, &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_MISMATCH);
  // Reset so that the second check cannot pass on the code left by the first call.
  err = -1;
  // The Turn value of -40.0 becomes -40000 in thousandths; its low 16 bits read back as 25536, so
  // the echo differs from what was sent. The 0.5 fits and plays no part in the refusal.
  const TModelCoef coef{0.5f, -40.0f, 0.0f};
  EXPECT_EQ(api().SetModelCoef(&coef, &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_MISMATCH);
}

TEST_F(KelbryCommands, ParametersTravelAsTheirLow16Bits) {
  TRadarParams params{};
  // Each entry gets its own value, so a shifted or swapped parameter shows. The first ten are
  // negative, which checks that the sign survives the 16 bits.
  for (int i = 0; i < MAX_PARAMS; ++i) params.p[i] = 100 * i - 1000;
  params.p[pmAntFreq] = 70000;  // low 16 bits: 4464
  std::int32_t err = -1;
  // The call succeeds although one value is cut to 16 bits, unlike the location and the
  // coefficients, where the same loss is a mismatch.
  ASSERT_EQ(api().SetParams(&params, &err), 1) << err;
  TRadarParams back{};
  ASSERT_EQ(api().GetParams(&back, &err), 1) << err;
  for (int i = 0; i < MAX_PARAMS; ++i) {
    if (i == pmAntFreq) continue;
    EXPECT_EQ(back.p[i], 100 * i - 1000) << i;
  }
  EXPECT_EQ(back.p[pmAntFreq], 4464);
}

TEST_F(KelbryCommands, RadarStateNeedsAOneByteAnswer) {
  std::int32_t err = -1;
  ASSERT_EQ(api().Arm(0, &err), 1);
  // Filled with -1 so that the zeros expected in the spare fields prove they were written.
  TRadarState state{-1, -1, -1};
  ASSERT_EQ(api().GetRadarState(&state, &err), 1) << err;
  EXPECT_EQ(state.Armed, 1);
  EXPECT_EQ(state.Spare1, 0);
  EXPECT_EQ(state.Spare2, 0);
  ASSERT_EQ(api().Disarm(&err), 1);

  sim.set_responder(MSG_RADAR_STATE, [](DeviceState&, const TRadarMessage& r) {
    TRadarMessage m = sd::sim::answer_to(r, MSG_RADAR_STATE);
    sd::sim::PayloadWriter w(m);
    // The first byte alone would be a valid answer; the extra byte makes the length wrong, and the
    // call must fail rather than ignore it.
    w.u8(1), w.u8(0);
    return Outcome{{sd::sim::Reply(m)}};
  });
  EXPECT_EQ(api().GetRadarState(&state, &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_RX_SIZE);
}

TEST_F(KelbryCommands, ExamineAndSelfTestTextsAndThePreviousTextOnFailure) {
  const char* text = nullptr;
  std::int32_t err = -1;
  ASSERT_EQ(api().ExamineEnvironment(&text, &err), 1) << err;
  EXPECT_STREQ(text, "Radar Environment Analysis OK");
  ASSERT_EQ(api().TestSelf(&text, &err), 1) << err;
  EXPECT_STREQ(text, "Radar Self Test OK");

  // An empty outcome means the device sends nothing at all, so the command gets no
  // acknowledgement.
  sim.set_responder(MSG_EXAMINE, [](DeviceState&, const TRadarMessage&) { return Outcome{}; });
  text = nullptr;
  EXPECT_EQ(api().ExamineEnvironment(&text, &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_NO_ACK);
  // The pointer was cleared before the call, so the failing call did set it. It holds the
  // self-test text, not the earlier examine text: both commands share one last text.
  EXPECT_STREQ(text, "Radar Self Test OK");
}

TEST_F(KelbryCommands, DeviceInfoVersionTextAndTheLegacyDllVersion) {
  const struct {
    const char* code_version;
    float parsed;
  } cases[] = {{"2.15 build 7", 2.15f}, {"Release", 0.0f}};
  for (const auto& c : cases) {
    // Changes the version inside the simulated device, so the text passes through the message and
    // the parser before it is compared.
    sim.with_state([&](DeviceState& s) { s.dsp.code_version = c.code_version; });
    TKelbryInfo info{};
    std::int32_t err = -1;
    ASSERT_EQ(api().GetKelbryInfo(&info, &err), 1) << err;
    EXPECT_FLOAT_EQ(info.DllVersion, 1.33f);
    EXPECT_FLOAT_EQ(info.KbryCodeVersion, c.parsed) << c.code_version;
    EXPECT_EQ(std::memcmp(info.KbryID, sim.state().dsp.hardware_id.data(), 6), 0);
    // The date field may fill all 16 bytes without a terminator, so its length is bounded here and
    // the expected text is cut to the same 16.
    EXPECT_EQ(std::string(info.KbryCodeDate, strnlen(info.KbryCodeDate, 16)), sim.state().dsp.compile_date.substr(0, 16));
  }
  std::int32_t err = -1;
  // After this call no port is open, which is the state that the next query needs in order to
  // fail.
  api().SetComms(comm_info(0), &err);
  TKelbryInfo info{};
  EXPECT_EQ(api().GetKelbryInfo(&info, &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_PORT_NOT_OPEN);
  EXPECT_FLOAT_EQ(info.DllVersion, 1.33f);  // written also when the call fails
}

TEST_F(KelbryCommands, ArmDisarmReprocessAndReset) {
  std::int32_t err = -1;
  // A return of 1 tells only that the call succeeded; the simulator's state after each one shows
  // that the command arrived and took effect.
  ASSERT_EQ(api().Arm(0, &err), 1) << err;
  EXPECT_TRUE(sim.state().armed);
  ASSERT_EQ(api().Disarm(&err), 1) << err;
  EXPECT_FALSE(sim.state().armed);
  ASSERT_EQ(api().Reprocess(&err), 1) << err;
  EXPECT_EQ(sim.state().last_sim_flags, 1);
  ASSERT_EQ(api().ResetRadar(&err), 1) << err;
  EXPECT_EQ(sim.state().resets, 1);
}

TEST_F(KelbryCommands, NullRecordsAreRefusedWithoutTouchingTheLink) {
  std::int32_t err = -1;
  EXPECT_EQ(api().GetTilt(nullptr, &err), 0);
  EXPECT_EQ(err, KELBRY_ERR_DEFAULT);
  EXPECT_EQ(api().DownloadSamples(nullptr, nullptr), 0);  // no RetErr either: nothing written
  EXPECT_EQ(api().GetLastShot(nullptr, nullptr), 0);
  // The log of received frames proves that the refused GetTilt never sent its query.
  EXPECT_EQ(sim.count(sd::sim::LoggedFrame::Direction::Received, MSG_TILT_ANGLE), 0);
}

}  // namespace
}  // namespace kelbry_test
