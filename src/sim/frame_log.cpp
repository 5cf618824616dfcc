/*
 * Turns logged frames into text for the verbose output. describe builds one line per frame and
 * takes the readable type from message_type_name, which falls back to hex for a value its table
 * lacks. Both work on their arguments alone and keep no state, so they can be called in any order.
 */
#include "sim/frame_log.h"

#include <cstdio>

namespace sd::sim {

// The table is searched from the top with bit 7 of the type masked off, so 0x85 and 0x05 give the
// same text. A message type without a row here shows up in the log as its number.
std::string message_type_name(std::uint8_t type) {
  struct Name {
    std::uint8_t type;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {MSG_CONNECT, "MSG_CONNECT"}, {MSG_NACKED, "MSG_NACKED"}, {MSG_ACKED, "MSG_ACKED"},
      {MSG_BAUD, "MSG_BAUD"}, {MSG_PARM_SET, "MSG_PARM_SET"}, {MSG_PARM_GET, "MSG_PARM_GET"},
      {MSG_TILTCAL_SET, "MSG_TILTCAL_SET"}, {MSG_TILTCAL_GET, "MSG_TILTCAL_GET"},
      {MSG_LAUNCH_LOCATION, "MSG_LAUNCH_LOCATION"}, {MSG_DETECTION_MODE, "MSG_DETECTION_MODE"},
      {MSG_EXAMINE, "MSG_EXAMINE"}, {MSG_SELF_TEST, "MSG_SELF_TEST"}, {MSG_MODEL_COEF, "MSG_MODEL_COEF"},
      {MSG_RADAR_STATE, "MSG_RADAR_STATE"}, {MSG_IAP_RESET, "MSG_IAP_RESET"}, {MSG_ARM, "MSG_ARM"},
      {MSG_ARM_DONE, "MSG_ARM_DONE"}, {MSG_TILT_ANGLE, "MSG_TILT_ANGLE"}, {MSG_SIM, "MSG_SIM"},
      {MSG_TILT_STORE, "MSG_TILT_STORE"}, {MSG_DPARAM_GET, "MSG_DPARAM_GET"}, {MSG_DPARAM_SET, "MSG_DPARAM_SET"},
      {MSG_BOOT_MAN_SIGN_ON, "MSG_BOOT_MAN_SIGN_ON"}, {MSG_HARDWARE_TYPE_ID_GET, "MSG_HARDWARE_TYPE_ID_GET"},
      {MSG_IF_PARM_GET, "MSG_IF_PARM_GET"}, {MSG_IF_PARM_SET, "MSG_IF_PARM_SET"},
      {MSG_DIST_RESULTS2, "MSG_DIST_RESULTS2"}, {MSG_CLUB_SPEED_PROFILE, "MSG_CLUB_SPEED_PROFILE"},
      {MSG_TEXT, "MSG_TEXT"}, {MSG_DSP_INFO, "MSG_DSP_INFO"}, {MSG_DIST_RESULTS, "MSG_DIST_RESULTS"},
      {MSG_SAMPLE_INFO, "MSG_SAMPLE_INFO"}, {MSG_GET_PRC, "MSG_GET_PRC"}, {MSG_CLUB_RESULTS, "MSG_CLUB_RESULTS"},
      {MSG_FMSPIN_RESULT, "MSG_FMSPIN_RESULT"}, {MSG_DEVICE_MODULE_CONF_STRING, "MSG_DEVICE_MODULE_CONF_STRING"},
      {MSG_BATTERY_STATUS_GET, "MSG_BATTERY_STATUS_GET"}, {MSG_BATTERY_GET_CALIBRATION, "MSG_BATTERY_GET_CALIBRATION"},
      {MSG_BATTERY_SET_CALIBRATION, "MSG_BATTERY_SET_CALIBRATION"}, {MSG_BATTERY_SET_LEVEL, "MSG_BATTERY_SET_LEVEL"},
      {MSG_SET_CHARGER_MODE, "MSG_SET_CHARGER_MODE"}, {MSG_SET_BATTERY_VOLTAGE_OFFSET, "MSG_SET_BATTERY_VOLTAGE_OFFSET"},
      {MSG_GET_BATTERY_VOLTAGE_OFFSET, "MSG_GET_BATTERY_VOLTAGE_OFFSET"},
      {MSG_GET_PRODUCTION_INFO, "MSG_GET_PRODUCTION_INFO"}, {MSG_SET_PRODUCTION_INFO, "MSG_SET_PRODUCTION_INFO"},
  };
  for (const Name& n : kNames)
    if (n.type == (type & 0x7F)) return n.name;
  // The mask leaves two hex digits at most, so four characters and the NUL fit; the return copies
  // buf into a string.
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", type & 0x7F);
  return buf;
}

std::string describe(const LoggedFrame& f, std::chrono::steady_clock::time_point start) {
  const double t = std::chrono::duration<double>(f.time - start).count();
  char head[128];
  // The temporary string behind c_str() lives until this call ends, long enough for snprintf to
  // copy it.
  std::snprintf(head, sizeof head, "%9.3f %s %02X->%02X %s size %u", t, f.received() ? "rx" : "tx",
                f.message.From, f.message.Destination, message_type_name(f.message.MsgType).c_str(),
                static_cast<unsigned>(f.message.Size));
  std::string line = head;
  // A 30-byte payload prints 24 bytes and then the dots; an empty one prints not even the colon.
  const unsigned shown = f.message.Size < 24 ? f.message.Size : 24;
  if (shown > 0) line += ":";
  for (unsigned i = 0; i < shown; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, " %02X", f.message.Data[i]);
    line += b;
  }
  if (shown < f.message.Size) line += " ...";
  // For a sent frame the bytes above are those meant, before faults, so these notes alone tell
  // what was done to it on the wire.
  if (f.corrupted) line += " [bad checksum]";
  if (f.garbage_bytes > 0) line += " [" + std::to_string(f.garbage_bytes) + " garbage bytes before]";
  if (f.writes > 1) line += " [" + std::to_string(f.writes) + " writes]";
  return line;
}

}  // namespace sd::sim
