// Parameters, dynamic parameters, tilt, model coefficients, device states and
// the interface board through the exports against the simulator.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "commands_fixture.h"
#include "protocol/wire_encoding.h"

namespace sd::test {
namespace {

using Params = CommandTest;

// The five bytes come from the library's own encoder, so tests that use this check where a float
// sits in a payload and do not spell out its encoding.
Bytes float40(float v) {
  std::uint8_t b[5];
  set_FLOAT40(b, v);
  return Bytes(b, b + 5);
}

// Takes a by value, so the result is a new buffer and a caller may pass its own vector and assign
// the result back to it.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The block is 34 signed values of 16 bits, most significant byte first, which gives the 68 bytes
// checked below. Writing and reading the same unit shows both directions agree.
TEST_F(Params, ParameterBlockBothWaysAndItsSizeRule) {
  TRadarParams p{};
  p.p[0] = -3;
  // 70000 is 0x11170, so 0x1170 goes out and 4464 comes back: the write succeeds although the
  // value read differs from the one given.
  p.p[1] = 70000;  // only the low 16 bits travel
  p.p[33] = 1234;
  std::int32_t err = 0;
  ASSERT_TRUE(SetDeviceParams(handle, ID_AVR, &p, &err)) << err;
  const TRadarMessage sent = last_received(MSG_PARM_SET);
  EXPECT_EQ(sent.Destination, ID_AVR);
  ASSERT_EQ(sent.Size, 68);
  EXPECT_EQ(Bytes(sent.Data, sent.Data + 4), (Bytes{0xFF, 0xFD, 0x11, 0x70}));

  TRadarParams read{};
  ASSERT_TRUE(GetDeviceParams(handle, ID_AVR, &read, &err)) << err;
  EXPECT_EQ(read.p[0], -3);
  EXPECT_EQ(read.p[1], 0x1170);
  EXPECT_EQ(read.p[33], 1234);

  // The form without an address goes to ID_DSP, the unit named when the fixture opened the link.
  // The earlier write went to ID_AVR, so the destination tells the two requests apart.
  ASSERT_TRUE(SetParams(handle, &p, &err));
  EXPECT_EQ(last_received(MSG_PARM_SET).Destination, ID_DSP);
  ASSERT_TRUE(GetParams(handle, &read, &err));
  EXPECT_EQ(read.p[33], 1234);

  // 66 bytes hold 33 values, one short of a full block. The last pair, 0x0007, lands in p[32] and
  // nothing arrives for p[33].
  Bytes short_block(66, 0);
  short_block[64] = 0x00, short_block[65] = 0x07;
  script(MSG_PARM_GET, MSG_PARM_SET, short_block);
  EXPECT_FALSE(GetParams(handle, &read, &err));
  EXPECT_EQ(err, errRxSize);
  // The marker 99 makes the later check meaningful: p[33] must be set to 0 by the call, not merely
  // left alone.
  read.p[33] = 99;
  ASSERT_TRUE(GetDeviceParams(handle, ID_DSP, &read, &err));  // takes whatever arrives
  EXPECT_EQ(read.p[32], 7);
  EXPECT_EQ(read.p[33], 0);
}

TEST_F(Params, DynamicParameterAnswersByType) {
  struct Case {
    const char* name;
    Bytes answer;
    bool ok;
    // RetErr has two uses here: after a success it holds the type of the value (dpTYPE_...), after
    // a failure the error code.
    std::int32_t ret_err;
    std::int32_t int_value;
    float float_value;
  };
  // An answer is a three-byte identifier and then the value, and the length picks the type: three
  // more bytes are a signed 24-bit integer (FF FF FE is -2), five are a float. Other lengths give
  // errDParamType. A float also fills the integer output, with halves going to the even neighbour
  // (2.5 gives 2, 3.5 gives 4) and -3e12 held at INT_MIN.
  const Case cases[] = {
      {"integer", {0x00, 0x00, 0x04, 0xFF, 0xFF, 0xFE}, true, dpTYPE_INTEGER, -2, -2.0f},
      {"float 2.5", concat({0x00, 0x00, 0x04}, float40(2.5f)), true, dpTYPE_FLOAT, 2, 2.5f},
      {"float 3.5", concat({0x00, 0x00, 0x04}, float40(3.5f)), true, dpTYPE_FLOAT, 4, 3.5f},
      {"float huge", concat({0x00, 0x00, 0x04}, float40(-3e12f)), true, dpTYPE_FLOAT, INT_MIN, -3e12f},
      {"other identifier", {0x00, 0x00, 0x05, 0x00, 0x00, 0x01}, false, errDParamID, 0, 0.0f},
      {"no value", {0x00, 0x00, 0x04}, false, errDParamType, 0, 0.0f},
      {"seven bytes", {0x00, 0x00, 0x04, 0, 0, 0, 1}, false, errDParamType, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script(MSG_DPARAM_GET, MSG_DPARAM_SET, c.answer);
    std::int32_t int_value = 0, err = 77;
    float float_value = 0.0f;
    EXPECT_EQ(GetDynamicParam(handle, 4, &int_value, &float_value, &err) != 0, c.ok);
    EXPECT_EQ(err, c.ret_err);
    // The values are compared only after a success; for a refused answer this test lays down the
    // error code alone.
    if (c.ok) {
      EXPECT_EQ(int_value, c.int_value);
      EXPECT_FLOAT_EQ(float_value, c.float_value);
    }
  }
  // A read request carries just the identifier, in the same three bytes that open the answer.
  EXPECT_EQ(payload(last_received(MSG_DPARAM_GET)), (Bytes{0x00, 0x00, 0x04}));
  // The device form addresses the unit given.
  sim.clear_responder(MSG_DPARAM_GET);
  // With the scripted answer removed the simulator replies from its own state, so the value has to
  // be placed in the table of the microcontroller for identifier 9.
  sim.with_state([](sd::sim::DeviceState& s) { s.avr_dynamic[9] = sd::sim::DynamicParam::real(0.75f); });
  std::int32_t int_value = 0, err = 0;
  float float_value = 0;
  ASSERT_TRUE(GetDeviceDynamicParam(handle, ID_AVR, 9, &int_value, &float_value, &err));
  EXPECT_EQ(err, dpTYPE_FLOAT);
  EXPECT_FLOAT_EQ(float_value, 0.75f);
  // The integer output is rounded, not cut off: 0.75 gives 1.
  EXPECT_EQ(int_value, 1);
  EXPECT_EQ(last_received(MSG_DPARAM_GET).Destination, ID_AVR);
}

TEST_F(Params, DynamicParameterWrites) {
  std::int32_t err = 0;
  ASSERT_TRUE(SetDynamicParamInt(handle, 7, -2, &err)) << err;
  EXPECT_EQ(payload(last_received(MSG_DPARAM_SET)), (Bytes{0x00, 0x00, 0x07, 0xFF, 0xFF, 0xFE}));
  // last_received returns at once when the log already holds a request of the type, so the log is
  // emptied to keep the previous write from being taken for the next one.
  sim.clear_log();
  ASSERT_TRUE(SetDynamicParamFloat(handle, 7, 2.5f, &err)) << err;
  EXPECT_EQ(payload(last_received(MSG_DPARAM_SET)), concat({0x00, 0x00, 0x07}, float40(2.5f)));
  sim.clear_log();
  ASSERT_TRUE(SetDeviceDynamicParamFloat(handle, ID_AVR, 8, 1.0f, &err)) << err;
  EXPECT_EQ(last_received(MSG_DPARAM_SET).Destination, ID_AVR);

  // Identifier 255 is sent without waiting; the device form waits for the acknowledgement.
  silence(MSG_DPARAM_SET);
  sim.clear_log();
  Stopwatch unanswered;
  EXPECT_TRUE(SetDynamicParamInt(handle, 255, 1, &err));
  // 900 ms lies below the usual wait of 1000 ms, so a call that waited for the silent device would
  // fail here.
  EXPECT_LT(unanswered.ms(), 900);
  // As the call does not wait for an answer, the frame may still be on its way; last_received
  // waits for it.
  EXPECT_EQ(payload(last_received(MSG_DPARAM_SET)), (Bytes{0x00, 0x00, 0xFF, 0x00, 0x00, 0x01}));
  Stopwatch waited;
  EXPECT_FALSE(SetDeviceDynamicParamInt(handle, ID_DSP, 255, 1, &err));
  EXPECT_EQ(err, errNoAck);
  // The lower bound sits a little under the 1000 ms limit to leave room for timer granularity.
  EXPECT_GE(waited.ms(), 950);
}

// The device answers a tilt write with the value it stored, and the setter succeeds only if that
// equals what was asked for.
TEST_F(Params, TiltInTenthsOutInHundredths) {
  struct Case {
    float tilt;
    Bytes sent;
    bool ok;
  };
  // The value travels as a signed 16-bit count of tenths: -3.0 is -30, or FF E2, and NaN is sent
  // as 0. For 1e10 the bytes are FF FF, the low half of the largest 32-bit integer, not 7F FF, the
  // largest 16-bit one.
  const Case cases[] = {
      {1.25f, {0x00, 0x0C}, true},  // 12.5 halves to even
      {-3.0f, {0xFF, 0xE2}, true},
      {NAN, {0x00, 0x00}, true},
      {1e10f, {0xFF, 0xFF}, false},  // saturated, not what the device can hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tilt);
    std::int32_t err = 0;
    EXPECT_EQ(SetTilt(handle, c.tilt, &err) != 0, c.ok);
    if (!c.ok) {
      EXPECT_EQ(err, errParamNotSet);
    }
    // Checked for the failing case too: the oversized tilt is still sent, and the failure comes
    // from comparing the answer.
    EXPECT_EQ(payload(last_received(MSG_TILT_STORE)), c.sent);
  }
  // The device reports 13 tenths where 12 were sent, so an answer did arrive but the setting
  // counts as not made.
  script(MSG_TILT_STORE, MSG_TILT_STORE, {0x00, 0x0D});
  std::int32_t err = 0;
  EXPECT_FALSE(SetTilt(handle, 1.25f, &err));
  EXPECT_EQ(err, errParamNotSet);
  // Reading uses a finer unit than writing: 0x007D is 125 hundredths, or 1.25.
  script(MSG_TILT_ANGLE, MSG_TILT_ANGLE, {0x00, 0x7D});
  float tilt = 0;
  ASSERT_TRUE(GetTilt(handle, &tilt, &err));
  EXPECT_FLOAT_EQ(tilt, 1.25f);
  // Either tilt message completes a tilt request.
  script(MSG_TILT_ANGLE, MSG_TILT_STORE, {0xFF, 0x9C});
  // The answer bears the type of the store message, yet its value is still read in hundredths: FF
  // 9C is -100, or -1.0.
  ASSERT_TRUE(GetTilt(handle, &tilt, &err));
  EXPECT_FLOAT_EQ(tilt, -1.0f);
}

TEST_F(Params, TiltCalibrationDecoding) {
  // Eight signed 16-bit fields, each with its own scale: slopes divide by 100000 (0x3039 is 12345,
  // so 0.12345), offsets by 100 (FF 9C is -1.0), the reference temperature by 10 (0x00FA is 25.0)
  // and the temperature slopes by 10000 (FF FF is -0.0001).
  script(MSG_TILTCAL_GET, MSG_TILTCAL_SET,
         {0x00, 0x07, 0x30, 0x39, 0xFF, 0x9C, 0xCF, 0xC7, 0x00, 0x64, 0x00, 0xFA, 0xFF, 0xFF, 0x27, 0x10});
  TTiltCalibration cal{};
  std::int32_t err = 0;
  ASSERT_TRUE(GetDeviceTiltCalibration(handle, &cal, ID_AVR, &err)) << err;
  EXPECT_EQ(last_received(MSG_TILTCAL_GET).Destination, ID_AVR);
  EXPECT_EQ(cal.TiltFlags, 7);
  EXPECT_FLOAT_EQ(cal.Xslope, 0.12345f);
  EXPECT_FLOAT_EQ(cal.Xoffset, -1.0f);
  EXPECT_FLOAT_EQ(cal.Yslope, -0.12345f);
  EXPECT_FLOAT_EQ(cal.Yoffset, 1.0f);
  EXPECT_FLOAT_EQ(cal.RefTemp, 25.0f);
  EXPECT_FLOAT_EQ(cal.Xtempslope, -0.0001f);
  EXPECT_FLOAT_EQ(cal.Ytempslope, 1.0f);
  script(MSG_TILTCAL_GET, MSG_TILTCAL_SET, {0x00, 0x01});  // short: the rest reads 0
  ASSERT_TRUE(GetTiltCalibration(handle, &cal, &err));
  EXPECT_EQ(cal.TiltFlags, 1);
  // The same record held 1.0 here after the first read, so a short answer must overwrite the
  // fields it lacks.
  EXPECT_FLOAT_EQ(cal.Ytempslope, 0.0f);
}

TEST_F(Params, ModelCoefficientsAndTheirEcho) {
  // Coefficients travel in thousandths: 0.2345 goes out as 234 (00 EA), -0.5 as -500 (FE 0C) and
  // 1.0 as 1000 (03 E8). Reading back therefore gives 0.234.
  const TModelCoef coef{0.2345f, -0.5f, 1.0f};
  std::int32_t err = 0;
  ASSERT_TRUE(SetModelCoef(handle, &coef, &err)) << err;
  EXPECT_EQ(payload(last_received(MSG_MODEL_COEF)), (Bytes{0x00, 0xEA, 0xFE, 0x0C, 0x03, 0xE8}));
  TModelCoef read{};
  ASSERT_TRUE(GetModelCoef(handle, &read, &err));
  EXPECT_FLOAT_EQ(read.Drag, 0.234f);
  EXPECT_FLOAT_EQ(read.Lift, -0.5f);
  EXPECT_FLOAT_EQ(read.Turn, 1.0f);
  // The echo is compared in wire units. The first write passed although 0.234 is not 0.2345; here
  // a difference of one thousandth is enough to fail it.
  script(MSG_MODEL_COEF, MSG_MODEL_COEF, {0x00, 0xEB, 0xFE, 0x0C, 0x03, 0xE8});  // 235
  EXPECT_FALSE(SetModelCoef(handle, &coef, &err));
  EXPECT_EQ(err, errParamNotSet);
}

// Builds a 27-byte record: nine leading bytes with the hardware and application identifiers, three
// five-byte floats (temperature, tilt, roll), then the battery level, the power bits and the power
// state of the signal processor.
Bytes avr_state_v1(std::uint8_t power_status) {
  Bytes b = {0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x12, 0x34};
  for (float v : {31.5f, -2.0f, 0.5f}) b = concat(b, float40(v));
  b.push_back(150);
  b.push_back(power_status);
  b.push_back(0x02);
  return b;
}

TEST_F(Params, DeviceStateBySizeAndVersionWrittenBack) {
  // Microcontroller, version 1.
  script(MSG_RADAR_STATE, MSG_RADAR_STATE, avr_state_v1(0x03));
  TAVRState avr{};
  // The version is an input and an output: it goes out as the one payload byte of the request and
  // comes back as the version of the record that arrived.
  std::uint8_t version = 1;
  std::int32_t err = 0;
  ASSERT_TRUE(GetDeviceState(handle, &avr, &version, ID_AVR, &err)) << err;
  const TRadarMessage sent = last_received(MSG_RADAR_STATE);
  EXPECT_EQ(sent.Destination, ID_AVR);
  EXPECT_EQ(payload(sent), Bytes{0x01});
  EXPECT_EQ(version, 1);
  EXPECT_TRUE(avr.TiltRollAdjusting);
  EXPECT_EQ(avr.HardwareID, 0x010203);
  EXPECT_EQ(avr.FullAppID, 0x1234);
  EXPECT_FLOAT_EQ(avr.Temperature, 31.5f);
  EXPECT_FLOAT_EQ(avr.Tilt, -2.0f);
  EXPECT_FLOAT_EQ(avr.Roll, 0.5f);
  // The level is passed on as sent, above 100 too; GetBatteryStatus limits its own level to 100.
  EXPECT_EQ(avr.BatteryPercentageLevel, 150);
  // Both flags come from the power byte 0x03.
  EXPECT_TRUE(avr.ExternalPowerConnected);
  EXPECT_TRUE(avr.Charging);
  EXPECT_EQ(avr.DSPPowerState, 2);

  // One byte: the power state alone, version 0.
  script(MSG_RADAR_STATE, MSG_RADAR_STATE, {0x02});
  ASSERT_TRUE(GetDeviceState(handle, &avr, &version, ID_AVR, &err));
  EXPECT_EQ(avr.DSPPowerState, 2);
  // The previous answer left 0x010203 here, so fields missing from the short form have to be
  // cleared.
  EXPECT_EQ(avr.HardwareID, 0);
  EXPECT_FALSE(avr.Charging);
  EXPECT_EQ(version, 0);

  // Signal processor: the simulator's own answers, both versions.
  sim.clear_responder(MSG_RADAR_STATE);
  TDSPState dsp{};
  version = 1;
  ASSERT_TRUE(GetDeviceState(handle, &dsp, &version, ID_DSP, &err)) << err;
  EXPECT_EQ(version, 1);
  EXPECT_NE(dsp.HardwareID, 0);
  version = 0;
  ASSERT_TRUE(GetDeviceState(handle, &dsp, &version, ID_DSP, &err));
  EXPECT_EQ(version, 0);
  // A version 0 record has no hardware identifier; the nonzero one from the call before must not
  // survive.
  EXPECT_EQ(dsp.HardwareID, 0);

  // Wrong sizes: errRxSize, the version untouched.
  script(MSG_RADAR_STATE, MSG_RADAR_STATE, {0x01, 0x00, 0x00, 0x00, 0x00});
  version = 1;
  EXPECT_FALSE(GetDeviceState(handle, &dsp, &version, ID_DSP, &err));
  EXPECT_EQ(err, errRxSize);
  // Armed is true after a size error, so a failed call does not promise a cleared record.
  EXPECT_TRUE(dsp.Armed);
  EXPECT_EQ(version, 1);
  EXPECT_FALSE(GetDeviceState(handle, &avr, &version, ID_AVR, &err));
  EXPECT_EQ(err, errRxSize);

  // An address that has no state record: nothing is sent.
  sim.clear_log();
  EXPECT_FALSE(GetDeviceState(handle, &avr, &version, 0x35, &err));
  EXPECT_EQ(err, errDeviceID);
  CloseComms(handle);
  EXPECT_FALSE(GetDeviceState(handle, &avr, &version, 0x35, &err));
  EXPECT_EQ(err, errDeviceID);  // the address test comes before the link test
  // The log was emptied before the first of the two refused calls, so this covers both of them.
  EXPECT_TRUE(received(MSG_RADAR_STATE).empty());
}

TEST_F(Params, InterfaceBoardBySizeAlwaysFromTheSignalProcessor) {
  // With the target moved to the microcontroller, a request that followed the target would go to
  // ID_AVR; the destination check below relies on that.
  SetTargetID(handle, ID_AVR);
  struct Case {
    sd::sim::IfBoardAnswer answer;
    bool ok;
    std::int32_t flags;
    bool has_uw;
  };
  // A refusal by the device is a success with its own flag, and only silence makes the call fail.
  // The microwave fields are filled by the full answer alone.
  const Case cases[] = {
      {sd::sim::IfBoardAnswer::Full170, true, IF_FLAGS_UWAVE_VALID, true},
      {sd::sim::IfBoardAnswer::Short150, true, IF_FLAGS_UWAVE_VALID, false},
      {sd::sim::IfBoardAnswer::FlagsOnly, true, IF_FLAGS_UWAVE_VALID, false},
      {sd::sim::IfBoardAnswer::Refuse, true, IF_FLAGS_MSG_NACKED, false},
      {sd::sim::IfBoardAnswer::Silent, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    sim.with_state([&](sd::sim::DeviceState& s) { s.if_answer = c.answer; });
    sim.clear_log();
    TIFInfo info;
    // The fill pattern is nonzero in each field, so the zeros expected below, the flags after
    // silence included, must be written by the call.
    std::memset(&info, 0x5A, sizeof info);
    std::int32_t err = 0;
    EXPECT_EQ(GetIFInfo(handle, &info, &err) != 0, c.ok);
    const TRadarMessage sent = last_received(MSG_IF_PARM_GET);
    EXPECT_EQ(sent.Destination, ID_DSP);
    EXPECT_EQ(payload(sent), Bytes{0x01});
    if (!c.ok) {
      EXPECT_EQ(err, errNoAck);
    }
    EXPECT_EQ(info.Flags, c.flags);
    EXPECT_EQ(info.uwAzim1 != 0.0f, c.has_uw);
    if (c.answer == sd::sim::IfBoardAnswer::Short150) {
      EXPECT_FLOAT_EQ(info.Azim1_b, 0.02f);
      // Texts are compared over a fixed length, so no end mark in the record is relied on.
      EXPECT_EQ(std::string(info.PartNo1, 7), "IF-2210");
      EXPECT_EQ(std::string(info.SerialNo, 6), "000421");
    }
  }
  // A refusal with a payload is still a refusal; other sizes are errors.
  struct Odd {
    std::uint8_t type;
    std::size_t size;
    bool ok;
    std::int32_t flags;
  };
  // An empty parameter answer counts as a refusal as well. 100 lies between the accepted sizes and
  // 171 is one byte past the full record, so neither is taken as a longer or shorter form.
  const Odd odd[] = {{MSG_NACKED, 3, true, IF_FLAGS_MSG_NACKED},
                     {MSG_IF_PARM_SET, 0, true, IF_FLAGS_MSG_NACKED},
                     {MSG_IF_PARM_SET, 100, false, 0},
                     {MSG_IF_PARM_SET, 171, false, 0}};
  for (const Odd& o : odd) {
    SCOPED_TRACE(o.size);
    // The scripted answer takes the place of the simulator's own, which the loop above left at
    // silent; the errors are therefore errRxSize and not errNoAck.
    script(MSG_IF_PARM_GET, o.type, Bytes(o.size, 0x01));
    TIFInfo info{};
    std::int32_t err = 0;
    EXPECT_EQ(GetIFInfo(handle, &info, &err) != 0, o.ok);
    if (!o.ok) {
      EXPECT_EQ(err, errRxSize);
    }
    EXPECT_EQ(info.Flags, o.flags);
  }
}

}  // namespace
}  // namespace sd::test
