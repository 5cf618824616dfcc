/*
 * Answers host requests from the simulated device state. handle_request drops requests for foreign
 * addresses, looks the type up in a constant table and runs the handler found there, which checks
 * the payload length where it needs one, updates DeviceState and returns an Outcome. Nothing is
 * sent here: replies, their delays and the shot action go back to the caller. Most state exists
 * once, but parameters, dynamic parameters and identity are kept per processor, and the request's
 * destination picks the set. Replies take their addresses from the request, through answer_to or
 * by setting From on a ready-made shot message.
 */
#include "sim/request_handlers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "protocol/wire_encoding.h"
#include "sim/handlers_transfers.h"
#include "sim/payload_writer.h"
#include "sim/shot_payloads.h"

namespace sd::sim {

namespace {

using std::chrono::milliseconds;

// Anything not addressed to ID_AVR counts as the DSP, so a request to ID_ALL gets a single answer,
// from ID_DSP.
std::uint8_t processor_of(const TRadarMessage& r) { return r.Destination == ID_AVR ? ID_AVR : ID_DSP; }
bool to_avr(const TRadarMessage& r) { return r.Destination == ID_AVR; }

Outcome one(const TRadarMessage& m) { return Outcome{{Reply(m)}, Outcome::ShotAction::None}; }
Outcome ack(const TRadarMessage& r) { return one(ack_to(r)); }
Outcome nack(const TRadarMessage& r) { return one(nack_to(r)); }

// Reads without looking at Size, so a handler must check the payload length before calling it.
std::int32_t s16(const TRadarMessage& r, int at) { return SignExtend16(CINT16(r.Data + at)); }

// ---- link, parameters ------------------------------------------------------

Outcome on_baud(DeviceState& s, const TRadarMessage& r) {
  if (r.Size < 3) return nack(r);
  s.baud_rate = CINT24(r.Data);
  return ack(r);
}

Outcome on_params_set(DeviceState& s, const TRadarMessage& r) {
  // 68 bytes are 34 INT16 values. The loop below runs over the table's size, not the payload's, so
  // the two must stay in step.
  if (r.Size != 68) return nack(r);
  auto& p = to_avr(r) ? s.avr_params : s.dsp_params;
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::int16_t>(s16(r, 2 * static_cast<int>(i)));
  return ack(r);
}

Outcome on_params_get(DeviceState& s, const TRadarMessage& r) {
  // The values go back under the type that sets them, so the answer has the same layout as a
  // MSG_PARM_SET request.
  TRadarMessage m = answer_to(r, MSG_PARM_SET);
  PayloadWriter w(m);
  for (std::int16_t v : to_avr(r) ? s.avr_params : s.dsp_params) w.i16(v);
  return one(m);
}

// Returned by reference because on_dparam_set stores through it. The same identifier can hold
// different values on the two processors.
std::map<std::uint32_t, DynamicParam>& dynamic_table(DeviceState& s, const TRadarMessage& r) {
  return to_avr(r) ? s.avr_dynamic : s.dsp_dynamic;
}

Outcome on_dparam_get(DeviceState& s, const TRadarMessage& r) {
  if (r.Size < 3) return nack(r);
  const auto id = static_cast<std::uint32_t>(CINT24(r.Data));
  TRadarMessage m = answer_to(r, MSG_DPARAM_SET);
  PayloadWriter w(m);
  // The identifier is repeated first, so the host can match the answer even when no value follows.
  w.i24(static_cast<std::int32_t>(id));
  auto& table = dynamic_table(s, r);
  const auto it = table.find(id);
  if (it != table.end()) {  // an unknown identifier is answered without a value
    if (it->second.type == DynamicParam::Type::Integer) {
      w.i24(it->second.int_value);
    } else {
      w.f40(it->second.float_value);
    }
  }
  return one(m);
}

Outcome on_dparam_set(DeviceState& s, const TRadarMessage& r) {
  // The length alone tells the value's type: 3 identifier bytes plus an INT24 make 6, plus a
  // FLOAT40 make 8.
  if (r.Size != 6 && r.Size != 8) return nack(r);
  const auto id = static_cast<std::uint32_t>(CINT24(r.Data));
  if (id != 0xFF) {  // 255 is a command, not a stored parameter
    auto& table = dynamic_table(s, r);
    // Assigning through [] creates the entry or replaces it, type included, so an integer
    // parameter becomes a real one when an 8-byte request arrives. Integers are sign-extended:
    // 0xFFFFFE is stored as -2.
    table[id] = r.Size == 6 ? DynamicParam::integer(SignExtend24(CINT24(r.Data + 3)))
                            : DynamicParam::real(CFLOAT40(r.Data + 3));
  }
  return ack(r);
}

// ---- location, mode, tilt, model --------------------------------------------

template <std::size_t N>
Outcome echo_int16s(std::array<std::int16_t, N>& field, const TRadarMessage& r, std::uint8_t type) {
  // A full payload of 2 * N bytes writes the field, an empty one only reads it, and any other
  // length is refused before anything changes. Both accepted forms answer with the values now
  // stored, so a write is confirmed by its echo and not by an ack.
  if (r.Size == 2 * N) {
    for (std::size_t i = 0; i < N; ++i) field[i] = static_cast<std::int16_t>(s16(r, 2 * static_cast<int>(i)));
  } else if (r.Size != 0) {
    return nack(r);
  }
  TRadarMessage m = answer_to(r, type);
  PayloadWriter w(m);
  for (std::int16_t v : field) w.i16(v);
  return one(m);
}

Outcome on_launch_location(DeviceState& s, const TRadarMessage& r) {
  return echo_int16s(s.launch_location_mm, r, MSG_LAUNCH_LOCATION);
}

Outcome on_model_coef(DeviceState& s, const TRadarMessage& r) { return echo_int16s(s.model_coef, r, MSG_MODEL_COEF); }

Outcome on_detection_mode(DeviceState& s, const TRadarMessage& r) {
  // Same rule as echo_int16s: two bytes set the mode, none ask for it, and the answer carries the
  // mode now in force.
  if (r.Size == 2) {
    s.detection_mode = static_cast<std::uint16_t>(CINT16(r.Data));
  } else if (r.Size != 0) {
    return nack(r);
  }
  TRadarMessage m = answer_to(r, MSG_DETECTION_MODE);
  PayloadWriter w(m);
  w.i16(s.detection_mode);
  return one(m);
}

Outcome on_tilt_store(DeviceState& s, const TRadarMessage& r) {
  if (r.Size != 2) return nack(r);
  s.tilt_tenths = static_cast<std::int16_t>(s16(r, 0));
  TRadarMessage m = answer_to(r, MSG_TILT_STORE);
  PayloadWriter w(m);
  w.i16(s.tilt_tenths);  // echoed in the unit it was sent in
  return one(m);
}

Outcome on_tilt_angle(DeviceState& s, const TRadarMessage& r) {
  TRadarMessage m = answer_to(r, MSG_TILT_ANGLE);
  PayloadWriter w(m);
  // A stored 125 (12.5 degrees) goes out as 1250, whereas on_tilt_store echoes 125.
  w.i16(s.tilt_tenths * 10);  // reported in hundredths
  return one(m);
}

Outcome on_tilt_calibration(DeviceState& s, const TRadarMessage& r) {
  TRadarMessage m = answer_to(r, MSG_TILTCAL_SET);
  PayloadWriter w(m);
  for (std::int16_t v : s.tilt_calibration) w.i16(v);
  return one(m);
}

// ---- states and identification ---------------------------------------------

void put_common_state(PayloadWriter& w, const DeviceState& s, const ProcessorIdentity& id) {
  w.bytes(id.hardware_id.data(), id.hardware_id.size());
  w.i16(id.full_app_id);
  w.f40(s.temperature_c);
  w.f40(static_cast<float>(s.tilt_tenths) / 10.0f);
  w.f40(s.roll_deg);
}

Outcome on_radar_state(DeviceState& s, const TRadarMessage& r) {
  // The first payload byte is the version asked for. Size is tested first, so an empty request
  // counts as version 0 and gets the short answer.
  const bool versioned = r.Size >= 1 && r.Data[0] >= 1;
  TRadarMessage m = answer_to(r, MSG_RADAR_STATE);
  PayloadWriter w(m);
  if (to_avr(r)) {
    if (!versioned) {
      // The short AVR answer is only the DSP's power state. The long one does not extend it: it
      // starts with the adjusting flag and carries the power state last.
      w.u8(s.dsp_power_state);
    } else {
      w.u8(s.tilt_roll_adjusting ? 1 : 0);
      put_common_state(w, s, s.avr);
      w.u8(s.battery_percent);
      w.u8(s.power_status);
      w.u8(s.dsp_power_state);
    }
  } else {
    // For the DSP the armed flag leads both forms, and the long form appends to it.
    w.u8(s.armed ? 1 : 0);
    if (versioned) put_common_state(w, s, s.dsp);
  }
  return one(m);
}

Outcome on_info(DeviceState& s, const TRadarMessage& r) {
  TRadarMessage m = answer_to(r, MSG_DSP_INFO);
  PayloadWriter w(m);
  if (to_avr(r)) {  // TAVRInfo, multi-byte numbers most significant byte first
    const ProcessorIdentity& id = s.avr;
    w.u8(0x1E), w.u8(0x97), w.u8(0x02);  // DeviceID
    w.u8(4);                             // RevisionID
    w.u8(2);                             // BoardBuildVersion
    w.u8(s.pld_version);
    w.i16(id.hardware_type);  // HWApplicationID
    w.bytes(id.hardware_id.data(), id.hardware_id.size());
    const std::uint32_t osc = 16000000;  // OscillatorFrequency, 4 bytes
    // Written byte by byte since PayloadWriter has no 4-byte integer: 16000000 is 0x00F42400, sent
    // as 00 F4 24 00.
    w.u8(osc >> 24), w.u8((osc >> 16) & 0xFF), w.u8((osc >> 8) & 0xFF), w.u8(osc & 0xFF);
    w.u8(1);  // OscillatorMultiplier
    const std::uint8_t fuses[8] = {0xFF, 0xD9, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0x3C};
    w.bytes(fuses, sizeof fuses);
    // Text fields have a fixed width, so later fields keep their offsets. A text that fills its
    // field or is longer is cut without a closing NUL.
    w.text(id.code_version, 17);
    w.text(id.compile_date, 17);
    w.text(id.compile_time, 14);
  } else {  // tDSPinfo
    const ProcessorIdentity& id = s.dsp;
    w.u8(s.dsp_type);
    w.u8(s.pcb);
    w.bytes(id.hardware_id.data(), id.hardware_id.size());
    // The cast drops the fraction toward zero: 36.9 is reported as 36, while on_radar_state sends
    // the full value.
    w.i16(static_cast<std::int32_t>(s.temperature_c));
    w.i24(s.xtal);
    w.u8(s.pll_mf);
    w.u8(s.pld_version);
    w.u8(s.flash_manufacturer);
    w.u8(s.flash_device);
    w.i16(65536 / 256);  // FlashSectorSize
    w.i16(512);          // FlashNumPages
    w.u8(6);             // NumChannels
    w.i24(s.max_samples);
    w.u8(16);  // ADbits
    w.text(id.code_version, 16);
    w.text(id.compile_date, 16);
    w.text(id.compile_time, 16);
  }
  return one(m);
}

Outcome on_hardware_type(DeviceState& s, const TRadarMessage& r) {
  TRadarMessage m = answer_to(r, MSG_HARDWARE_TYPE_ID_GET);
  PayloadWriter w(m);
  w.i16((to_avr(r) ? s.avr : s.dsp).hardware_type);
  return one(m);
}

Outcome on_if_params(DeviceState& s, const TRadarMessage& r) {
  switch (s.if_answer) {
    // An Outcome without replies means the device stays silent, so the host sees no answer at all
    // rather than a refusal.
    case IfBoardAnswer::Silent: return {};
    case IfBoardAnswer::Refuse: return nack(r);
    default: break;
  }
  TRadarMessage m = answer_to(r, MSG_IF_PARM_SET);
  PayloadWriter w(m);
  w.i16(s.if_flags);
  // The answer has three lengths. Flags alone are 2 bytes; 12 FLOAT40 coefficients (60 bytes) and
  // the texts (16 + 32 + 12 + 12 + 8 + 8 = 88) bring it to 150; the four extra coefficients of
  // Full170 bring it to 170.
  if (s.if_answer != IfBoardAnswer::FlagsOnly) {
    const float coef[12] = {1.0f, 0.02f, -0.001f, 1.0f, -0.015f, 0.0008f, 1.0f, 0.01f, 0.0f, 1.0f, -0.01f, 0.0f};
    for (float c : coef) w.f40(c);
    w.text("radarcal 3.2", 16);
    w.text("2024-03-19 14:02:11", 32);
    w.text("IF-2210", 12);
    w.text("IF-2211", 12);
    w.text("C", 8);
    w.text("000421", 8);
    if (s.if_answer == IfBoardAnswer::Full170)
      for (float c : {0.5f, -0.25f, 0.125f, 0.75f}) w.f40(c);
  }
  return one(m);
}

// ---- arming, reprocessing, examine, reset -----------------------------------

Outcome on_arm(DeviceState& s, const TRadarMessage& r) {
  if (r.Size < 1) return nack(r);
  Outcome o = ack(r);
  s.armed = r.Data[0] != 0;
  // The time sits in bytes 1 to 3 and is optional. A shorter arm request, or a disarm, leaves the
  // earlier value in place.
  if (s.armed && r.Size >= 4) s.auto_arm_time = CINT24(r.Data + 1);
  // The handler only asks for the shot to start or be cancelled; the caller of handle_request has
  // to act on it.
  o.shot = s.armed ? Outcome::ShotAction::Start : Outcome::ShotAction::Cancel;
  return o;
}

Outcome on_sim(DeviceState& s, const TRadarMessage& r) {
  if (r.Size < 2) return nack(r);
  // The flags are the second payload byte. Unlike on_arm, this starts a shot without touching
  // s.armed.
  s.last_sim_flags = r.Data[1];
  Outcome o = ack(r);
  o.shot = Outcome::ShotAction::Start;
  return o;
}

Outcome text_answer(const TRadarMessage& r, std::uint8_t type, const std::string& text) {
  TRadarMessage m = answer_to(r, type);
  PayloadWriter w(m);
  // One byte more than the text makes PayloadWriter add the closing NUL, so an empty text is sent
  // as a single zero byte.
  w.text(text, text.size() + 1);
  return one(m);
}

Outcome on_examine(DeviceState& s, const TRadarMessage& r) { return text_answer(r, MSG_EXAMINE, s.examine_text); }
Outcome on_self_test(DeviceState& s, const TRadarMessage& r) {
  return text_answer(r, MSG_SELF_TEST, s.self_test_text);
}

Outcome on_reset(DeviceState& s, const TRadarMessage& r) {
  ++s.resets;
  // Disarming here and asking for Cancel below belong together: the flag changes what
  // on_radar_state reports, the action stops a shot already started.
  s.armed = false;
  TRadarMessage m = answer_to(r, MSG_IAP_RESET);
  PayloadWriter w(m);
  w.u8(iapRESETTING);
  Outcome o = one(m);
  o.shot = Outcome::ShotAction::Cancel;
  return o;
}

// ---- results of the last shot, on request -----------------------------------

Outcome on_spin_request(DeviceState& s, const TRadarMessage& r) {
  // The message is built even without a shot, because its Size sets the length of the zeroed table
  // sent in that case. The host thus gets an all-zero table, where on_club_request refuses.
  TRadarMessage m = spin_table_message(s.last_shot);
  // The message is built from the shot alone, so the sender is set here to the processor that was
  // asked.
  m.From = processor_of(r);
  if (!s.has_last_shot) std::memset(m.Data, 0, m.Size);
  return one(m);
}

Outcome on_club_request(DeviceState& s, const TRadarMessage& r) {
  if (!s.has_last_shot) return nack(r);
  TRadarMessage m = club_results_message(s.last_shot);
  m.From = processor_of(r);
  return one(m);
}

// MSG_SAMPLE_INFO is answered by on_sample_info_request (sim/handlers_transfers.cpp).

Outcome on_track_block_request(DeviceState& s, const TRadarMessage& r) {
  if (!s.has_last_shot || r.Size < 3) return nack(r);
  // The first two bytes form a number, most significant byte first: 1 and 44 give 300.
  TRadarMessage m = track_block_message(s.last_shot, r.Data[0] * 256 + r.Data[1], r.Data[2]);
  m.From = processor_of(r);
  return one(m);
}

// ---- power, production texts, module (microcontroller) ----------------------

Outcome on_battery_status(DeviceState& s, const TRadarMessage& r) {
  TRadarMessage m = answer_to(r, MSG_BATTERY_STATUS_GET);
  PayloadWriter w(m);
  w.u8(s.external_power ? 1 : 0);
  w.u8(s.battery_percent);
  w.i16(s.battery_10mV);
  w.i16(s.battery_current_mA);
  w.i16(s.battery_charge_mAh);
  w.i16(s.battery_temperature_c);
  // A version byte of 1 or more adds the cell and supply voltages after the first 10 bytes, which
  // are the same in both forms.
  if (r.Size >= 1 && r.Data[0] >= 1) {
    for (std::int16_t c : s.cell_mV) w.i16(c);
    w.i16(s.external_supply_mV);
    w.i16(s.system_mV);
  }
  return one(m);
}

Outcome on_capacity_get(DeviceState& s, const TRadarMessage& r) {
  TRadarMessage m = answer_to(r, MSG_BATTERY_GET_CALIBRATION);
  PayloadWriter w(m);
  w.i16(s.battery_capacity_mAh);
  return one(m);
}

Outcome on_capacity_set(DeviceState& s, const TRadarMessage& r) {
  if (r.Size != 2) return nack(r);
  s.battery_capacity_mAh = static_cast<std::uint16_t>(CINT16(r.Data));
  return ack(r);
}

Outcome on_level_set(DeviceState& s, const TRadarMessage& r) {
  if (r.Size != 2) return nack(r);
  s.battery_level_mAh = CINT16(r.Data);
  return ack(r);
}

Outcome on_charger_mode(DeviceState& s, const TRadarMessage& r) {
  if (r.Size != 1) return nack(r);
  s.charger_mode = r.Data[0];
  return ack(r);
}

Outcome on_voltage_offset_set(DeviceState& s, const TRadarMessage& r) {
  if (r.Size != 2) return nack(r);
  s.battery_voltage_offset_mV = static_cast<std::int16_t>(s16(r, 0));
  return ack(r);
}

Outcome on_voltage_offset_get(DeviceState& s, const TRadarMessage& r) {
  TRadarMessage m = answer_to(r, MSG_GET_BATTERY_VOLTAGE_OFFSET);
  PayloadWriter w(m);
  w.i16(s.battery_voltage_offset_mV);
  return one(m);
}

constexpr std::size_t kProductionTexts = 32;
constexpr std::size_t kProductionTextBytes = 32;

Outcome on_production_get(DeviceState& s, const TRadarMessage& r) {
  if (r.Size < 1) return nack(r);
  const std::uint8_t index = r.Data[0];
  TRadarMessage m = answer_to(r, MSG_GET_PRODUCTION_INFO);
  PayloadWriter w(m);
  w.u8(index);
  // An index past the table is answered with an empty text, not refused, and the test also keeps
  // the lookup within 32 entries. on_production_set refuses the same index.
  const std::string text = index < kProductionTexts ? s.production_texts[index] : std::string();
  // Cutting at 31 characters leaves the last of the 32 bytes as a NUL.
  w.text(text.substr(0, kProductionTextBytes - 1), kProductionTextBytes);
  return one(m);
}

Outcome on_production_set(DeviceState& s, const TRadarMessage& r) {
  if (r.Size < 1 || r.Data[0] >= kProductionTexts) return nack(r);
  const auto* text = reinterpret_cast<const char*>(r.Data + 1);
  // The text is what follows the index byte, at most 31 bytes. Size is at least 1 here, so the
  // subtraction cannot wrap, and a request with only the index stores an empty text.
  const std::size_t room = std::min<std::size_t>(r.Size - 1u, kProductionTextBytes - 1);
  // The payload need not end in a NUL, so strnlen stops at the first NUL or at the limit.
  s.production_texts[r.Data[0]] = std::string(text, strnlen(text, room));
  return ack(r);
}

Outcome on_module_text(DeviceState& s, const TRadarMessage& r) {
  const auto* text = reinterpret_cast<const char*>(r.Data);
  s.last_module_text = std::string(text, strnlen(text, r.Size));
  // The ack comes first and without delay; the module's replies follow it in the order they are
  // listed.
  Outcome o = ack(r);
  int n = 0;
  for (const std::string& reply : s.module_replies) {
    TRadarMessage m = answer_to(r, MSG_DEVICE_MODULE_CONF_STRING);
    PayloadWriter w(m);
    // The length includes the closing NUL, up to 255 bytes. A reply of 254 characters keeps its
    // NUL; a longer one is cut and has none.
    w.text(reply, std::min<std::size_t>(reply.size() + 1, 255));
    // n is raised before use, so the replies are due after 20, 40, 60 ms and so on, which keeps
    // them apart and in order.
    o.replies.emplace_back(m, milliseconds(20 * ++n));  // the module answers a little later
  }
  return o;
}

// Indexed by message type without the IS_DATA bit. Entries not set below stay null, which
// handle_request turns into silence, so a new request type needs a handler above and a line here.
struct HandlerTable {
  Handler h[128] = {};
  constexpr HandlerTable() {
    h[MSG_BAUD] = on_baud;
    h[MSG_PARM_SET] = on_params_set;
    h[MSG_PARM_GET] = on_params_get;
    h[MSG_TILTCAL_GET] = on_tilt_calibration;
    h[MSG_LAUNCH_LOCATION] = on_launch_location;
    h[MSG_DETECTION_MODE] = on_detection_mode;
    h[MSG_EXAMINE] = on_examine;
    h[MSG_SELF_TEST] = on_self_test;
    h[MSG_MODEL_COEF] = on_model_coef;
    h[MSG_RADAR_STATE] = on_radar_state;
    h[MSG_IAP_RESET] = on_reset;
    h[MSG_ARM] = on_arm;
    h[MSG_TILT_ANGLE] = on_tilt_angle;
    h[MSG_SIM] = on_sim;
    h[MSG_TILT_STORE] = on_tilt_store;
    h[MSG_DPARAM_GET] = on_dparam_get;
    h[MSG_DPARAM_SET] = on_dparam_set;
    h[MSG_HARDWARE_TYPE_ID_GET] = on_hardware_type;
    h[MSG_IF_PARM_GET] = on_if_params;
    h[MSG_DSP_INFO] = on_info;
    h[MSG_SAMPLE_INFO] = on_sample_info_request;  // sample memory and processed track
    h[MSG_GET_SAMPLE_DATA] = on_sample_block_request;
    h[MSG_STORE_SAMPLE_DATA] = on_sample_store;
    h[MSG_DARRAY_GET] = on_sample_stream_request;
    h[MSG_CLUB_PRC] = on_club_points_request;
    h[MSG_GET_PRC] = on_track_block_request;
    h[MSG_CLUB_RESULTS] = on_club_request;
    h[MSG_FMSPIN_RESULT] = on_spin_request;
    h[MSG_DEVICE_MODULE_CONF_STRING] = on_module_text;
    h[MSG_BATTERY_STATUS_GET] = on_battery_status;
    h[MSG_BATTERY_GET_CALIBRATION] = on_capacity_get;
    h[MSG_BATTERY_SET_CALIBRATION] = on_capacity_set;
    h[MSG_BATTERY_SET_LEVEL] = on_level_set;
    h[MSG_SET_CHARGER_MODE] = on_charger_mode;
    h[MSG_SET_BATTERY_VOLTAGE_OFFSET] = on_voltage_offset_set;
    h[MSG_GET_BATTERY_VOLTAGE_OFFSET] = on_voltage_offset_get;
    h[MSG_GET_PRODUCTION_INFO] = on_production_get;
    h[MSG_SET_PRODUCTION_INFO] = on_production_set;
  }
};
// Built at compile time, so it is ready before any static object's constructor could ask for a
// handler.
constexpr HandlerTable kHandlers;

}  // namespace

TRadarMessage answer_to(const TRadarMessage& request, std::uint8_t type) {
  TRadarMessage m = device_message(processor_of(request), type);
  // device_message addresses the host's fixed MY_ID; the answer goes to whoever sent the request
  // instead.
  m.Destination = request.From;
  return m;
}

TRadarMessage ack_to(const TRadarMessage& request) {
  TRadarMessage m = answer_to(request, MSG_ACKED);
  PayloadWriter w(m);
  // The payload names the answering processor, then the acknowledged type without its IS_DATA bit,
  // so the host can match the ack to its request.
  w.u8(m.From);
  w.u8(request.MsgType & 0x7F);
  return m;
}

TRadarMessage nack_to(const TRadarMessage& request) { return answer_to(request, MSG_NACKED); }

// The mask drops IS_DATA and also keeps the index within the 128 entries for any byte value.
Handler builtin_handler(std::uint8_t msg_type) { return kHandlers.h[msg_type & 0x7F]; }

Outcome handle_request(DeviceState& state, const TRadarMessage& request) {
  // The address is checked before the lookup, so a request for another address changes no state.
  if (request.Destination != ID_DSP && request.Destination != ID_AVR && request.Destination != ID_ALL) return {};
  const Handler h = builtin_handler(request.MsgType);
  return h != nullptr ? h(state, request) : Outcome{};
}

}  // namespace sd::sim
