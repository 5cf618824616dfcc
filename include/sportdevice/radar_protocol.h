/* Radar protocol vocabulary: the message record exchanged with the device,
 * device addresses, message types, timing constants and the named value sets
 * that travel inside message payloads. Shared by the radar libraries. */
#ifndef SPORTDEVICE_RADAR_PROTOCOL_H
#define SPORTDEVICE_RADAR_PROTOCOL_H

#include <stddef.h>
#include <stdint.h>

#include "sportdevice/callconv.h"

#ifdef __cplusplus
#define SD_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define SD_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#ifndef MAX_MSG_DATA
#define MAX_MSG_DATA 512
#endif

/* One message. Records the library builds carry the bare type (below 0x80);
 * received records carry the type byte as it arrived, IS_DATA included.
 * Bytes of Data at and beyond Size are zero in every record the library hands
 * out. */
typedef struct TRadarMessage {
  uint8_t Destination; /* address of the addressee */
  uint8_t From;        /* address of the sender; always sent as MY_ID */
  uint8_t MsgType;     /* message type; bit 7 is IS_DATA */
  uint8_t Reserved;    /* alignment, always 0 */
  uint16_t Size;       /* valid payload bytes in Data */
  uint8_t Data[MAX_MSG_DATA];
} TRadarMessage, *PRadarMessage;

SD_STATIC_ASSERT(sizeof(TRadarMessage) == 518, "TRadarMessage size");
SD_STATIC_ASSERT(offsetof(TRadarMessage, Destination) == 0, "TRadarMessage.Destination");
SD_STATIC_ASSERT(offsetof(TRadarMessage, From) == 1, "TRadarMessage.From");
SD_STATIC_ASSERT(offsetof(TRadarMessage, MsgType) == 2, "TRadarMessage.MsgType");
SD_STATIC_ASSERT(offsetof(TRadarMessage, Size) == 4, "TRadarMessage.Size");
SD_STATIC_ASSERT(offsetof(TRadarMessage, Data) == 6, "TRadarMessage.Data");

/* Bit of MsgType on the wire: a Size byte and payload follow. */
#define IS_DATA 0x80

/* Device addresses. */
#define ID_DSP 0x30
#define ID_KBRY 0x30
#define ID_GOLF 0x30
#define ID_AVR 0x40
#define ID_WIRELESSAVR_GOLF 0x40
#define ID_GOLFHOST 0x10
#define MY_ID 0x10
#define ID_TENNIS_LEFT 0x34
#define ID_TENNIS_RIGHT 0x35
#define ID_ALL 0x7F

/* Request/answer time limits, milliseconds. */
#define FAST_RESPONSE_TIME_MS 250
#define STD_RESPONSE_TIME_MS 1000
#define SLOW_RESPONSE_TIME_MS 1500
#define MODULE_RESPONSE_TIME_MS 2500

/* Message types. */
#define MSG_CONNECT 0x12
#define MSG_NACKED 0x14
#define MSG_ACKED 0x15
#define MSG_BAUD 0x17
#define MSG_PARM_SET 0x20
#define MSG_PARM_GET 0x21
#define MSG_TILTCAL_SET 0x22
#define MSG_TILTCAL_GET 0x23
#define MSG_LAUNCH_LOCATION 0x24
#define MSG_DETECTION_MODE 0x25
#define MSG_EXAMINE 0x26
#define MSG_SELF_TEST 0x27
#define MSG_MODEL_COEF 0x28
#define MSG_REQUEST_PROTOCOL_CHANGE 0x29
#define MSG_RADAR_STATE 0x2A
#define MSG_IAP_RESET 0x2B
#define MSG_ARM 0x30
#define MSG_ARM_DONE 0x31
#define MSG_PC_BEEP 0x36
#define MSG_TILT_ANGLE 0x38
#define MSG_SIM 0x39
#define MSG_TILT_STORE 0x3C
#define MSG_DPARAM_GET 0x3E
#define MSG_DPARAM_SET 0x3F
#define MSG_BOOT_MAN_SIGN_ON 0x40
#define MSG_BOOT_MAN_PROG_REQUEST 0x41
#define MSG_BOOT_MAN_PROG_BLOCK 0x42
#define MSG_BOOT_MAN_FORCE_HOLD 0x43
#define MSG_BOOT_MAN_FORCE_LOAD 0x44
#define MSG_HARDWARE_TYPE_ID_GET 0x48
#define MSG_IF_PARM_GET 0x50
#define MSG_IF_PARM_SET 0x51
#define MSG_DARRAY_GET 0x52
#define MSG_DARRAY_SET 0x53
#define MSG_DIST_RESULTS2 0x54
#define MSG_PRODUCTION_TEST 0x58
#define MSG_CLUB_SPEED_PROFILE 0x59
#define MSG_RESULT_LAUNCH 0x60
#define MSG_TEXT 0x63
#define MSG_DEBUG 0x64
#define MSG_TIMEOUT 0x65
#define MSG_DSP_INFO 0x67
#define MSG_DIST_RESULTS 0x68
#define MSG_SAMPLE_INFO 0x69
#define MSG_GET_SAMPLE_DATA 0x6A
#define MSG_STORE_SAMPLE_DATA 0x6B
#define MSG_GET_PRC 0x6C
#define MSG_CLUB_RESULTS 0x6D
#define MSG_CLUB_PRC 0x6E
#define MSG_FMSPIN_RESULT 0x6F
#define MSG_DEVICE_MODULE_CONF_STRING 0x70
#define MSG_BLUETOOTH 0x70
#define MSG_BATTERY_STATUS_GET 0x71
#define MSG_BATTERY_GET_CALIBRATION 0x74
#define MSG_BATTERY_SET_CALIBRATION 0x75
#define MSG_BATTERY_SET_LEVEL 0x76
#define MSG_SET_CHARGER_MODE 0x77
#define MSG_SET_BATTERY_VOLTAGE_OFFSET 0x7A
#define MSG_GET_BATTERY_VOLTAGE_OFFSET 0x7B
#define MSG_LEVELLING_STATUS 0x7C
#define MSG_GET_PRODUCTION_INFO 0x7D
#define MSG_SET_PRODUCTION_INFO 0x7E

/* Byte codes of the link framing (not message types). */
#define MSG_HEAD 0xF0
#define MSG_TAIL 0xF1
#define MSG_ACK 0xFA
#define MSG_PAD 0xFD

/* Dynamic parameter value types. */
#define dpTYPE_UNKNOWN 0
#define dpTYPE_INTEGER 1
#define dpTYPE_FLOAT 2

/* Dynamic parameters of the signal processor. */
#define DPRM_HASL 1
#define DPRM_SPINOPTION 2
#define DPRM_SPINVALUE 3
#define DPRM_TILT 4
#define DPRM_ROLL 5
#define DPRM_BALL_TYPE 6
#define DPRM_PROCESS_FLAGS 7
#define DPRM_TRIGGER_OPTIONS 8
#define DPRM_SIM_TILT 9
#define DPRM_TEMPERATURE 10
#define DPRM_RAW_SAMPLE_OFFSET 11
#define DPRM_APP_ID 12
#define DPRM_FW_ID 13
#define DPRM_MICROPHONE_TO_BALL 14
#define DPRM_SIDESPIN_SCALE 15
#define DPRM_PROCMINPEAK 16
#define DPRM_EXTERNAL_TRIGGER_INDEX 17
#define DPRM_IMPACT_ANGLE 18
#define DPRM_SPIN_IN_RESULT 19
#define DPRM_SPIN_SNR 20
#define DPRM_SAMPLE_SIZE 21
#define DPRM_CLUB_TYPE 22
#define DPRM_DOPPLER_SIM_SPEED 23
#define DPRM_DOPPLER_SIM_AZIM 24
#define DPRM_DOPPLER_SIM_ELEV 25
#define DPRM_AZIMUTH_ROTATION 26
#define DPRM_EXPECTED_AZIM_START 27
#define DPRM_EXPECTED_ELEV_START 28
#define DPRM_TARGET_TILT 29
#define DPRM_SIM_ROLL 30
#define DPRM_SPIN_PEAKSUM_THRESHOLD 31
#define DPRM_CLUB_STRIKE_OFFSET 32
#define DPRM_REFERENCE_POWER 33
#define DPRM_HISTOGRAM_PASS 34
#define DPRM_MAX_TRACKING_DISTANCE 35
#define DPRM_OPERATION_FLAGS 37
#define DPRM_DRIVER_TEE_HEIGHT 38
#define DPRM_MIN_TRACK_PERCENTAGE 39
#define DPRM_MODEL_DRAG_FRACTION 40
#define DPRM_LANDING_HEIGHT 41
#define DPRM_PRODUCTION_SNR 42

/* Dynamic parameters of the microcontroller. */
#define DPRM_AVR_SYSTEM_POWER_MODE 1
#define DPRM_AVR_ADJUST_TILT 2
#define DPRM_AVR_BATTERY_CHARGER_MODE 6
#define DPRM_AVR_MODULE_COMMS_CONFIG_MODE 7
#define DPRM_AVR_WIFI_MODULE_CONTROL 8
#define DPRM_AVR_TEST_ACTUATORS 9

/* Identifier of the raw-sample dynamic array. */
#define DARR_RAW_SAMPLES 2

/* Sport modes. */
#define smKBRY 0
#define smCORVANTA 1
#define smTENNIS 2
#define smTENNIS_SIM 3
#define smCRICKET 4
#define smBASEBALL 5
#define smSOCCER 6

/* Detection modes. */
#define tbmNormal 0
#define tbmChipFastPut 1
#define tbmMediumPut 2
#define tbmSlowPut 3
#define tbmCalPut 4
#define tbmOutdoor 8
#define tbmIndoor 9
#define tbmIndoorSim 10
#define tbmIndoorLong 11
#define tbmClubSwing 12
#define tbmCricketAway 16
#define tbmCricketTowards 17
#define tbmProductionTest 42
#define tbmShotPut 56
#define tbmJavelin 57
#define tbmDiscus 58
#define tbmHammerThrow 59

/* Club types: the digit of a name is the last digit of its value. */
#define CT_UNKNOWN (-1)
#define CT_DRIVER 0
#define CT_IRON 1
#define CT_WEDGE 2
#define CT_1_IRON 11
#define CT_2_IRON 12
#define CT_3_IRON 13
#define CT_4_IRON 14
#define CT_5_IRON 15
#define CT_6_IRON 16
#define CT_7_IRON 17
#define CT_8_IRON 18
#define CT_9_IRON 19
#define CT_PITCHING_WEDGE 20
#define CT_GAP_WEDGE 21
#define CT_SAND_WEDGE 22
#define CT_LOB_WEDGE 23
#define CT_1_WOOD 31
#define CT_2_WOOD 32
#define CT_3_WOOD 33
#define CT_4_WOOD 34
#define CT_5_WOOD 35
#define CT_6_WOOD 36
#define CT_7_WOOD 37
#define CT_8_WOOD 38
#define CT_9_WOOD 39
#define CT_1_HYBRID 41
#define CT_2_HYBRID 42
#define CT_3_HYBRID 43
#define CT_4_HYBRID 44
#define CT_5_HYBRID 45
#define CT_6_HYBRID 46
#define CT_7_HYBRID 47
#define CT_8_HYBRID 48
#define CT_9_HYBRID 49

/* Reprocessing flags (MSG_SIM, byte 1). */
#define SIM_BIT_SIM 0x01
#define SIM_BIT_SEND_TRIG_INFO 0x02
#define SIM_BIT_SEND_CLUB_INFO 0x04
#define SIM_BIT_SEND_BALL_INFO 0x08
#define SIM_BIT_SEND_BACKTRACK_INFO 0x10
#define SIM_BIT_SEND_DISTANCE_INFO 0x20
#define SIM_BIT_SEND_DSP_TRACKING_INFO 0x40

/* Reset codes (MSG_IAP_RESET). */
#define iapDO_RESET 1
#define iapRESETTING 2
#define iapSTARTED 3

/* Process flags. */
#define PF_NO_DSP_MODEL 0x0001
#define PF_SEND_REALTIME_PRC 0x0002
#define PF_NO_CLUB_PROCESS 0x0004
#define PF_SEND_FM_SPIN_INFO 0x0008
#define PF_NO_SPIN_PROCESS 0x0010
#define PF_RAW_PRC_ANGLES 0x0020
#define PF_SEND_MOBILE_RESULTS 0x0040
#define PF_DO_OUTDOOR_SPIN_FOR_INDOOR_MODE 0x0080
#define PF_DO_INDOOR_SPIN_FOR_OUTDOOR_MODE 0x0100
#define PF_DO_SPIN_VALIDATION_USING_CLUB_TYPE 0x0200
#define PF_SEND_CLUB_SPEED_PROFILE 0x0400

/* Trigger option bits and their named combinations. */
#define TOB_DOPPLER 0x01
#define TOB_EXTERNAL 0x02
#define TOB_IGNORE_CLUB 0x04
#define TOB_EXTERNAL_TZERO_GUIDE 0x08
#define TOB_EXTERNAL_BUFFER_SYNC 0x10
#define TO_NONE 0
#define TO_DOPPLER 1
#define TO_EXTERNAL 2
#define TO_DOPPLER_EXTERNAL 3
#define TO_BALL_ONLY 5
#define TO_BALL_EXTERNAL 7

/* Operation flags. */
#define OF_NO_SUP_INIT 0x01
#define OF_PRODUCTION_MODE_DO_COMP 0x02
#define OF_PRODUCTION_MODE_ABSOLUTE_PHASE 0x04
#define OF_PRODUCTION_MODE_DO_MICROWAVE_COMP 0x08
#define OF_SEND_PHYSICAL_TILT 0x10

/* Spin option: low byte the spin source, high byte the ball marking. */
#define SPIN_OPTION_MASK 0xFF
#define SPIN_FROM_LAUNCH 0
#define SPIN_FROM_LIFT 1
#define SPIN_FROM_POWER 2
#define SPIN_FROM_FM 3
#define SPIN_FROM_SPIKES 4
#define SPIN_MAX_OPTIONS 5
#define SPIN_PATTERN_MASK 0xFF00
#define SPIN_PATTERN_1_SPOT 0x0100
#define SPIN_PATTERN_2_SPOT 0x0200
#define SPIN_PATTERN_3_SPOT 0x0300
#define SPIN_PATTERN_4_SPOT 0x0400
#define SPIN_PATTERN_SKUNK 0x0500

/* Ball types. */
#define BALL_TYPE_GENERIC 0
#define BALL_TYPE_TITLEIST_PRO_V1 1
#define BALL_TYPE_TITLEIST_PRO_V1X 2

/* Club content bits (third argument of the club callback). */
#define CLUB_PRC_HAS_INFO 0x01
#define CLUB_PRC_HAS_SPEED_PROFILE 0x02

/* Club flags (TClubPrcInfo.Flags). */
#define CLUB_FLAG_SMASH_INVALIDATION 0x001
#define CLUB_FLAG_SMASH_LIMIT 0x002
#define CLUB_FLAG_TRAJ_INVALID 0x004
#define CLUB_FLAG_TRAJ_POST_INVALID 0x008
#define CLUB_FLAG_LEFT_HAND_DETECTED 0x010
#define CLUB_FLAG_SHOT_SHAPE_MATCH_INVALID 0x020
#define CLUB_FLAG_LATERAL_LEFT_WARNING 0x040
#define CLUB_FLAG_LATERAL_LEFT_ERROR 0x080
#define CLUB_FLAG_LATERAL_RIGHT_WARNING 0x100
#define CLUB_FLAG_LATERAL_RIGHT_ERROR 0x200
#define CLUB_FLAG_AOA_INVALIDATION 0x400

/* Tilt calibration flags (TTiltCalibration.TiltFlags). */
#define TILT_CAL_VALID 0x01
#define TILT_CAL_X_CHANNEL 0x02
#define TILT_THERMAL_VALID 0x04

/* Interface-parameter flags (TIFInfo.Flags). */
#define IF_FLAGS_EEPROM_INVALID 0x0001
#define IF_FLAGS_UWAVE_VALID 0x0002
#define IF_FLAGS_RANGE_INVALID 0x0004
#define IF_FLAGS_MSG_NORESPONSE 0x4000
#define IF_FLAGS_MSG_NACKED 0x8000

/* Signal-processor power states (TAVRState.DSPPowerState). */
#define DSP_POWER_CONTROL_UNAVAILABLE 0
#define DSP_POWER_ON 1
#define DSP_POWER_OFF 2

/* Sizes and limits of device payloads. */
#define IF_PARM_MSG_SIZE1 150
#define IF_PARM_MSG_SIZE2 170
#define MAX_SAMPLE_BLOCK_SIZE 60
#define MAX_PRC_BLOCKS 8
#define MAX_CLUB_PRC_BLOCKS 5
#define MAX_SPEED_PROFILE_POINTS 80
#define MAX_SAMPLE_BITSTREAM_BYTES 192
#define MAX_SAMPLE_BITSTREAM_TMO_TICKS 500
#define MAX_SAMPLE_BITSTREAM_RESENDS 3
#define PRODUCTION_TEST_CHANNELS_V1 6
#define PRODUCTION_TEST_FLAGS_IQ_USED 1

/* Transfer codes of the raw-sample dynamic array. */
#define darsCLEAR 0
#define darsCHANNEL_REQ 1
#define darsCHANNEL_SETUP 2
#define darsCHANNEL_DATA 3
#define darsCHANNEL_ACK 4
#define darsCHANNEL_ABORT 5
#define darsCHANNEL_DENIED 6
#define darsCHANNEL_COMPLETE 7

#endif
