// What the simulated radar remembers: the signal processor (0x30) and the
// microcontroller (0x40) behind one link. Requests read and change it; tests
// read and write it through Simulator::with_state (under the simulator's lock).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/sample_memory.h"
#include "sim/shot.h"

namespace sd::sim {

// One dynamic parameter: its wire type decides the answer form
// (integer: 6 bytes, float: 8 bytes).
struct DynamicParam {
  enum class Type { Integer, Float };
  Type type = Type::Integer;
  std::int32_t int_value = 0;
  float float_value = 0.0f;

  static DynamicParam integer(std::int32_t v) { return {Type::Integer, v, static_cast<float>(v)}; }
  static DynamicParam real(float v) { return {Type::Float, static_cast<std::int32_t>(v), v}; }
};

// How the interface board answers MSG_IF_PARM_GET.
enum class IfBoardAnswer { Full170, Short150, FlagsOnly, Refuse, Silent };

// The identification and state fields one processor reports.
struct ProcessorIdentity {
  std::array<std::uint8_t, 6> hardware_id{};
  std::uint16_t full_app_id = 0;
  std::uint16_t hardware_type = 0;  // MSG_HARDWARE_TYPE_ID_GET
  std::string code_version;         // at most 16 characters on the wire
  std::string compile_date;
  std::string compile_time;
};

struct DeviceState {
  // Signal processor.
  std::array<std::int16_t, 34> dsp_params{};
  std::array<std::int16_t, 34> avr_params{};
  std::map<std::uint32_t, DynamicParam> dsp_dynamic;  // identifier -> value
  std::map<std::uint32_t, DynamicParam> avr_dynamic;
  std::uint16_t detection_mode = 9;                  // tbmIndoor
  std::array<std::int16_t, 3> launch_location_mm{};  // X, Y, Z
  std::int16_t tilt_tenths = 0;                       // stored in tenths, reported in hundredths
  std::array<std::int16_t, 8> tilt_calibration{};     // the eight INT16 of the answer, as sent
  std::array<std::int16_t, 3> model_coef{};           // Drag, Lift, Turn times 1000
  bool armed = false;
  std::int32_t auto_arm_time = 0;   // from a 4-byte MSG_ARM (baseball)
  std::uint8_t last_sim_flags = 0;  // byte 1 of the last MSG_SIM
  std::int32_t sport_mode = 1;      // smCORVANTA; decides nothing on the device, kept for tests
  std::int32_t baud_rate = 115200;  // last MSG_BAUD
  int resets = 0;                   // MSG_IAP_RESET requests seen
  float temperature_c = 31.5f;
  float roll_deg = 0.4f;

  // Identification.
  ProcessorIdentity dsp;
  ProcessorIdentity avr;
  std::uint8_t dsp_type = 3, pcb = 2, pll_mf = 10, pld_version = 7;
  std::uint8_t flash_manufacturer = 0x1F, flash_device = 0x47;
  std::int32_t xtal = 25000, max_samples = 131072;

  // Interface board.
  IfBoardAnswer if_answer = IfBoardAnswer::Full170;
  std::uint16_t if_flags = 0x0002;  // IF_FLAGS_UWAVE_VALID

  // Power (microcontroller).
  bool external_power = true;
  std::uint8_t battery_percent = 87;
  std::int16_t battery_10mV = 412;      // 4.12 V
  std::int16_t battery_current_mA = -180;
  std::uint16_t battery_charge_mAh = 2900;
  std::uint16_t battery_temperature_c = 27;
  std::array<std::int16_t, 6> cell_mV{4120, 4118, 4121, 0, 0, 0};
  std::int16_t external_supply_mV = 12050;
  std::int16_t system_mV = 5010;
  std::uint16_t battery_capacity_mAh = 3400;
  std::int16_t battery_voltage_offset_mV = 0;
  std::int32_t battery_level_mAh = 0;  // last MSG_BATTERY_SET_LEVEL
  std::uint8_t charger_mode = 0;
  std::uint8_t dsp_power_state = 1;  // DSP_POWER_ON
  bool tilt_roll_adjusting = false;
  std::uint8_t power_status = 0x01;  // bit 0 external power, bit 1 charging

  // Production texts (32 x 32 bytes, NUL-padded) and the module.
  std::array<std::string, 32> production_texts;
  std::vector<std::string> module_replies{"OK"};  // sent back after each module text
  std::string last_module_text;

  // Texts of the examine and self-test answers.
  std::string examine_text = "environment OK";
  std::string self_test_text = "self test passed";

  // Shots reported so far (the Total field of the results) and the last one,
  // which the club, spin and track requests read.
  std::uint32_t shot_count = 0;
  bool has_last_shot = false;
  Shot last_shot;

  // Raw samples of the last recording (shared by copies of this state).
  std::shared_ptr<SampleMemory> sample_memory = std::make_shared<SampleMemory>();
};

// A fully populated state: a golf radar with plausible identification,
// parameters and dynamic parameters of both processors.
DeviceState default_device_state();

}  // namespace sd::sim
