// Battery, charger, production texts, module texts and hardware type through
// the exports against the simulator; the microcontroller commands go to
// ID_AVR whatever the target.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands_fixture.h"

namespace sd::test {
namespace {

using Power = CommandTest;

TEST_F(Power, BatteryStatusBothVersionsAndWrongSizes) {
  // A version 0 answer is ten bytes: power flag, percentage, then four signed 16-bit values.
  // 0x019A is 410 hundredths of a volt, FF 38 is -200 mA, 0x0BB8 is 3000 mAh, and 0x0019 is 25
  // whole degrees.
  script(MSG_BATTERY_STATUS_GET, MSG_BATTERY_STATUS_GET, {0x01, 0x64, 0x01, 0x9A, 0xFF, 0x38, 0x0B, 0xB8, 0x00, 0x19});
  TBatteryStatus b{};
  std::uint8_t version = 1;
  std::int32_t err = 0;
  ASSERT_TRUE(GetBatteryStatus(handle, &b, &version, &err)) << err;
  const TRadarMessage sent = last_received(MSG_BATTERY_STATUS_GET);
  EXPECT_EQ(sent.Destination, ID_AVR);
  EXPECT_EQ(payload(sent), Bytes{0x01});
  EXPECT_TRUE(b.ExternalPowerConnected);
  EXPECT_EQ(b.PercentageLevel, 100);
  EXPECT_FLOAT_EQ(b.Voltage_V, 4.10f);
  EXPECT_FLOAT_EQ(b.Current_A, -0.2f);
  EXPECT_FLOAT_EQ(b.Charge_Ah, 3.0f);
  EXPECT_FLOAT_EQ(b.Temperature_degC, 25.0f);
  // Cell and system voltages exist only in the longer version, so they read 0 here.
  EXPECT_FLOAT_EQ(b.CellVoltages_V[0], 0.0f);
  EXPECT_FLOAT_EQ(b.SystemVoltage_V, 0.0f);
  // Version 1 was requested, but the variable reports the form that arrived. A caller must set it
  // again before the next request.
  EXPECT_EQ(version, 0);

  script(MSG_BATTERY_STATUS_GET, MSG_BATTERY_STATUS_GET, {0x00, 150, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(GetBatteryStatus(handle, &b, &version, &err));
  EXPECT_EQ(b.PercentageLevel, 100);  // clamped
  EXPECT_FALSE(b.ExternalPowerConnected);

  // Lengths on both sides of the ten-byte form, and an empty answer, are refused outright and not
  // decoded in part.
  for (std::size_t size : {12u, 9u, 0u, 27u}) {
    SCOPED_TRACE(size);
    script(MSG_BATTERY_STATUS_GET, MSG_BATTERY_STATUS_GET, Bytes(size, 0x11));
    std::memset(&b, 0x5A, sizeof b);
    // The successful reads above left 0 here; starting from 1 shows that a failed call does not
    // touch the version.
    version = 1;
    EXPECT_FALSE(GetBatteryStatus(handle, &b, &version, &err));
    EXPECT_EQ(err, errRxSize);
    const TBatteryStatus zero{};
    // After a size error the whole record is zero, with nothing left of the fill pattern or of the
    // 0x11 bytes received.
    EXPECT_EQ(std::memcmp(&b, &zero, sizeof b), 0);
    EXPECT_EQ(version, 1);
  }

  sim.clear_responder(MSG_BATTERY_STATUS_GET);  // the simulator's version-1 answer
  version = 1;
  ASSERT_TRUE(GetBatteryStatus(handle, &b, &version, &err)) << err;
  EXPECT_EQ(version, 1);
  // These three voltages are absent from version 0, so nonzero values show that the longer form
  // was decoded.
  EXPECT_FLOAT_EQ(b.CellVoltages_V[1], 4.118f);
  EXPECT_FLOAT_EQ(b.ExternalPowerVoltage_V, 12.05f);
  EXPECT_FLOAT_EQ(b.SystemVoltage_V, 5.01f);
}

// The four writes are made first and checked afterwards. Each has a message type of its own, so
// the log needs no clearing between them.
TEST_F(Power, SettersSendSixteenBitsMostSignificantFirst) {
  struct Case {
    const char* name;
    std::uint8_t type;
    Bytes sent;
  };
  std::int32_t err = 0;
  ASSERT_TRUE(SetBatteryVoltageOffset(handle, -5, &err));
  ASSERT_TRUE(SetBatteryCapacity(handle, 3400, &err));
  // 0x104D2 loses its top bit and goes out as 0x04D2, which is 1234; the call still succeeds.
  ASSERT_TRUE(SetBatteryChargeLevel(handle, 0x104D2, &err));  // low 16 bits
  ASSERT_TRUE(SetChargerMode(handle, 2, &err));
  // -5 is FF FB and 3400 is 0D 48. The charger mode is the exception to the two-byte form: it is a
  // single byte.
  const Case cases[] = {{"voltage offset", MSG_SET_BATTERY_VOLTAGE_OFFSET, {0xFF, 0xFB}},
                        {"capacity", MSG_BATTERY_SET_CALIBRATION, {0x0D, 0x48}},
                        {"level", MSG_BATTERY_SET_LEVEL, {0x04, 0xD2}},
                        {"charger", MSG_SET_CHARGER_MODE, {0x02}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRadarMessage sent = last_received(c.type);
    EXPECT_EQ(sent.Destination, ID_AVR);
    EXPECT_EQ(payload(sent), c.sent);
  }
  std::int32_t offset = 0, capacity = 0;
  ASSERT_TRUE(GetBatteryVoltageOffset(handle, &offset, &err));
  EXPECT_EQ(offset, -5);
  ASSERT_TRUE(GetBatteryCapacity(handle, &capacity, &err));
  EXPECT_EQ(capacity, 3400);
  // The same two bytes mean -5 as a voltage offset, which is signed, and 65531 as a capacity,
  // which is not.
  script(MSG_BATTERY_GET_CALIBRATION, MSG_BATTERY_GET_CALIBRATION, {0xFF, 0xFB});
  ASSERT_TRUE(GetBatteryCapacity(handle, &capacity, &err));
  EXPECT_EQ(capacity, 65531);  // unsigned
}

TEST_F(Power, ProductionTextsAreBoundedAndRetErrStartsAtZero) {
  const std::string forty(40, 'x');
  // The setter may look at no more than these 32 bytes; searching further for an end mark would
  // read past the vector.
  std::vector<char> unterminated(32, 'u');  // exactly 32 bytes, no end mark
  struct Case {
    const char* name;
    const char* text;
    Bytes sent;
  };
  // The longest payload is 33 bytes: the index of the text, 31 characters and an end mark. Both
  // the forty-character text and the unterminated one are cut to this form.
  Bytes long_sent = {0x03};
  long_sent.insert(long_sent.end(), 31, 'x');
  long_sent.push_back(0);
  Bytes unterminated_sent = {0x03};
  unterminated_sent.insert(unterminated_sent.end(), 31, 'u');
  unterminated_sent.push_back(0);
  // An empty text still sends its end mark, so the payload is never the index alone.
  const Case cases[] = {{"forty", forty.c_str(), long_sent},
                        {"unterminated", unterminated.data(), unterminated_sent},
                        {"empty", "", {0x03, 0x00}},
                        {"short", "SN-42", {0x03, 'S', 'N', '-', '4', '2', 0x00}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.clear_log();
    // RetErr starts at a value the call would not leave, so errZero must have been written on
    // success too, here and for the read below.
    std::int32_t err = 55;
    ASSERT_TRUE(SetProductionInfoString(handle, 3, c.text, &err));
    EXPECT_EQ(err, errZero);
    const TRadarMessage sent = last_received(MSG_SET_PRODUCTION_INFO);
    EXPECT_EQ(sent.Destination, ID_AVR);
    EXPECT_EQ(payload(sent), c.sent);
    char text[MAX_PRODUCTION_INFO_STRING_LENGTH];
    // Without an end mark from the call, the comparison would run on into the fill pattern.
    std::memset(text, 0x5A, sizeof text);
    err = 55;
    ASSERT_TRUE(GetProductionInfoString(handle, text, 3, &err));
    EXPECT_EQ(err, errZero);
    // Skips the index byte; the end mark stored in the expected bytes closes the string.
    EXPECT_EQ(std::string(text), std::string(reinterpret_cast<const char*>(c.sent.data() + 1)));
    EXPECT_EQ(payload(last_received(MSG_GET_PRODUCTION_INFO)), Bytes{0x03});
  }
  // A device answer of 33 bytes without an end mark: 31 characters and one.
  Bytes full(33, 'z');
  script(MSG_GET_PRODUCTION_INFO, MSG_GET_PRODUCTION_INFO, full);
  char text[MAX_PRODUCTION_INFO_STRING_LENGTH];
  std::int32_t err = 0;
  ASSERT_TRUE(GetProductionInfoString(handle, text, 3, &err));
  // The text is cut so that its end mark still fits the caller's buffer, whatever the device
  // sends.
  EXPECT_EQ(std::string(text), std::string(31, 'z'));
  silence(MSG_GET_PRODUCTION_INFO);
  err = 55;
  EXPECT_FALSE(GetProductionInfoString(handle, text, 3, &err));
  EXPECT_EQ(err, errNoAck);
}

TEST_F(Power, ModuleTextsAndTheirTimeLimits) {
  const std::string long_text(300, 'm');
  std::int32_t err = 0;
  ASSERT_TRUE(SendDeviceModuleMessage(handle, long_text.c_str(), &err)) << err;
  const TRadarMessage sent = last_received(MSG_DEVICE_MODULE_CONF_STRING);
  EXPECT_EQ(sent.Destination, ID_AVR);
  // The text may fill the whole payload: 300 characters are cut to 255, with no end mark added.
  // The call still reports success.
  EXPECT_EQ(sent.Size, 255);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.Data), 255), long_text.substr(0, 255));

  // The default limit is longer than the usual 1000 ms.
  sim.set_responder(MSG_DEVICE_MODULE_CONF_STRING, sd::sim::delayed(std::chrono::milliseconds(1400)));
  Stopwatch slow;
  EXPECT_TRUE(SendDeviceModuleMessage(handle, "AT", &err)) << err;
  // Makes sure the answer really was late; without this, a prompt reply would pass the test and
  // prove nothing about the limit.
  EXPECT_GE(slow.ms(), 1300);

  silence(MSG_DEVICE_MODULE_CONF_STRING);
  struct Case {
    std::int32_t timeout;
    long at_least;
  };
  // A negative limit is accepted and acts as a very short wait: the call fails with errNoAck like
  // any unanswered request, without an error of its own and without waiting forever.
  for (const Case& c : {Case{150, 140}, Case{-20, 0}}) {
    SCOPED_TRACE(c.timeout);
    Stopwatch w;
    EXPECT_FALSE(SendDeviceModuleMessageWithCustomTimeout(handle, "AT", c.timeout, &err));
    EXPECT_EQ(err, errNoAck);
    EXPECT_GE(w.ms(), c.at_least);
    // The bound is below both the usual limit and the longer default, so falling back to either
    // would show.
    EXPECT_LT(w.ms(), 900);
  }
}

TEST_F(Power, HardwareTypeOfTheAddressedUnit) {
  std::int32_t type = 0, err = 0;
  ASSERT_TRUE(GetDeviceHardwareTypeID(handle, &type, ID_AVR, &err)) << err;
  // The identifier is two bytes, and the two units report different ones, so an answer from the
  // wrong unit would be noticed.
  EXPECT_EQ(type, 0x0201);
  EXPECT_EQ(last_received(MSG_HARDWARE_TYPE_ID_GET).Destination, ID_AVR);
  ASSERT_TRUE(GetDeviceHardwareTypeID(handle, &type, ID_DSP, &err));
  EXPECT_EQ(type, 0x0104);
  // One byte too many, one too few, and none: only exactly two bytes are accepted.
  for (std::size_t size : {3u, 1u, 0u}) {
    SCOPED_TRACE(size);
    script(MSG_HARDWARE_TYPE_ID_GET, MSG_HARDWARE_TYPE_ID_GET, Bytes(size, 0x01));
    type = 7;
    EXPECT_FALSE(GetDeviceHardwareTypeID(handle, &type, ID_DSP, &err));
    EXPECT_EQ(err, errRxSize);
    // On a size error the output keeps its old value, unlike the battery record, which is cleared.
    EXPECT_EQ(type, 7);
  }
}

// Required pointers that are null: false with errZero, nothing sent.
TEST_F(Power, NullArgumentsAreRefused) {
  using Call = std::function<SdBool(std::int32_t*)>;
  const TQuellonHandle h = handle;
  std::int32_t i = 0;
  float f = 0;
  std::uint8_t v = 0;
  TBatteryStatus b{};
  TDSPState dsp{};
  TKelbryInfo info{};
  TAVRInfo avr{};
  // Each entry passes null for one required pointer and usable values for the rest, so a refusal
  // can only come from that pointer. The outputs are captured by reference and shared, which is
  // fine because the calls run one after another and their values are not looked at.
  const Call calls[] = {
      [&](std::int32_t* e) { return GetBatteryStatus(h, nullptr, &v, e); },
      [&](std::int32_t* e) { return GetBatteryStatus(h, &b, nullptr, e); },
      [&](std::int32_t* e) { return GetBatteryCapacity(h, nullptr, e); },
      [&](std::int32_t* e) { return GetBatteryVoltageOffset(h, nullptr, e); },
      [&](std::int32_t* e) { return SendDeviceModuleMessage(h, nullptr, e); },
      [&](std::int32_t* e) { return SendDeviceModuleMessageWithCustomTimeout(h, nullptr, 10, e); },
      [&](std::int32_t* e) { return GetDeviceHardwareTypeID(h, nullptr, ID_DSP, e); },
      [&](std::int32_t* e) { return GetProductionInfoString(h, nullptr, 0, e); },
      [&](std::int32_t* e) { return SetProductionInfoString(h, 0, nullptr, e); },
      [&](std::int32_t* e) { return GetParams(h, nullptr, e); },
      [&](std::int32_t* e) { return SetDeviceParams(h, ID_DSP, nullptr, e); },
      [&](std::int32_t* e) { return GetDynamicParam(h, 4, nullptr, &f, e); },
      [&](std::int32_t* e) { return GetDeviceDynamicParam(h, ID_DSP, 4, &i, nullptr, e); },
      [&](std::int32_t* e) { return GetTilt(h, nullptr, e); },
      [&](std::int32_t* e) { return GetTiltCalibration(h, nullptr, e); },
      [&](std::int32_t* e) { return SetModelCoef(h, nullptr, e); },
      [&](std::int32_t* e) { return GetDeviceState(h, nullptr, &v, ID_DSP, e); },
      [&](std::int32_t* e) { return GetDeviceState(h, &dsp, nullptr, ID_DSP, e); },
      [&](std::int32_t* e) { return GetIFInfo(h, nullptr, e); },
      [&](std::int32_t* e) { return SetHittingLocation(h, nullptr, e); },
      [&](std::int32_t* e) { return GetDetectionMode(h, nullptr, e); },
      [&](std::int32_t* e) { return GetSportMode(h, nullptr, e); },
      [&](std::int32_t* e) { return ExamineEnvironment(h, nullptr, e); },
      [&](std::int32_t* e) { return GetDeviceKelbryInfo(h, &info, nullptr, ID_AVR, e); },
      [&](std::int32_t* e) { return GetDeviceKelbryInfo(h, nullptr, &avr, ID_AVR, e); },
      [&](std::int32_t* e) { return GetFMSpinResult(h, nullptr, e); },
  };
  int n = 0;
  for (const Call& call : calls) {
    // The position in the list is the only name an entry has, so it is put in the trace of a
    // failure.
    SCOPED_TRACE(n++);
    // 42 shows that RetErr is written: errZero has to replace it.
    std::int32_t err = 42;
    EXPECT_FALSE(call(&err));
    EXPECT_EQ(err, errZero);
    EXPECT_FALSE(call(nullptr));  // and a null RetErr is not written
  }
  // The log is not emptied first, so this also requires that opening the link in SetUp sent no
  // message.
  for (const sd::sim::LoggedFrame& f : sim.frame_log()) EXPECT_FALSE(f.received()) << int(f.type());
}

// The same commands over a pseudo-terminal, the COM-port path.
TEST(PowerOverComPort, BatteryAndTiltOverAPty) {
  // The process number in the name keeps test processes running at the same time from sharing a
  // directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quellon-power-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("SPORTDEVICE_COMPORT_DIR", dir.c_str(), 1);
  sd::sim::Simulator sim;
  const std::string slave = sim.start_pty();
  ASSERT_FALSE(slave.empty()) << sim.last_error();
  // create_symlink throws if the name exists, so a link left behind by an earlier run under the
  // same process number is removed first.
  std::filesystem::remove(dir / "com9");
  std::filesystem::create_symlink(slave, dir / "com9");

  // RetErr may be null; the instance is created all the same.
  const TQuellonHandle h = NewInstance(2, nullptr);
  // Port number 9 is what leads to the com9 link in the directory named by the environment
  // variable, which must therefore be set before OpenComms.
  TCommInfo comm{9, 115200, ID_DSP};
  std::int32_t err = 0;
  ASSERT_TRUE(OpenComms(h, &comm, &err)) << err;
  TBatteryStatus b{};
  std::uint8_t version = 0;
  EXPECT_TRUE(GetBatteryStatus(h, &b, &version, &err)) << err;
  // The request asks for version 0, and the answer keeps to that form.
  EXPECT_EQ(version, 0);
  EXPECT_EQ(b.PercentageLevel, 87);
  EXPECT_TRUE(SetTilt(h, 1.25f, &err)) << err;
  float tilt = 0;
  EXPECT_TRUE(GetTilt(h, &tilt, &err)) << err;
  // 1.25 is 12.5 tenths, which goes to the even 12, so 1.2 comes back although the write
  // succeeded.
  EXPECT_FLOAT_EQ(tilt, 1.2f);  // stored in tenths
  // The instance goes first, while the other end of the terminal still exists, then the simulator,
  // and the directory with the link last.
  DisposeInstance(h);
  sim.stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sd::test
