// Each request of the catalogue, answered with the type, size and content the
// host expects, over a real socket and a real pseudo-terminal.
#include <gtest/gtest.h>

#include "protocol/wire_encoding.h"
#include "sim/simulator.h"
#include "sim/test/host_link.h"

namespace sd::sim {
namespace {

using namespace std::chrono_literals;
using test::HostLink;

// Sends requests to the simulator as a host would and checks the answers, running each test once
// over TCP and once over a pseudo-terminal. The fixture opens the link named by the test
// parameter, and `ask` does one exchange: send a request, then wait for an answer of a given type.
// A table covers sender, size and data flag for the catalogue; the other tests follow state from
// one request to the next, replace built-in answers and read the frame log. A test uses one
// simulator throughout, so earlier requests affect later answers and counts.
enum class LinkKind { Tcp, Pty };

class SimRequests : public ::testing::TestWithParam<LinkKind> {
 protected:
  void SetUp() override {
    if (GetParam() == LinkKind::Tcp) {
      const int port = sim.start_tcp("127.0.0.1", 0);
      ASSERT_GT(port, 0) << sim.last_error();
      ASSERT_TRUE(host.connect_tcp(port));
      // The host's connect can return before the simulator has taken the connection, so wait for
      // its side too.
      ASSERT_TRUE(sim.wait_for([&] { return sim.connected(); }, 2s));
    } else {
      const std::string path = sim.start_pty();
      ASSERT_FALSE(path.empty()) << sim.last_error();
      ASSERT_TRUE(host.open_pty(path));
    }
  }

  // Sends a request and returns the first answer of `answer_type`.
  TRadarMessage ask(std::uint8_t to, std::uint8_t type, std::vector<std::uint8_t> data, std::uint8_t answer_type) {
    TRadarMessage a{};
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this helper must
    // return a message. After a failure the caller's own checks still run.
    EXPECT_TRUE(host.request(to, type, std::move(data)));
    EXPECT_TRUE(host.receive(a, answer_type)) << "no answer to " << message_type_name(type);
    return a;
  }

  Simulator sim;
  HostLink host;
};

// `to` is also the sender expected in the answer. `answer` is the type to wait for, which often
// differs from `type`: a GET may be answered by the matching SET, and a write by MSG_ACKED.
struct Case {
  const char* what;
  std::uint8_t to, type;
  std::vector<std::uint8_t> data;
  std::uint8_t answer;
  int size;  // -1: any non-empty size
};

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t v = 0) { return std::vector<std::uint8_t>(n, v); }

TEST_P(SimRequests, AnswersEveryRequestAsTheCatalogueSays) {
  // Multi-byte values have the high byte first: the baud row's 01 C2 00 is 115200, the capacity 0D
  // 48 is 3400 and the voltage offset FF FB is -5. A dynamic parameter starts with a 3-byte index,
  // so a float answer has 3 + 5 = 8 bytes, an integer 3 + 3 = 6, and an unknown index comes back
  // alone as 3.
  const std::vector<Case> cases = {
      {"params", ID_DSP, MSG_PARM_GET, {}, MSG_PARM_SET, 68},
      {"set params", ID_DSP, MSG_PARM_SET, bytes(68, 1), MSG_ACKED, 2},
      {"avr params", ID_AVR, MSG_PARM_GET, {}, MSG_PARM_SET, 68},
      {"float dparam", ID_DSP, MSG_DPARAM_GET, {0, 0, DPRM_TILT}, MSG_DPARAM_SET, 8},
      {"int dparam", ID_DSP, MSG_DPARAM_GET, {0, 0, DPRM_PROCESS_FLAGS}, MSG_DPARAM_SET, 6},
      {"unknown dparam", ID_DSP, MSG_DPARAM_GET, {0, 0, 36}, MSG_DPARAM_SET, 3},
      {"avr dparam", ID_AVR, MSG_DPARAM_GET, {0, 0, DPRM_AVR_SYSTEM_POWER_MODE}, MSG_DPARAM_SET, 6},
      {"set dparam", ID_DSP, MSG_DPARAM_SET, {0, 0, 1, 0, 0, 5}, MSG_ACKED, 2},
      {"detection mode", ID_DSP, MSG_DETECTION_MODE, {}, MSG_DETECTION_MODE, 2},
      {"location", ID_DSP, MSG_LAUNCH_LOCATION, {}, MSG_LAUNCH_LOCATION, 6},
      {"tilt store", ID_DSP, MSG_TILT_STORE, {0, 12}, MSG_TILT_STORE, 2},
      {"tilt", ID_DSP, MSG_TILT_ANGLE, {}, MSG_TILT_ANGLE, 2},
      {"tilt calibration", ID_DSP, MSG_TILTCAL_GET, {}, MSG_TILTCAL_SET, 16},
      {"model coef", ID_DSP, MSG_MODEL_COEF, {}, MSG_MODEL_COEF, 6},
      {"radar state", ID_DSP, MSG_RADAR_STATE, {}, MSG_RADAR_STATE, 1},
      {"dsp state v1", ID_DSP, MSG_RADAR_STATE, {1}, MSG_RADAR_STATE, 24},
      {"avr state v1", ID_AVR, MSG_RADAR_STATE, {1}, MSG_RADAR_STATE, 27},
      {"avr state v0", ID_AVR, MSG_RADAR_STATE, {0}, MSG_RADAR_STATE, 1},
      {"dsp info", ID_DSP, MSG_DSP_INFO, {}, MSG_DSP_INFO, 74},
      {"avr info", ID_AVR, MSG_DSP_INFO, {}, MSG_DSP_INFO, 75},
      {"interface board", ID_DSP, MSG_IF_PARM_GET, {1}, MSG_IF_PARM_SET, 170},
      {"battery v0", ID_AVR, MSG_BATTERY_STATUS_GET, {0}, MSG_BATTERY_STATUS_GET, 10},
      {"battery v1", ID_AVR, MSG_BATTERY_STATUS_GET, {1}, MSG_BATTERY_STATUS_GET, 26},
      {"capacity", ID_AVR, MSG_BATTERY_GET_CALIBRATION, {}, MSG_BATTERY_GET_CALIBRATION, 2},
      {"set capacity", ID_AVR, MSG_BATTERY_SET_CALIBRATION, {0x0D, 0x48}, MSG_ACKED, 2},
      {"voltage offset", ID_AVR, MSG_GET_BATTERY_VOLTAGE_OFFSET, {}, MSG_GET_BATTERY_VOLTAGE_OFFSET, 2},
      {"set voltage offset", ID_AVR, MSG_SET_BATTERY_VOLTAGE_OFFSET, {0xFF, 0xFB}, MSG_ACKED, 2},
      {"set level", ID_AVR, MSG_BATTERY_SET_LEVEL, {0x01, 0x00}, MSG_ACKED, 2},
      {"charger mode", ID_AVR, MSG_SET_CHARGER_MODE, {2}, MSG_ACKED, 2},
      {"production text", ID_AVR, MSG_GET_PRODUCTION_INFO, {0}, MSG_GET_PRODUCTION_INFO, 33},
      {"set production text", ID_AVR, MSG_SET_PRODUCTION_INFO, {3, 'A', 0}, MSG_ACKED, 2},
      {"module text", ID_AVR, MSG_DEVICE_MODULE_CONF_STRING, {'A', 'T'}, MSG_ACKED, 2},
      {"hardware type", ID_DSP, MSG_HARDWARE_TYPE_ID_GET, {}, MSG_HARDWARE_TYPE_ID_GET, 2},
      {"examine", ID_DSP, MSG_EXAMINE, {}, MSG_EXAMINE, -1},
      {"self test", ID_DSP, MSG_SELF_TEST, {}, MSG_SELF_TEST, -1},
      {"baud", ID_DSP, MSG_BAUD, {0x01, 0xC2, 0x00}, MSG_ACKED, 2},
      {"disarm", ID_DSP, MSG_ARM, {0}, MSG_ACKED, 2},
      {"reset", ID_DSP, MSG_IAP_RESET, {iapDO_RESET}, MSG_IAP_RESET, 1},
      {"spin table", ID_DSP, MSG_FMSPIN_RESULT, {}, MSG_FMSPIN_RESULT, 84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TRadarMessage a = ask(c.to, c.type, c.data, c.answer);
    EXPECT_EQ(a.Destination, MY_ID);
    EXPECT_EQ(a.From, c.to);
    // The data flag must agree with the payload: set when there are data bytes, clear when there
    // are none.
    EXPECT_EQ(a.MsgType & IS_DATA, a.Size > 0 ? IS_DATA : 0);
    if (c.size >= 0) {
      EXPECT_EQ(a.Size, c.size);
    } else {
      EXPECT_GT(a.Size, 0);
    }
    if (c.answer == MSG_ACKED) {
      // An acknowledgement has two data bytes; the second names the request type it answers.
      EXPECT_EQ(a.Data[1], c.type);
    }
  }
  // Two rows send MSG_PARM_GET, one to each address. Another row with that type changes this
  // count.
  EXPECT_EQ(sim.count(LoggedFrame::Direction::Received, MSG_PARM_GET), 2);
}

TEST_P(SimRequests, RequestsChangeTheStateTheAnswersReport) {
  // Detection mode and location are echoed and kept.
  TRadarMessage a = ask(ID_DSP, MSG_DETECTION_MODE, {0, tbmOutdoor}, MSG_DETECTION_MODE);
  EXPECT_EQ(CINT16(a.Data), tbmOutdoor);
  a = ask(ID_DSP, MSG_LAUNCH_LOCATION, {0x09, 0xC4, 0xFF, 0x9C, 0x00, 0xC8}, MSG_LAUNCH_LOCATION);
  // The second value is FF 9C: 65436 as unsigned, -100 once the sign is extended. Without
  // SignExtend16 the comparison would fail.
  EXPECT_EQ(SignExtend16(CINT16(a.Data + 2)), -100);
  // Tilt stored in tenths, reported in hundredths.
  a = ask(ID_DSP, MSG_TILT_STORE, {0xFF, 0xF4}, MSG_TILT_STORE);
  EXPECT_EQ(SignExtend16(CINT16(a.Data)), -12);
  a = ask(ID_DSP, MSG_TILT_ANGLE, {}, MSG_TILT_ANGLE);
  // FF F4 was stored as -12 tenths, which is -1.2, so the same tilt reads -120 in hundredths.
  EXPECT_EQ(SignExtend16(CINT16(a.Data)), -120);
  // A float dynamic parameter written, then read back as the 8-byte form.
  std::vector<std::uint8_t> set = {0, 0, DPRM_SIM_TILT, 0, 0, 0, 0, 0};
  // The float takes the five bytes after the 3-byte index and fills the 8-byte payload exactly.
  set_FLOAT40(set.data() + 3, 2.5f);
  ask(ID_DSP, MSG_DPARAM_SET, set, MSG_ACKED);
  a = ask(ID_DSP, MSG_DPARAM_GET, {0, 0, DPRM_SIM_TILT}, MSG_DPARAM_SET);
  ASSERT_EQ(a.Size, 8);
  EXPECT_EQ(CINT24(a.Data), DPRM_SIM_TILT);
  EXPECT_FLOAT_EQ(CFLOAT40(a.Data + 3), 2.5f);
  // Production texts: index, then the text, NUL-terminated within 32 bytes.
  ask(ID_AVR, MSG_SET_PRODUCTION_INFO, {5, 'R', 'E', 'V', ' ', 'D', 0}, MSG_ACKED);
  a = ask(ID_AVR, MSG_GET_PRODUCTION_INFO, {5}, MSG_GET_PRODUCTION_INFO);
  EXPECT_EQ(a.Data[0], 5);
  // The first data byte repeats the index, so the text starts at the second. Comparing it as a C
  // string relies on the NUL inside the payload.
  EXPECT_STREQ(reinterpret_cast<const char*>(a.Data + 1), "REV D");
  // Arming shows in the radar state.
  sim.set_shot_settings([] { ShotSettings s; s.shoot_after_arm = false; return s; }());
  // With the shot after arming switched off, the state can be read as armed without a shot coming
  // in between.
  ask(ID_DSP, MSG_ARM, {1}, MSG_ACKED);
  a = ask(ID_DSP, MSG_RADAR_STATE, {}, MSG_RADAR_STATE);
  EXPECT_EQ(a.Data[0], 1);
  // Tests read and write the same state.
  EXPECT_EQ(sim.state().detection_mode, tbmOutdoor);
  sim.with_state([](DeviceState& s) { s.battery_percent = 12; });
  a = ask(ID_AVR, MSG_BATTERY_STATUS_GET, {0}, MSG_BATTERY_STATUS_GET);
  EXPECT_EQ(a.Data[1], 12);
}

TEST_P(SimRequests, ModuleTextIsAcknowledgedThenAnswered) {
  sim.with_state([](DeviceState& s) { s.module_replies = {"OK", "READY"}; });
  ask(ID_AVR, MSG_DEVICE_MODULE_CONF_STRING, {'A', 'T', 0}, MSG_ACKED);
  TRadarMessage r1{}, r2{};
  ASSERT_TRUE(host.receive(r1, MSG_DEVICE_MODULE_CONF_STRING));
  ASSERT_TRUE(host.receive(r2, MSG_DEVICE_MODULE_CONF_STRING));
  EXPECT_STREQ(reinterpret_cast<const char*>(r1.Data), "OK");
  EXPECT_STREQ(reinterpret_cast<const char*>(r2.Data), "READY");
  // The request carried a closing NUL, which is not part of the text the state keeps.
  EXPECT_EQ(sim.state().last_module_text, "AT");
}

TEST_P(SimRequests, InterfaceBoardAnswersInEachForm) {
  struct Form {
    IfBoardAnswer answer;
    std::uint8_t type;
    int size;
  };
  // The form is switched in the shared state before each request, so one simulator gives all
  // three. A refusal is a MSG_NACKED without data.
  for (const Form& f : {Form{IfBoardAnswer::Short150, MSG_IF_PARM_SET, 150}, Form{IfBoardAnswer::FlagsOnly, MSG_IF_PARM_SET, 2},
                        Form{IfBoardAnswer::Refuse, MSG_NACKED, 0}}) {
    sim.with_state([&](DeviceState& s) { s.if_answer = f.answer; });
    const TRadarMessage a = ask(ID_DSP, MSG_IF_PARM_GET, {1}, f.type);
    EXPECT_EQ(a.Size, f.size);
  }
  sim.with_state([](DeviceState& s) { s.if_answer = IfBoardAnswer::Silent; });
  ASSERT_TRUE(host.request(ID_DSP, MSG_IF_PARM_GET, {1}));
  // Three requests came from the loop above and this is the fourth. Waiting for it first makes the
  // silence below an answer withheld, not a request still on its way. `ask` would not do here,
  // since it fails when nothing comes back.
  ASSERT_TRUE(sim.wait_for([&] { return sim.count(LoggedFrame::Direction::Received, MSG_IF_PARM_GET) == 4; }, 2s));
  TRadarMessage a{};
  EXPECT_FALSE(host.receive(a, 0, 100ms));
}

TEST_P(SimRequests, ResponderOverridesTheBuiltInAnswer) {
  // A wrong echo, made from the built-in answer.
  sim.set_responder(MSG_DETECTION_MODE, [](DeviceState& s, const TRadarMessage& r) {
    Outcome o = handle_request(s, r);
    // Flipping the lowest bit turns the echoed 9 into 8. `at` throws if the built-in handler gave
    // no reply, where plain indexing would be undefined.
    o.replies.at(0).message.Data[1] ^= 1;
    return o;
  });
  TRadarMessage a = ask(ID_DSP, MSG_DETECTION_MODE, {0, 9}, MSG_DETECTION_MODE);
  EXPECT_EQ(CINT16(a.Data), 8);
  // A wrong size.
  sim.set_responder(MSG_PARM_GET, [](DeviceState&, const TRadarMessage& r) {
    TRadarMessage m = answer_to(r, MSG_PARM_SET);
    m.Size = 66;
    return Outcome{{m}};
  });
  a = ask(ID_DSP, MSG_PARM_GET, {}, MSG_PARM_SET);
  EXPECT_EQ(a.Size, 66);
  // Back to the built-in one.
  sim.clear_responder(MSG_PARM_GET);
  // Clearing is by type: the full 68 bytes return for this request, while the responder for the
  // detection mode stays in place.
  a = ask(ID_DSP, MSG_PARM_GET, {}, MSG_PARM_SET);
  EXPECT_EQ(a.Size, 68);
}

TEST_P(SimRequests, FrameLogHoldsBothDirectionsInOrder) {
  ask(ID_DSP, MSG_TILT_ANGLE, {}, MSG_TILT_ANGLE);
  // The host may hold the answer before the simulator has logged it as sent, so wait for the entry
  // before copying the log.
  ASSERT_TRUE(sim.wait_for([&] { return sim.count(LoggedFrame::Direction::Sent, MSG_TILT_ANGLE) == 1; }, 2s));
  const std::vector<LoggedFrame> log = sim.frame_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].received());
  EXPECT_EQ(log[0].message.From, MY_ID);
  EXPECT_EQ(log[0].type(), MSG_TILT_ANGLE);
  EXPECT_TRUE(log[1].sent());
  EXPECT_TRUE(log[1].is_answer);
  // The raw MsgType still carries the data flag, so it is compared with the flag included.
  EXPECT_EQ(log[1].message.MsgType, MSG_TILT_ANGLE | IS_DATA);
  EXPECT_LE(log[0].time, log[1].time);
  EXPECT_NE(describe(log[1], sim.started_at()).find("tx 30->10 MSG_TILT_ANGLE size 2"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Links, SimRequests, ::testing::Values(LinkKind::Tcp, LinkKind::Pty),
                         [](const auto& info) { return info.param == LinkKind::Tcp ? "Tcp" : "Pty"; });

}  // namespace
}  // namespace sd::sim
