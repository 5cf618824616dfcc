// States of the outstanding request: which inbound message completes it.
#pragma once

#include <cstdint>

namespace sd {

// Numbers that tie a sent request to the kind of message that may answer it. TCommand::Exchange
// stores one in WaitingForResponse before it sends, and CompleteWaiting accepts a message only
// when the dispatcher names that same number, keeping the first answer. Exchange puts
// WAITING_FOR_NONE back whether or not an answer came, and a new TCommand can reserve the engine
// only while that value stands.
inline constexpr std::int32_t WAITING_FOR_NONE = 0;
inline constexpr std::int32_t WAITING_FOR_ACK = 1;                     // MSG_ACKED
inline constexpr std::int32_t WAITING_FOR_KBRY_INFO = 2;               // MSG_DSP_INFO
inline constexpr std::int32_t WAITING_FOR_EXAMINE = 3;                 // MSG_EXAMINE
inline constexpr std::int32_t WAITING_FOR_SELF_TEST = 4;               // MSG_SELF_TEST
inline constexpr std::int32_t WAITING_FOR_DETECTION_MODE = 5;          // MSG_DETECTION_MODE
inline constexpr std::int32_t WAITING_FOR_LAUNCH_LOCATION = 6;         // MSG_LAUNCH_LOCATION
inline constexpr std::int32_t WAITING_FOR_DIST_RESULTS = 7;            // MSG_DIST_RESULTS
inline constexpr std::int32_t WAITING_FOR_SAMPLE_INFO = 8;             // MSG_SAMPLE_INFO
inline constexpr std::int32_t WAITING_FOR_SAMPLE_DATA = 9;             // MSG_GET_SAMPLE_DATA
inline constexpr std::int32_t WAITING_FOR_PRC = 10;                    // MSG_GET_PRC
// Two message types share this state, so completion alone does not tell which one arrived; the
// answer's MsgType does.
inline constexpr std::int32_t WAITING_FOR_TILT = 11;                   // MSG_TILT_ANGLE, MSG_TILT_STORE
inline constexpr std::int32_t WAITING_FOR_MODEL_COEF = 12;             // MSG_MODEL_COEF
inline constexpr std::int32_t WAITING_FOR_RADAR_STATE = 13;            // MSG_RADAR_STATE from the addressee
inline constexpr std::int32_t WAITING_FOR_PARAMS = 14;                 // MSG_PARM_SET
inline constexpr std::int32_t WAITING_FOR_CLUB_INFO = 15;              // MSG_CLUB_RESULTS, MSG_CLUB_PRC
inline constexpr std::int32_t WAITING_FOR_RADAR_RESET = 16;            // MSG_IAP_RESET
inline constexpr std::int32_t WAITING_FOR_DPARAM = 17;                 // MSG_DPARAM_SET
// The answer differs in type from the request: ResetTillBootManager sends MSG_IAP_RESET, but the
// sign-on ends the wait.
inline constexpr std::int32_t WAITING_FOR_BOOT_MANAGER = 18;           // MSG_BOOT_MAN_SIGN_ON
inline constexpr std::int32_t WAITING_FOR_PROG_REQUEST_ACK = 19;       // MSG_BOOT_MAN_PROG_REQUEST
inline constexpr std::int32_t WAITING_FOR_PROG_BLOCK_ACK = 20;         // MSG_BOOT_MAN_PROG_BLOCK
inline constexpr std::int32_t WAITING_FOR_FORCE_HOLD = 21;             // MSG_BOOT_MAN_FORCE_HOLD
inline constexpr std::int32_t WAITING_FOR_FORCE_LOAD = 22;             // MSG_BOOT_MAN_FORCE_LOAD
// The values go from 22 to 24. States are compared for equality, so they must be distinct but need
// not be consecutive.
inline constexpr std::int32_t WAITING_FOR_FM_SPIN_RESULT = 24;         // MSG_FMSPIN_RESULT
inline constexpr std::int32_t WAITING_FOR_TILT_CALIBRATION = 25;       // MSG_TILTCAL_SET
inline constexpr std::int32_t WAITING_FOR_HARDWARE_TYPE_ID = 26;       // MSG_HARDWARE_TYPE_ID_GET
inline constexpr std::int32_t WAITING_FOR_BATTERY = 27;                // MSG_BATTERY_STATUS_GET
inline constexpr std::int32_t WAITING_FOR_BATTERY_CAPACITY = 28;       // MSG_BATTERY_GET_CALIBRATION
inline constexpr std::int32_t WAITING_FOR_DEVICE_MODULE_ACK = 29;      // MSG_DEVICE_MODULE_CONF_STRING
inline constexpr std::int32_t WAITING_FOR_BATTERY_VOLTAGE_OFFSET = 30; // MSG_GET_BATTERY_VOLTAGE_OFFSET
inline constexpr std::int32_t WAITING_FOR_PRODUCTION_INFO_STRING = 31; // MSG_GET_PRODUCTION_INFO
// A refusal completes the wait too, so Exchange returns true for MSG_NACKED; check the answer's
// MsgType before decoding its data.
inline constexpr std::int32_t WAITING_FOR_IF_INFO = 32;                // MSG_IF_PARM_SET, MSG_NACKED

}  // namespace sd
