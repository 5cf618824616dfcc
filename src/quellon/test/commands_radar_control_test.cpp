// Radar control commands through the exports against the simulator: what
// each sends, how its answer is read, and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "commands_fixture.h"

namespace sd::test {
namespace {

using RadarControl = CommandTest;

// Sport mode decides the payload length, so it is set before the command in each row. Arm sends
// 0x01 alone in smCORVANTA; smBASEBALL adds the arm time, high byte first: 1500 is 0x05DC.
// Reprocess sends the low byte of the flags with bit 0 set, so 0x06 goes out as 0x07 and 0x101 as
// 0x01.
TEST_F(RadarControl, ArmAndReprocessPayloadsBySportMode) {
  struct Case {
    std::int32_t sport_mode;
    bool reprocess;
    std::int32_t value;  // AutoArmTime or SimFlags
    std::uint8_t type;
    Bytes sent;
  };
  const Case cases[] = {
      {smCORVANTA, false, 1500, MSG_ARM, {0x01}},
      {smBASEBALL, false, 1500, MSG_ARM, {0x01, 0x00, 0x05, 0xDC}},
      {smCORVANTA, true, 0x06, MSG_SIM, {0x01, 0x07}},
      {smCORVANTA, true, 0x101, MSG_SIM, {0x01, 0x01}},
      {smBASEBALL, true, 0x06, MSG_SIM, {0x01, 0x07, 0x00, 0x00, 0x00}},
  };
  sd::sim::ShotSettings shots = sim.shot_settings();
  shots.shoot_after_arm = false;
  sim.set_shot_settings(shots);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.sport_mode << " value " << c.value);
    // No call in the row may write err on success, so one preset value covers the mode calls and
    // the command together.
    std::int32_t err = 99;
    ASSERT_TRUE(SetSportMode(handle, c.sport_mode, &err));
    std::int32_t mode = 0;
    ASSERT_TRUE(GetSportMode(handle, &mode, &err));
    EXPECT_EQ(mode, c.sport_mode);
    // Several rows share a message type; without an empty log, last_received could return an
    // earlier row's message.
    sim.clear_log();
    ASSERT_TRUE(c.reprocess ? Reprocess(handle, c.value, &err) : Arm(handle, c.value, &err));
    EXPECT_EQ(err, 99);  // untouched on success
    EXPECT_EQ(payload(last_received(c.type)), c.sent);
  }
  // The last row leaves smBASEBALL selected, yet Disarm still sends a single byte, under the same
  // message type as Arm.
  std::int32_t err = 0;
  EXPECT_TRUE(Disarm(handle, &err));
  EXPECT_EQ(payload(last_received(MSG_ARM)), Bytes{0x00});
}

TEST_F(RadarControl, ArmClearsTheLastShot) {
  // With shoot_after_arm on, a new shot could refill the record between Arm and the final read, so
  // the shot is triggered by hand.
  sd::sim::ShotSettings shots = sim.shot_settings();
  shots.shoot_after_arm = false;
  shots.send_results = true;
  sim.set_shot_settings(shots);
  sim.trigger_shot();
  TFlightResults last{};
  // GetLastShot can succeed before any result has arrived, so its return value is not enough: poll
  // until a nonzero launch speed shows that the record is filled.
  ASSERT_TRUE(sim.wait_for(
      [&] {
        std::int32_t err = 0;
        return GetLastShot(handle, &last, &err) && last.LaunchSpeed != 0.0f;
      },
      std::chrono::seconds(3)));
  std::int32_t err = 0;
  ASSERT_TRUE(Arm(handle, 0, &err)) << err;
  ASSERT_TRUE(GetLastShot(handle, &last, &err));
  const TFlightResults zero{};
  // The wait left shot data in last, so all-zero bytes can only come from GetLastShot copying out
  // a record that Arm cleared.
  EXPECT_EQ(std::memcmp(&last, &zero, sizeof last), 0);
}

TEST_F(RadarControl, HittingLocationInMillimetresAndItsEcho) {
  struct Case {
    T3DPoint location;
    Bytes sent;
    bool ok;
  };
  // Metres become signed 16-bit millimetres, high byte first: -0.2 m is -200, or 0xFF38. The value
  // 40000 goes out as 0x9C40, which reads back as -25536, so the echo cannot match. NaN is sent as
  // zero and accepted.
  const Case cases[] = {
      {{0.0005f, 0.0015f, -0.0025f}, {0x00, 0x00, 0x00, 0x02, 0xFF, 0xFE}, true},  // halves to even
      {{1.0f, -0.2f, 0.0f}, {0x03, 0xE8, 0xFF, 0x38, 0x00, 0x00}, true},
      {{40.0f, 0.0f, 0.0f}, {0x9C, 0x40, 0x00, 0x00, 0x00, 0x00}, false},  // 40000 mm: beyond 16 bits
      {{NAN, 0.0f, 0.0f}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.location.X);
    sim.clear_log();
    std::int32_t err = 0;
    EXPECT_EQ(SetHittingLocation(handle, &c.location, &err) != 0, c.ok);
    if (!c.ok) {
      EXPECT_EQ(err, errParamNotSet);
    }
    // Checked for the failing row too: the message is sent first, and the error comes from
    // comparing the echo.
    EXPECT_EQ(payload(last_received(MSG_LAUNCH_LOCATION)), c.sent);
  }
  // A device that keeps another value.
  script(MSG_LAUNCH_LOCATION, MSG_LAUNCH_LOCATION, {0x03, 0xE8, 0xFF, 0x38, 0x00, 0x01});
  const T3DPoint near{1.0f, -0.2f, 0.0f};
  std::int32_t err = 0;
  // The scripted answer differs from the request by 1 mm in Z, which is enough to fail the call.
  EXPECT_FALSE(SetHittingLocation(handle, &near, &err));
  EXPECT_EQ(err, errParamNotSet);
  T3DPoint read{};
  ASSERT_TRUE(GetHittingLocation(handle, &read, &err));
  EXPECT_FLOAT_EQ(read.X, 1.0f);
  EXPECT_FLOAT_EQ(read.Y, -0.2f);
  EXPECT_FLOAT_EQ(read.Z, 0.001f);
  // Reading uses the same message type as setting; the empty payload is what makes it a query.
  EXPECT_EQ(last_received(MSG_LAUNCH_LOCATION).Size, 0);
}

TEST_F(RadarControl, DetectionModeEchoIsUnsigned) {
  struct Case {
    std::int32_t mode;
    Bytes sent;
    bool ok;
  };
  // The low 16 bits are sent, and the echo is compared as an unsigned number with the full
  // argument. So -1 goes out as 0xFFFF and returns as 65535, a mismatch, while 70000 is cut to
  // 0x1170, or 4464.
  const Case cases[] = {{9, {0x00, 0x09}, true}, {65535, {0xFF, 0xFF}, true}, {-1, {0xFF, 0xFF}, false},
                        {70000, {0x11, 0x70}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::int32_t err = 0;
    EXPECT_EQ(SetDetectionMode(handle, c.mode, &err) != 0, c.ok);
    if (!c.ok) {
      EXPECT_EQ(err, errParamNotSet);
    }
    EXPECT_EQ(payload(last_received(MSG_DETECTION_MODE)), c.sent);
  }
  script(MSG_DETECTION_MODE, MSG_DETECTION_MODE, {0xFF, 0xFE});
  std::int32_t mode = 0, err = 0;
  ASSERT_TRUE(GetDetectionMode(handle, &mode, &err));
  EXPECT_EQ(mode, 65534);
}

TEST_F(RadarControl, ExamineAndSelfTestTexts) {
  struct Case {
    SdBool(SPORTDEVICE_CALL* run)(TQuellonHandle, char**, std::int32_t*);
    std::uint8_t type;
    const char* ok_text;
  };
  const Case cases[] = {{ExamineEnvironment, MSG_EXAMINE, "Radar Environment Analysis OK"},
                        {TestSelf, MSG_SELF_TEST, "Radar Self Test OK"}};
  // Holds the text expected from a failed request. It starts empty; in the second pass TestSelf,
  // still unanswered, must hand back "Radar Environment Analysis OK" from the first.
  const char* previous = "";  // both share the instance's text
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ok_text);
    silence(c.type);
    char* text = nullptr;
    std::int32_t err = 0;
    EXPECT_FALSE(c.run(handle, &text, &err));
    EXPECT_EQ(err, errNoAck);
    ASSERT_NE(text, nullptr);  // written after a failed request too
    EXPECT_STREQ(text, previous);
    sim.clear_responder(c.type);
    ASSERT_TRUE(c.run(handle, &text, &err));
    EXPECT_STREQ(text, c.ok_text);
    silence(c.type);
    // Reset to null so that the comparison below proves the failed call wrote the pointer again.
    text = nullptr;
    EXPECT_FALSE(c.run(handle, &text, &err));
    EXPECT_STREQ(text, c.ok_text);  // a failure keeps the last text
    sim.clear_responder(c.type);
    previous = c.ok_text;
  }
  // The text outlives the link: a call refused for want of an open port still hands it out.
  CloseComms(handle);
  char* text = nullptr;
  std::int32_t err = 0;
  EXPECT_FALSE(TestSelf(handle, &text, &err));
  EXPECT_EQ(err, errPortNotOpened);
  EXPECT_STREQ(text, "Radar Self Test OK");
}

TEST_F(RadarControl, VersionNumberFromTheVersionText) {
  struct Case {
    const char* text;
    float number;
  };
  // The number is derived from the text, and "3.05" guards the zero after the point. A leading
  // letter does not fail the call: "V1.2" gives 0.1, while the text itself is returned unchanged.
  const Case cases[] = {{"2.17", 2.17f}, {"12.345", 12.345f}, {"3.05", 3.05f}, {"V1.2", 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sim.with_state([&](sd::sim::DeviceState& s) { s.dsp.code_version = c.text; });
    TKelbryInfo info{};
    std::int32_t err = 0;
    // This query must come before GetRadarVersion, which returns the text the instance holds from
    // the latest identification.
    ASSERT_TRUE(GetKelbryInfo(handle, &info, &err)) << err;
    EXPECT_FLOAT_EQ(info.KbryCodeVersion, c.number);
    char* version = nullptr;
    ASSERT_TRUE(GetRadarVersion(handle, &version));
    EXPECT_STREQ(version, c.text);
  }
}

TEST_F(RadarControl, DeviceIdentificationInBothForms) {
  TKelbryInfo info{};
  TAVRInfo avr{};
  // A nonzero fill, so that the comparison with zero_info proves the call cleared the record it
  // does not use for this device.
  std::memset(&info, 0x5A, sizeof info);
  std::int32_t err = 0;
  ASSERT_TRUE(GetDeviceKelbryInfo(handle, &info, &avr, ID_AVR, &err)) << err;
  EXPECT_EQ(last_received(MSG_DSP_INFO).Destination, ID_AVR);
  const TKelbryInfo zero_info{};
  EXPECT_EQ(std::memcmp(&info, &zero_info, sizeof info), 0);  // DllVersion too
  // Packed fields: copied out before comparing.
  const std::uint16_t application_id = avr.HWApplicationID;
  const std::int32_t oscillator = avr.OscillatorFrequency;
  EXPECT_EQ(application_id, 0x0201);  // host order now
  EXPECT_EQ(oscillator, 16000000);
  EXPECT_STREQ(avr.VersionString, "1.09");
  char* version = nullptr;
  ASSERT_TRUE(GetRadarVersion(handle, &version));
  EXPECT_STREQ(version, "1.09");

  std::memset(&avr, 0x5A, sizeof avr);
  ASSERT_TRUE(GetDeviceKelbryInfo(handle, &info, &avr, ID_DSP, &err)) << err;
  const TAVRInfo zero_avr{};
  EXPECT_EQ(std::memcmp(&avr, &zero_avr, sizeof avr), 0);
  EXPECT_FLOAT_EQ(info.DllVersion, 1.51f);
  EXPECT_FLOAT_EQ(info.KbryCodeVersion, 2.17f);
  // The version text follows the device asked last: "1.09" after ID_AVR, now "2.17" after ID_DSP.
  ASSERT_TRUE(GetRadarVersion(handle, &version));
  EXPECT_STREQ(version, "2.17");

  // 75 bytes from the signal processor, or any other size: errRxSize, nothing changed.
  for (std::size_t size : {75u, 73u, 0u}) {
    SCOPED_TRACE(size);
    script(MSG_DSP_INFO, MSG_DSP_INFO, Bytes(size, 0x31));
    // The records still hold the good ID_DSP answer. Bytes of 0x31 differ from both, so even a
    // partial copy of a wrongly sized answer would show.
    TKelbryInfo before = info;
    TAVRInfo before_avr = avr;
    err = 0;
    EXPECT_FALSE(GetDeviceKelbryInfo(handle, &info, &avr, ID_DSP, &err));
    EXPECT_EQ(err, errRxSize);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
    EXPECT_EQ(std::memcmp(&avr, &before_avr, sizeof avr), 0);
    ASSERT_TRUE(GetRadarVersion(handle, &version));
    EXPECT_STREQ(version, "2.17");
  }
}

TEST_F(RadarControl, SpinTableDecodedIntoTheHostRecord) {
  Bytes table(84, 0);
  // The 84 bytes are four channels of 21, each with three spins of 7, so this entry starts at byte
  // 35. In it 0x0BB8 is 3000 rpm, 0x2710 is 10000 and reads as a peak of 1.0, and 0x14 is an SNR
  // of 20.
  const std::size_t at = 21 * 1 + 7 * 2;  // channel 1, spin 2
  const Bytes entry = {0x0B, 0xB8, 0x00, 0x27, 0x10, 0x00, 0x14};
  std::copy(entry.begin(), entry.end(), table.begin() + static_cast<long>(at));
  script(MSG_FMSPIN_RESULT, MSG_FMSPIN_RESULT, table);
  TFMspinResult spin{};
  std::int32_t err = 0;
  ASSERT_TRUE(GetFMSpinResult(handle, &spin, &err)) << err;
  EXPECT_EQ(spin.FMspinRPM[1][2], 3000);
  EXPECT_FLOAT_EQ(spin.FMspinPeak[1][2], 1.0f);
  EXPECT_EQ(spin.FMspinSNR[1][2], 20);
  EXPECT_EQ(spin.FMspinRPM[0][0], 0);
}

TEST_F(RadarControl, ResetAddressesTheUnitWithoutMovingTheTarget) {
  std::int32_t err = 0;
  ASSERT_TRUE(ResetRadar(handle, &err)) << err;
  TRadarMessage sent = last_received(MSG_IAP_RESET);
  EXPECT_EQ(sent.Destination, ID_DSP);
  EXPECT_EQ(payload(sent), Bytes{iapDO_RESET});
  sim.clear_log();
  ASSERT_TRUE(ResetDevice(handle, ID_AVR, &err)) << err;
  EXPECT_EQ(last_received(MSG_IAP_RESET).Destination, ID_AVR);
  // The failure path is exercised as well, since a reset that gets no answer must also leave the
  // instance's target alone.
  silence(MSG_IAP_RESET);
  EXPECT_FALSE(ResetDevice(handle, ID_AVR, &err));
  EXPECT_EQ(err, errNoAck);
  // The target stayed the signal processor through both.
  TKelbryInfo info{};
  sim.clear_log();
  // GetKelbryInfo takes no device argument, so the destination of its request reveals the
  // instance's current target.
  ASSERT_TRUE(GetKelbryInfo(handle, &info, &err));
  EXPECT_EQ(last_received(MSG_DSP_INFO).Destination, ID_DSP);
}

TEST_F(RadarControl, FlagsAndHandles) {
  EXPECT_TRUE(SetAbort(handle));
  EXPECT_TRUE(SetPauseFlag(handle, 1));
  EXPECT_TRUE(SetPauseFlag(handle, 0));
  // These two exports have no RetErr, so an unknown handle shows only in the return value;
  // SetSportMode below reports it as errPortNotOpened.
  EXPECT_FALSE(SetAbort(0));
  EXPECT_FALSE(SetPauseFlag(12345, 1));
  std::int32_t err = 0;
  EXPECT_FALSE(SetSportMode(0, 5, &err));
  EXPECT_EQ(err, errPortNotOpened);
}

}  // namespace
}  // namespace sd::test
