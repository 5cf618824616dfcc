/*
 * Turns each host command into one request on Control and translates between the host's values and
 * the 16-bit or single-byte fields of the payload. A request names the reply it waits for; only
 * after it succeeds is c.reply() decoded or compared with what was sent. Failures come back as
 * false, with the cause going through the RetErr passed along. Setters answered by an echo verify
 * it, while those answered by a plain acknowledgement can only report that it arrived.
 */
#include "kelbry/commands.h"

#include <cstddef>

#include "core/decode/payload_reader.h"
#include "core/decode/scaled.h"
#include "kelbry/legacy_decoders.h"
#include "protocol/wire_encoding.h"

namespace sd::kelbry {

namespace {

constexpr int kRadarStateTimeoutMs = 200;

// The value the device echoes for an INT16 field that was sent as the low
// 16 bits of `sent`.
std::int32_t as_sent16(std::int32_t sent) { return SignExtend16(sent & 0xFFFF); }

// An empty payload makes the message a query: the getters for location, mode and coefficients use
// the same message type as their setters, which send data.
bool plain(Control& c, std::uint8_t type, AwaitedReply awaited, const RetErr& err) {
  return c.request(type, nullptr, 0, awaited, kStandardTimeoutMs, err);
}

// Sends three values as INT16 and checks their signed echo against the full
// values: one beyond 16 bits can never be echoed, so the device did not take it.
bool set_three(Control& c, std::uint8_t type, AwaitedReply awaited, const std::int32_t (&v)[3], const RetErr& err) {
  std::uint8_t data[6];
  for (std::size_t k = 0; k < 3; ++k) set_INT16(data + 2 * k, v[k]);
  if (!c.request(type, data, sizeof data, awaited, kStandardTimeoutMs, err)) return false;
  const PayloadReader r = PayloadReader::Of(c.reply());
  // For example 40000 goes out as 0x9C40 and its echo reads as -25536, so the call ends with
  // errMismatch although the request itself succeeded.
  for (std::size_t k = 0; k < 3; ++k)
    if (r.S16(2 * k) != v[k]) return err.fail(errMismatch);
  return true;
}

bool text_command(Control& c, std::uint8_t type, AwaitedReply awaited, const char* success_text, const char*& text,
                  const RetErr& err) {
  // Checked before `text` is touched: a call refused here leaves the caller's pointer as it was.
  if (!c.check_idle(err)) return false;
  // Set before the request, so that after a failed one the caller already points at Control's
  // result text.
  text = c.result_text();
  if (!plain(c, type, awaited, err)) return false;
  text = c.set_result_text(success_text);
  return true;
}

}  // namespace

// The last argument tells Control how the command affects the armed state; the payload byte alone
// tells the device.
bool arm(Control& c, const RetErr& err) {
  const std::uint8_t data[] = {1};
  return c.request(MSG_ARM, data, sizeof data, kAwaitAck, kStandardTimeoutMs, err, ArmEffect::kArm);
}

bool disarm(Control& c, const RetErr& err) {
  const std::uint8_t data[] = {0};
  return c.request(MSG_ARM, data, sizeof data, kAwaitAck, kStandardTimeoutMs, err, ArmEffect::kDisarm);
}

// Passes the same arm effect as arm(), though the message is a different one.
bool reprocess(Control& c, const RetErr& err) {
  const std::uint8_t data[] = {1, 1};
  return c.request(MSG_SIM, data, sizeof data, kAwaitAck, kStandardTimeoutMs, err, ArmEffect::kArm);
}

bool set_hitting_location(Control& c, const T3DPoint& location, const RetErr& err) {
  // Both checks come before the store, so a call refused here keeps the previous location.
  if (!c.check_idle(err) || !c.check_port(err)) return false;
  c.hitting_location() = location;  // shots decoded from now on use it, whatever the device answers
  // A coordinate of 1.5 is sent as 1500. The INT16 field limits each coordinate to about 32.767
  // either way; beyond that set_three reports a mismatch.
  const std::int32_t mm[3] = {scaled_to_int(location.X, 1000.0f), scaled_to_int(location.Y, 1000.0f),
                              scaled_to_int(location.Z, 1000.0f)};
  return set_three(c, MSG_LAUNCH_LOCATION, kAwaitLaunchLocation, mm, err);
}

// Only reports the device's location; the one kept in Control for decoding shots is not updated.
// On failure `location` is unchanged.
bool get_hitting_location(Control& c, T3DPoint& location, const RetErr& err) {
  if (!plain(c, MSG_LAUNCH_LOCATION, kAwaitLaunchLocation, err)) return false;
  const PayloadReader r = PayloadReader::Of(c.reply());
  location.X = Scaled(r.S16(0), 1000);
  location.Y = Scaled(r.S16(2), 1000);
  location.Z = Scaled(r.S16(4), 1000);
  return true;
}

bool set_detection_mode(Control& c, std::int32_t mode, const RetErr& err) {
  std::uint8_t data[2];
  set_INT16(data, mode);
  if (!c.request(MSG_DETECTION_MODE, data, sizeof data, kAwaitDetectionMode, kStandardTimeoutMs, err)) return false;
  // The echo is read unsigned, so only modes from 0 to 65535 can match: -1 would come back as
  // 65535 and fail.
  return PayloadReader::Of(c.reply()).U16(0) == mode ? true : err.fail(errMismatch);
}

bool get_detection_mode(Control& c, std::int32_t& mode, const RetErr& err) {
  if (!plain(c, MSG_DETECTION_MODE, kAwaitDetectionMode, err)) return false;
  mode = PayloadReader::Of(c.reply()).U16(0);
  return true;
}

bool examine_environment(Control& c, const char*& text, const RetErr& err) {
  return text_command(c, MSG_EXAMINE, kAwaitExamine, "Radar Environment Analysis OK", text, err);
}

bool test_self(Control& c, const char*& text, const RetErr& err) {
  return text_command(c, MSG_SELF_TEST, kAwaitSelfTest, "Radar Self Test OK", text, err);
}

bool get_kelbry_info(Control& c, TKelbryInfo& info, const RetErr& err) {
  // Filled in before the request, so the caller gets this version even when the device does not
  // answer.
  info.DllVersion = KELBRY_DLL_VERSION;
  if (!plain(c, MSG_DSP_INFO, kAwaitDeviceInfo, err)) return false;
  decode_device_info(info, c.reply());
  return true;
}

bool set_tilt(Control& c, float tilt, const RetErr& err) {
  const std::int32_t tenths = scaled_to_int(tilt, 10.0f);
  std::uint8_t data[2];
  set_INT16(data, tenths);
  if (!c.request(MSG_TILT_STORE, data, sizeof data, kAwaitTilt, kStandardTimeoutMs, err)) return false;
  // The echo is compared with the wrapped value, not the full one as in set_three. A tilt of 12.5
  // is sent as 125 and must come back as 125.
  return PayloadReader::Of(c.reply()).S16(0) == as_sent16(tenths) ? true : err.fail(errMismatch);
}

bool get_tilt(Control& c, float& tilt, const RetErr& err) {
  if (!plain(c, MSG_TILT_ANGLE, kAwaitTilt, err)) return false;
  // This answer counts hundredths, whereas set_tilt sends tenths: 1250 reads as 12.5.
  tilt = Scaled(PayloadReader::Of(c.reply()).S16(0), 100);
  return true;
}

bool set_model_coef(Control& c, const TModelCoef& coef, const RetErr& err) {
  // The order Drag, Lift, Turn is the payload order, and get_model_coef reads the same offsets 0,
  // 2 and 4.
  const std::int32_t v[3] = {scaled_to_int(coef.Drag, 1000.0f), scaled_to_int(coef.Lift, 1000.0f),
                             scaled_to_int(coef.Turn, 1000.0f)};
  return set_three(c, MSG_MODEL_COEF, kAwaitModelCoef, v, err);
}

bool get_model_coef(Control& c, TModelCoef& coef, const RetErr& err) {
  if (!plain(c, MSG_MODEL_COEF, kAwaitModelCoef, err)) return false;
  const PayloadReader r = PayloadReader::Of(c.reply());
  coef.Drag = Scaled(r.S16(0), 1000);
  coef.Lift = Scaled(r.S16(2), 1000);
  coef.Turn = Scaled(r.S16(4), 1000);
  return true;
}

bool get_radar_state(Control& c, TRadarState& state, const RetErr& err) {
  if (!c.request(MSG_RADAR_STATE, nullptr, 0, kAwaitRadarState, kRadarStateTimeoutMs, err)) return false;
  // Checked before the byte is used, so a reply of another length leaves `state` untouched.
  if (c.reply().Size != 1) return err.fail(errRxSize);
  state.Armed = c.reply().Data[0];
  // The one-byte reply has nothing for these fields; clearing them keeps old values of the caller
  // from showing through.
  state.Spare1 = 0;
  state.Spare2 = 0;
  return true;
}

bool get_params(Control& c, TRadarParams& params, const RetErr& err) {
  if (!plain(c, MSG_PARM_GET, kAwaitParams, err)) return false;
  const PayloadReader r = PayloadReader::Of(c.reply());
  // Parameter i occupies bytes 2i and 2i + 1 as a signed value, the layout set_params writes.
  for (std::size_t i = 0; i < MAX_PARAMS; ++i) params.p[i] = r.S16(2 * i);
  return true;
}

bool set_params(Control& c, const TRadarParams& params, const RetErr& err) {
  std::uint8_t data[2 * MAX_PARAMS];
  for (std::size_t i = 0; i < MAX_PARAMS; ++i) set_INT16(data + 2 * i, params.p[i]);
  // The acknowledgement carries no values to compare; get_params is the way to see what the device
  // holds.
  return c.request(MSG_PARM_SET, data, sizeof data, kAwaitAck, kStandardTimeoutMs, err);
}

bool reset_radar(Control& c, const RetErr& err) {
  const std::uint8_t data[] = {iapDO_RESET};
  // Waits for a reply kind of its own, not for the plain acknowledgement that arm() and
  // set_params() accept.
  return c.request(MSG_IAP_RESET, data, sizeof data, kAwaitReset, kStandardTimeoutMs, err);
}

}  // namespace sd::kelbry
