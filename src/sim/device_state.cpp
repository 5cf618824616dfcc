/*
 * Builds the state a simulated device starts with: numbered parameters, dynamic parameters of both
 * processors, calibration, identification and production texts. default_device_state fills a fresh
 * DeviceState, calling add_dsp_dynamic and add_avr_dynamic for the two keyed tables, and returns
 * it by value. No static state is kept between calls, so each call starts from the same values.
 */
#include "sim/device_state.h"

#include "sportdevice/radar_protocol.h"

namespace sd::sim {

namespace {

void add_dsp_dynamic(DeviceState& s) {
  using P = DynamicParam;
  // Integer and real entries are kept apart even at zero: DPRM_HASL is integer(0), DPRM_TILT is
  // real(0.0f).
  auto& d = s.dsp_dynamic;
  d[DPRM_HASL] = P::integer(0);
  d[DPRM_SPINOPTION] = P::integer(SPIN_FROM_FM);
  d[DPRM_SPINVALUE] = P::integer(0);
  d[DPRM_TILT] = P::real(0.0f);
  d[DPRM_ROLL] = P::real(0.4f);
  d[DPRM_BALL_TYPE] = P::integer(BALL_TYPE_GENERIC);
  d[DPRM_PROCESS_FLAGS] = P::integer(0);
  d[DPRM_TRIGGER_OPTIONS] = P::integer(TO_DOPPLER);
  d[DPRM_SIM_TILT] = P::real(0.0f);
  d[DPRM_TEMPERATURE] = P::real(31.5f);
  d[DPRM_RAW_SAMPLE_OFFSET] = P::integer(0);
  // The same 0x0215 is set as dsp.full_app_id below; change both to keep them in agreement.
  d[DPRM_APP_ID] = P::integer(0x0215);
  d[DPRM_FW_ID] = P::integer(0x1507);
  d[DPRM_MICROPHONE_TO_BALL] = P::real(0.5f);
  d[DPRM_SIDESPIN_SCALE] = P::real(1.0f);
  d[DPRM_PROCMINPEAK] = P::integer(40);
  d[DPRM_EXTERNAL_TRIGGER_INDEX] = P::integer(0);
  d[DPRM_IMPACT_ANGLE] = P::real(0.0f);
  d[DPRM_SPIN_IN_RESULT] = P::integer(1);
  d[DPRM_SPIN_SNR] = P::real(6.0f);
  d[DPRM_SAMPLE_SIZE] = P::integer(16384);
  d[DPRM_CLUB_TYPE] = P::integer(CT_DRIVER);
  d[DPRM_DOPPLER_SIM_SPEED] = P::real(60.0f);
  d[DPRM_DOPPLER_SIM_AZIM] = P::real(0.0f);
  d[DPRM_DOPPLER_SIM_ELEV] = P::real(12.0f);
  d[DPRM_AZIMUTH_ROTATION] = P::real(0.0f);
  d[DPRM_EXPECTED_AZIM_START] = P::real(0.0f);
  d[DPRM_EXPECTED_ELEV_START] = P::real(10.0f);
  d[DPRM_TARGET_TILT] = P::real(0.0f);
  d[DPRM_SIM_ROLL] = P::real(0.0f);
  d[DPRM_SPIN_PEAKSUM_THRESHOLD] = P::integer(200);
  d[DPRM_CLUB_STRIKE_OFFSET] = P::real(0.0f);
  d[DPRM_REFERENCE_POWER] = P::real(-30.0f);
  d[DPRM_HISTOGRAM_PASS] = P::integer(2);
  d[DPRM_MAX_TRACKING_DISTANCE] = P::real(60.0f);
  d[DPRM_OPERATION_FLAGS] = P::integer(0);
  d[DPRM_DRIVER_TEE_HEIGHT] = P::real(0.04f);
  d[DPRM_MIN_TRACK_PERCENTAGE] = P::integer(30);
  d[DPRM_MODEL_DRAG_FRACTION] = P::real(1.0f);
  d[DPRM_LANDING_HEIGHT] = P::real(0.0f);
  d[DPRM_PRODUCTION_SNR] = P::real(20.0f);
}

void add_avr_dynamic(DeviceState& s) {
  using P = DynamicParam;
  // Fills avr_dynamic alone, so its order against add_dsp_dynamic does not matter.
  auto& d = s.avr_dynamic;
  d[DPRM_AVR_SYSTEM_POWER_MODE] = P::integer(1);
  d[DPRM_AVR_ADJUST_TILT] = P::integer(0);
  d[DPRM_AVR_BATTERY_CHARGER_MODE] = P::integer(0);
  d[DPRM_AVR_MODULE_COMMS_CONFIG_MODE] = P::integer(0);
  d[DPRM_AVR_WIFI_MODULE_CONTROL] = P::integer(1);
  d[DPRM_AVR_TEST_ACTUATORS] = P::integer(0);
}

}  // namespace

DeviceState default_device_state() {
  DeviceState s;
  // The size of dsp_params bounds both arrays, so avr_params must be at least as long. Values tell
  // the index: dsp_params[3] is 130 and avr_params[3] is 3.
  for (std::size_t i = 0; i < s.dsp_params.size(); ++i) {
    s.dsp_params[i] = static_cast<std::int16_t>(100 + 10 * static_cast<int>(i));
    s.avr_params[i] = static_cast<std::int16_t>(i);
  }
  add_dsp_dynamic(s);
  add_avr_dynamic(s);
  s.launch_location_mm = {2500, 0, 0};
  s.tilt_calibration = {TILT_CAL_VALID | TILT_THERMAL_VALID, 1024, -35, 998, 12, 250, 15, -12};
  s.model_coef = {250, 180, 10};

  s.dsp.hardware_id = {0x00, 0x1B, 0xC5, 0x0A, 0x31, 0x42};
  s.dsp.full_app_id = 0x0215;
  s.dsp.hardware_type = 0x0104;
  s.dsp.code_version = "2.17";
  s.dsp.compile_date = "Mar 14 2024";
  s.dsp.compile_time = "10:22:31";
  // Differs from the other processor's id in the last byte alone, 0x43 against 0x42.
  s.avr.hardware_id = {0x00, 0x1B, 0xC5, 0x0A, 0x31, 0x43};
  s.avr.full_app_id = 0x0310;
  s.avr.hardware_type = 0x0201;
  s.avr.code_version = "1.09";
  s.avr.compile_date = "Feb 02 2024";
  s.avr.compile_time = "08:15:00";

  const char* texts[] = {"SERIAL 00042117", "PCB REV C", "ASSEMBLED 2024-03-20", "TESTED OK"};
  // The 4 is the length of texts; a fifth text needs it raised and room in production_texts.
  for (std::size_t i = 0; i < 4; ++i) s.production_texts[i] = texts[i];
  return s;
}

}  // namespace sd::sim
