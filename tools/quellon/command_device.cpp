// info, params, dparam, tilt and state: identification, settings and state of
// the radar through the library's exports.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ask_again.h"
#include "commands.h"
#include "json_writer.h"
#include "numbers.h"

namespace quellon_tool {

namespace {

using tools::JsonWriter;

// The device's text fields have a fixed width and may fill it without a terminating zero, so the
// length is bounded by the field size.
std::string fixed_text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

// Two lower-case digits per byte, leading zero included: the bytes 10 and 11 become "0a0b". The
// buffer holds the two digits and the terminator.
std::string hex_bytes(const uint8_t* bytes, int count) {
  std::string out;
  char buf[4];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
    out += buf;
  }
  return out;
}

// The device's name tables pad names into columns ("Min Proc Vel    (m/s)"):
// runs of blanks become one, the ends are trimmed.
std::string tidy_name(const char* name) {
  // A null name gives an empty text. Leading blanks are dropped because nothing is in the output
  // yet, and tabs count as blanks, so the example above becomes "Min Proc Vel (m/s)".
  std::string out;
  for (const char* c = name; c != nullptr && *c != '\0'; ++c) {
    if (*c == ' ' || *c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += *c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Any target other than the microcontroller uses the signal processor's names. run_params reads
// MAX_PARAMS entries from the table returned here.
const char* const* param_names(int target) { return target == ID_AVR ? AVRParamNames : ParamNames; }

// The commands accept identifiers up to 255, which may lie beyond the name table, so the index is
// checked first. An unnamed parameter gives an empty name and its value is still shown.
const char* dparam_name(int target, int id) {
  if (target == ID_AVR) return id >= 0 && id < AVR_DYNAMIC_PARAM_COUNT ? AVRDynamicParamNames[id] : "";
  return id >= 0 && id < DSP_DYNAMIC_PARAM_COUNT ? DSPDynamicParamNames[id] : "";
}

// Writes one object as a value, so the caller must have written its key before. The same holds for
// the two functions below.
void dsp_state_json(JsonWriter& j, const TDSPState& s) {
  j.begin_object()
      .field("armed", s.Armed != 0)
      .field("hardware_id", static_cast<std::int64_t>(s.HardwareID))
      .field("app_id", static_cast<int>(s.FullAppID))
      .field("temperature_degC", s.Temperature)
      .field("tilt_deg", s.Tilt)
      .field("roll_deg", s.Roll)
      .end_object();
}

// Unlike the signal processor's state this has no armed field, but it adds the power fields.
void avr_state_json(JsonWriter& j, const TAVRState& s) {
  j.begin_object()
      .field("dsp_power_state", static_cast<int>(s.DSPPowerState))
      .field("tilt_roll_adjusting", s.TiltRollAdjusting != 0)
      .field("hardware_id", static_cast<std::int64_t>(s.HardwareID))
      .field("app_id", static_cast<int>(s.FullAppID))
      .field("temperature_degC", s.Temperature)
      .field("tilt_deg", s.Tilt)
      .field("roll_deg", s.Roll)
      .field("battery_percent", s.BatteryPercentageLevel)
      .field("external_power", s.ExternalPowerConnected != 0)
      .field("charging", s.Charging != 0)
      .end_object();
}

void battery_json(JsonWriter& j, const TBatteryStatus& b) {
  j.begin_object()
      .field("external_power", b.ExternalPowerConnected != 0)
      .field("percent", b.PercentageLevel)
      .field("voltage_V", b.Voltage_V)
      .field("current_A", b.Current_A)
      .field("charge_Ah", b.Charge_Ah)
      .field("temperature_degC", b.Temperature_degC)
      .numbers("cell_voltages_V", b.CellVoltages_V, BATTERY_CELL_COUNT)
      .field("external_power_voltage_V", b.ExternalPowerVoltage_V)
      .field("system_voltage_V", b.SystemVoltage_V)
      .end_object();
}

}  // namespace

// Gathers everything first and prints afterwards, as JSON or as text. The chip that --target
// selects must answer or the command fails; the other parts are optional and a failure there just
// leaves them out.
int run_info(Session& session, const Options& o) {
  const TQuellonHandle h = session.handle();
  int32_t err = errZero;
  // With --target avr the signal processor is not asked: what is shown is
  // what the microcontroller answers.
  const bool dsp_asked = session.target() != ID_AVR;
  TKelbryInfo dsp{};
  char* version = nullptr;
  if (dsp_asked) {
    // The helper is given the same err that the call writes, so it can see how a try ended, and
    // device_error reports what the last one left there.
    if (!ask_again_if_unanswered(err, [&] { return GetKelbryInfo(h, &dsp, &err); })) return device_error("signal processor identification", err);
    GetRadarVersion(h, &version);
  }

  // The microcontroller is missing on older units: its parts are optional.
  TKelbryInfo unused{};
  TAVRInfo avr{};
  // Kept apart from err because the text output prints it as the reason when there is no
  // microcontroller.
  int32_t avr_err = errZero;
  const bool has_avr = ask_again_if_unanswered(avr_err, [&] { return GetDeviceKelbryInfo(h, &unused, &avr, ID_AVR, &avr_err); });
  // With --target avr nothing else is left to show, so here a missing microcontroller is an error.
  if (!dsp_asked && !has_avr) return device_error("microcontroller identification", avr_err);
  TDSPState dsp_state{};
  uint8_t dsp_version = 1;
  // Shared by the three optional reads below and not reported: a failed read shows as null in JSON
  // and as a missing line in the text.
  int32_t state_err = errZero;
  // The && keeps the request from being sent at all when this chip is not asked. The next two
  // reads depend on has_avr in the same way.
  const bool has_dsp_state = dsp_asked && ask_again_if_unanswered(state_err, [&] { return GetDeviceState(h, &dsp_state, &dsp_version, ID_DSP, &state_err); });
  TAVRState avr_state{};
  uint8_t avr_version = 1;
  const bool has_avr_state = has_avr && ask_again_if_unanswered(state_err, [&] { return GetDeviceState(h, &avr_state, &avr_version, ID_AVR, &state_err); });
  TBatteryStatus battery{};
  uint8_t battery_version = 1;
  const bool has_battery = has_avr && ask_again_if_unanswered(state_err, [&] { return GetBatteryStatus(h, &battery, &battery_version, &state_err); });

  if (o.json) {
    JsonWriter j;
    // The record opened here is closed after the battery. All five keys are written in every case,
    // with null for a part that gave no answer, so a reader need not test whether a key exists.
    j.begin_record(1).field("type", "info");
    j.key("dsp");
    // The else on the next line covers the whole chain up to end_object(), so either a null or an
    // object follows the key.
    if (!dsp_asked) j.null();
    else j.begin_object()
        .field("firmware_version", version != nullptr ? version : "")
        .field("code_version", dsp.KbryCodeVersion)
        .field("code_date", fixed_text(dsp.KbryCodeDate, sizeof dsp.KbryCodeDate))
        .field("code_time", fixed_text(dsp.KbryCodeTime, sizeof dsp.KbryCodeTime))
        .field("hardware_id", hex_bytes(dsp.KbryID, 6))
        .field("temperature_degC", dsp.KbryTemperature)
        .field("interface_version", dsp.DllVersion)
        .end_object();
    j.key("avr");
    if (has_avr) {
      j.begin_object()
          .field("version", fixed_text(avr.VersionString, sizeof avr.VersionString))
          .field("compile_date", fixed_text(avr.CompileDateString, sizeof avr.CompileDateString))
          .field("compile_time", fixed_text(avr.CompileTimeString, sizeof avr.CompileTimeString))
          .field("device_id", hex_bytes(avr.DeviceID, 3))
          .field("revision", static_cast<int>(avr.RevisionID))
          .field("board_build", static_cast<int>(avr.BoardBuildVersion))
          .field("application_id", static_cast<int>(avr.HWApplicationID))
          .end_object();
    } else {
      j.null();
    }
    j.key("dsp_state");
    if (has_dsp_state) dsp_state_json(j, dsp_state); else j.null();
    j.key("avr_state");
    if (has_avr_state) avr_state_json(j, avr_state); else j.null();
    j.key("battery");
    if (has_battery) battery_json(j, battery); else j.null();
    j.end_object();
    std::printf("%s\n", j.text().c_str());
    // JSON output ends here, so the text below is not mixed into it.
    return kExitOk;
  }

  if (dsp_asked) std::printf("signal processor  firmware %s (code %.2f, built %s %s), hardware id %s, %.1f degC\n",
              version != nullptr ? version : "", dsp.KbryCodeVersion,
              fixed_text(dsp.KbryCodeDate, sizeof dsp.KbryCodeDate).c_str(),
              fixed_text(dsp.KbryCodeTime, sizeof dsp.KbryCodeTime).c_str(), hex_bytes(dsp.KbryID, 6).c_str(),
              dsp.KbryTemperature);
  if (dsp_asked) std::printf("interface         %.2f\n", dsp.DllVersion);
  if (has_avr) {
    std::printf("microcontroller   version %s (built %s %s), device id %s, revision %u, board %u\n",
                fixed_text(avr.VersionString, sizeof avr.VersionString).c_str(),
                fixed_text(avr.CompileDateString, sizeof avr.CompileDateString).c_str(),
                fixed_text(avr.CompileTimeString, sizeof avr.CompileTimeString).c_str(),
                hex_bytes(avr.DeviceID, 3).c_str(), avr.RevisionID, avr.BoardBuildVersion);
  } else {
    // The one optional part whose absence is stated in the text, with the library's reason. The
    // others simply have no line.
    std::printf("microcontroller   none (%s)\n", ErrorText(avr_err));
  }
  if (has_dsp_state)
    std::printf("state             %s, tilt %.1f deg, roll %.1f deg, %.1f degC\n",
                dsp_state.Armed ? "armed" : "disarmed", dsp_state.Tilt, dsp_state.Roll, dsp_state.Temperature);
  if (has_avr_state)
    std::printf("power             DSP power state %u, %s%s\n", avr_state.DSPPowerState,
                avr_state.ExternalPowerConnected ? "external power" : "on battery",
                avr_state.Charging ? ", charging" : "");
  if (has_battery)
    std::printf("battery           %d %%, %.2f V, %.2f A, %.1f degC\n", battery.PercentageLevel, battery.Voltage_V,
                battery.Current_A, battery.Temperature_degC);
  return kExitOk;
}

// Both forms end by printing the whole table. After a set this is the block as it was handed to
// the device, not a fresh reading.
int run_params(Session& session, const Options& o) {
  if (o.words.empty() || (o.words[0] != "get" && o.words[0] != "set"))
    return usage_error("params wants get or set INDEX=VALUE...");
  const TQuellonHandle h = session.handle();
  const int target = session.target();
  int32_t err = errZero;
  TRadarParams params{};
  if (o.words[0] == "set") {
    if (o.words.size() < 2) return usage_error("params set wants INDEX=VALUE...");
    struct Change {
      int index;
      int32_t value;
    };
    // All arguments are parsed before the device is asked for anything, so a typing error in the
    // last one leaves the earlier ones unapplied.
    std::vector<Change> changes;
    for (std::size_t i = 1; i < o.words.size(); ++i) {
      const std::string& w = o.words[i];
      const std::size_t eq = w.find('=');
      std::int64_t index = 0;
      std::int64_t value = 0;
      // The missing "=" is tested first because the two substr calls rely on its position. For
      // example "5=-3" gives index 5 and value -3. The limits passed to the parser keep the index
      // inside params.p and the value inside 32 bits, so the casts below lose nothing.
      if (eq == std::string::npos || !tools::parse_decimal(w.substr(0, eq), 0, MAX_PARAMS - 1, index) ||
          !tools::parse_decimal(w.substr(eq + 1), INT32_MIN, INT32_MAX, value))
        return usage_error("params set: \"" + w + "\" is not INDEX=VALUE with INDEX 0 to 33");
      changes.push_back({static_cast<int>(index), static_cast<int32_t>(value)});
    }
    // The device takes the parameters as one block, so the present values are read first and those
    // not named go back as they were.
    if (!ask_again_if_unanswered(err, [&] { return GetDeviceParams(h, target, &params, &err); })) return device_error("reading the parameters", err);
    // Applied in the order given, so the last value wins if an index is named twice.
    for (const Change& c : changes) params.p[c.index] = c.value;
    if (!ask_again_if_unanswered(err, [&] { return SetDeviceParams(h, target, &params, &err); })) return device_error("writing the parameters", err);
  } else if (!ask_again_if_unanswered(err, [&] { return GetDeviceParams(h, target, &params, &err); })) {
    return device_error("reading the parameters", err);
  }
  // The table is chosen by the same target that the values came from, so names and values match by
  // index.
  const char* const* names = param_names(target);
  if (o.json) {
    JsonWriter j;
    j.begin_record(1).field("type", "params").field("target", target).key("params").begin_array();
    for (int i = 0; i < MAX_PARAMS; ++i)
      j.begin_object().field("index", i).field("name", tidy_name(names[i])).field("value", params.p[i]).end_object();
    j.end_array().end_object();
    std::printf("%s\n", j.text().c_str());
  } else {
    for (int i = 0; i < MAX_PARAMS; ++i) std::printf("%2d  %-24s %d\n", i, tidy_name(names[i]).c_str(), params.p[i]);
  }
  return kExitOk;
}

// For get, the JSON is built in either mode but printed only at the end, while text lines come out
// one by one. If the third identifier fails, text mode has already shown the first two and JSON
// mode has printed no record.
int run_dparam(Session& session, const Options& o) {
  const TQuellonHandle h = session.handle();
  const int target = session.target();
  if (o.words.size() >= 2 && o.words[0] == "get") {
    JsonWriter j;
    j.begin_record(1).field("type", "dparams").field("target", target).key("dparams").begin_array();
    for (std::size_t i = 1; i < o.words.size(); ++i) {
      std::int64_t id = 0;
      // Checked inside the loop, so identifiers ahead of a bad one have already been read from the
      // device.
      if (!tools::parse_decimal(o.words[i], 0, 255, id)) return usage_error("dparam get wants identifiers 0 to 255");
      int32_t value = 0;
      float fvalue = 0;
      // This one variable has two meanings: after a failed call it holds the error code, which is
      // why it goes to device_error, and after a successful one the type.
      int32_t type = errZero;  // the parameter's type on success
      if (!GetDeviceDynamicParam(h, target, static_cast<int32_t>(id), &value, &fvalue, &type))
        return device_error("reading dynamic parameter " + o.words[i], type);
      const char* name = dparam_name(target, static_cast<int>(id));
      j.begin_object().field("id", static_cast<int>(id)).field("name", tidy_name(name));
      // The type decides which of the two result variables holds the value.
      if (type == dpTYPE_FLOAT) {
        j.field("type", "float").field("value", fvalue);
        if (!o.json) std::printf("%3d  %-28s %g\n", static_cast<int>(id), tidy_name(name).c_str(), static_cast<double>(fvalue));
      } else {
        j.field("type", "integer").field("value", value);
        if (!o.json) std::printf("%3d  %-28s %d\n", static_cast<int>(id), tidy_name(name).c_str(), value);
      }
      j.end_object();
    }
    j.end_array().end_object();
    if (o.json) std::printf("%s\n", j.text().c_str());
    return kExitOk;
  }
  if (o.words.size() == 3 && o.words[0] == "set") {
    std::int64_t id = 0;
    if (!tools::parse_decimal(o.words[1], 0, 255, id)) return usage_error("dparam set wants an identifier 0 to 255");
    const std::string& text = o.words[2];
    int32_t err = errZero;
    std::int64_t ivalue = 0;
    double fvalue = 0;
    // The way the number is written selects the type: "5" is set as an integer, "5.0" or "5e0" as
    // a float. A whole number too large for 32 bits, such as 3000000000, fails this parse and goes
    // on to the float branch. The last argument's type selects the integer or the floating form of
    // parse_decimal.
    if (text.find_first_of(".eE") == std::string::npos && tools::parse_decimal(text, INT32_MIN, INT32_MAX, ivalue)) {
      if (!ask_again_if_unanswered(err, [&] { return SetDeviceDynamicParamInt(h, target, static_cast<int32_t>(id), static_cast<int32_t>(ivalue), &err); }))
        return device_error("setting dynamic parameter " + o.words[1], err);
    } else if (tools::parse_decimal(text, -3.4e38, 3.4e38, fvalue)) {
      // The limits of the parse above lie just inside the range of a float, so the narrowing cast
      // cannot overflow.
      if (!ask_again_if_unanswered(err, [&] { return SetDeviceDynamicParamFloat(h, target, static_cast<int32_t>(id), static_cast<float>(fvalue), &err); }))
        return device_error("setting dynamic parameter " + o.words[1], err);
    } else {
      return usage_error("dparam set: \"" + text + "\" is not a number");
    }
    return kExitOk;
  }
  // Reached by an unknown word and also by a wrong number of arguments, such as get without an
  // identifier.
  return usage_error("dparam wants get ID... or set ID VALUE");
}

// Both forms check the exact number of words, so extra arguments end in the usage message and
// nothing is sent.
int run_tilt(Session& session, const Options& o) {
  const TQuellonHandle h = session.handle();
  int32_t err = errZero;
  if (o.words.size() == 1 && o.words[0] == "get") {
    float tilt = 0;
    if (!ask_again_if_unanswered(err, [&] { return GetTilt(h, &tilt, &err); })) return device_error("reading the tilt", err);
    if (o.json) {
      JsonWriter j;
      std::printf("%s\n", j.begin_record(1).field("type", "tilt").field("tilt_deg", tilt).end_object().text().c_str());
    } else {
      std::printf("%.2f deg\n", static_cast<double>(tilt));
    }
    return kExitOk;
  }
  double degrees = 0;
  // The parse limits are far wider than the angles allowed, so that 120 gets the message about the
  // range, while a word that is no number falls through to the general one.
  if (o.words.size() == 2 && o.words[0] == "set" && tools::parse_decimal(o.words[1], -1e9, 1e9, degrees)) {
    // Refused before the device is asked, so an angle out of range does not reach it.
    if (degrees < -90 || degrees > 90) return usage_error("tilt set wants degrees from -90 to 90");
    if (!ask_again_if_unanswered(err, [&] { return SetTilt(h, static_cast<float>(degrees), &err); })) return device_error("setting the tilt", err);
    return kExitOk;
  }
  return usage_error("tilt wants get or set DEGREES");
}

// Fills the JSON record while it reads and prints the text line on the way if JSON was not asked
// for. Since the record comes out only at the very end, a failed read leaves no half-written JSON
// behind.
int run_state(Session& session, const Options& o) {
  if (!o.words.empty()) return usage_error("state takes no arguments");
  const TQuellonHandle h = session.handle();
  const int target = session.target();
  int32_t err = errZero;
  JsonWriter j;
  j.begin_record(1).field("type", "state").field("target", target);
  // Passed by address to the state request, and what it holds afterwards is written at the end of
  // the record.
  uint8_t version = 1;
  if (target == ID_AVR) {
    // The microcontroller knows nothing of arming: its own state only.
    TAVRState s{};
    if (!ask_again_if_unanswered(err, [&] { return GetDeviceState(h, &s, &version, ID_AVR, &err); })) return device_error("reading the microcontroller state", err);
    j.key("state");
    avr_state_json(j, s);
    if (!o.json)
      std::printf("microcontroller: DSP power state %u, tilt %.1f deg, roll %.1f deg, %.1f degC, battery %d %%%s%s\n",
                  s.DSPPowerState, s.Tilt, s.Roll, s.Temperature, s.BatteryPercentageLevel,
                  s.ExternalPowerConnected ? ", external power" : "", s.Charging ? ", charging" : "");
  } else {
    // Two requests are made for this target. The outer armed field comes from this one and the
    // armed field inside state from the next, so they can differ if arming changes in between.
    TRadarState radar{};
    if (!ask_again_if_unanswered(err, [&] { return GetRadarState(h, &radar, &err); })) return device_error("reading the radar state", err);
    TDSPState s{};
    if (!ask_again_if_unanswered(err, [&] { return GetDeviceState(h, &s, &version, target, &err); })) return device_error("reading the device state", err);
    j.field("armed", radar.Armed != 0).key("state");
    dsp_state_json(j, s);
    if (!o.json)
      std::printf("signal processor: %s, tilt %.1f deg, roll %.1f deg, %.1f degC, app id %u\n",
                  s.Armed ? "armed" : "disarmed", s.Tilt, s.Roll, s.Temperature, s.FullAppID);
  }
  // Closes the record for both branches. The cast makes the 8-bit value a number in the output.
  j.field("version", static_cast<int>(version)).end_object();
  if (o.json) std::printf("%s\n", j.text().c_str());
  return kExitOk;
}

// The message is printed only after the library reported success, so a script can rely on the text
// as well as on the exit code.
int run_arm(Session& session, const Options&) {
  int32_t err = errZero;
  if (!ask_again_if_unanswered(err, [&] { return Arm(session.handle(), 0, &err); })) return device_error("arming", err);
  std::printf("armed\n");
  return kExitOk;
}

// The counterpart of run_arm, with the same handling of errors and output.
int run_disarm(Session& session, const Options&) {
  int32_t err = errZero;
  if (!ask_again_if_unanswered(err, [&] { return Disarm(session.handle(), &err); })) return device_error("disarming", err);
  std::printf("disarmed\n");
  return kExitOk;
}

}  // namespace quellon_tool
