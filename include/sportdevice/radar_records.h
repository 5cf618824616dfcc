/* Records, limits and label tables exchanged between a host and the radar
 * libraries.
 *
 * Every record here is part of the binary interface: hosts compiled against
 * this header rely on each size and field offset, and the checks at the end
 * of the file make every translation unit that includes it verify them.
 * Records are in native (little-endian) byte order with natural alignment of
 * 4-byte fields; "bool" fields are one byte, 0 or 1 (SdBool). */
#ifndef SPORTDEVICE_RADAR_RECORDS_H
#define SPORTDEVICE_RADAR_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "sportdevice/callconv.h"

/* C and C++ spellings of the layout checks and attributes this header uses. */
#ifdef __cplusplus
#define SPORTDEVICE_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
/* In C++ this expands inside a struct body, in front of a field. Raising one field to 8-byte
   alignment also raises the whole record, so its size is rounded up to a multiple of 8. */
#define SPORTDEVICE_ALIGN8 alignas(8)
#define SPORTDEVICE_ALIGNOF(type) alignof(type)
#else
/* The C spellings are C11 keywords, so a C host needs at least that language level to include the
   header. The message argument is passed on in both languages, because the two-argument form is
   the one C11 requires. */
#define SPORTDEVICE_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#define SPORTDEVICE_ALIGN8 _Alignas(8)
#define SPORTDEVICE_ALIGNOF(type) _Alignof(type)
#endif

/* The label tables are header data that many includers never read. */
#if defined(__GNUC__) || defined(__clang__)
#define SPORTDEVICE_MAYBE_UNUSED __attribute__((unused))
#else
#define SPORTDEVICE_MAYBE_UNUSED
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Limits and constants ------------------------------------------------
 * MAX_MSG_DATA (512 payload bytes of a message) lives with the message
 * record in sportdevice/radar_protocol.h. */

#define MAX_CHANNELS 6
/* Smaller than MAX_CHANNELS: spin tables have rows for 4 channels while raw samples have 6. Loops
   over TFMspinResult must use this limit, since channel 4 or 5 would index past the table. */
#define MAX_SPIN_CHANNELS 4
#define MAX_FM_SPINS_PER_CHANNEL 3
/* Per channel, 128 * 1024. This is also the fixed distance between channels in TSamplesArray, so
   it sets where channel data lies even when a shot has fewer samples. */
#define MAX_SAMPLES 131072
/* Capacity of TPrcPointArray and so part of the size of TPrcInfo. Changing it moves the end of
   that record and trips the size checks at the end of the header. */
#define MAX_PRC_POINTS 320
#define MAX_COMPACT_PRC_POINTS 640
#define MAX_CLUB_PRC_POINTS 80
/* Reserved for multi-sensor tracks; nothing here uses them. */
#define MAX_MULTI_PRC_SENSORS 12
#define MAX_MULTI_PRC_POINTS 65536
/* Counts the terminating NUL, so the text itself has 79 characters. MAX_TEXT_INFO_LEN has the same
   value but leaves the NUL out, so the two must not be swapped when sizing a buffer. */
#define MAX_STATUS_TXT 80
/* Characters of a device text; TTextInfo holds one more for the NUL. */
#define MAX_TEXT_INFO_LEN 80
/* Must stay one more than the last TRadarParam value, 33. It sizes the parameter record and the
   label table, so an added parameter touches the enum, the labels and the 136-byte checks
   together. */
#define MAX_PARAMS 34
#define MAX_PARAMS_DSP 34
#define MAX_PARAMS_AVR 34
/* AVR parameters with a meaning; the remaining entries are spare. */
#define AVR_PARAM_COUNT 11
/* Counts the "undefined" entry at index 0, so the identifiers with a label run from 1 to 35. Test
   an identifier against this count before using it as an index. */
#define DSP_DYNAMIC_PARAM_COUNT 36
/* As for the signal processor, entry 0 is "undefined" and the labelled identifiers are 1 to 9. The
   two sets are numbered separately: 2 is "spin option" there and "adjust tilt" here. */
#define AVR_DYNAMIC_PARAM_COUNT 10
#define MAX_DARRAY_BYTES 240
#define MAX_PRODUCTION_INFO_STRING_LENGTH 32
#define PRODUCTION_INFO_STRING_COUNT 32
#define PRODUCTION_TEST_CHANNELS 6
#define BATTERY_CELL_COUNT 6
/* The next lengths up to IF_SERIAL_NO_LEN size the text fields of TIFInfo. PartNo1 and PartNo2
   share IF_PART_NO_LEN, so a change to that one shifts the record by twice the difference. */
#define IF_HOST_SOFTWARE_LEN 16
#define IF_DATE_TIME_LEN 32
#define IF_PART_NO_LEN 12
#define IF_ISSUE_NO_LEN 8
#define IF_SERIAL_NO_LEN 8
/* TIFInfo has no field of this length; that record ends with SerialNo. */
#define IF_SPARE_LEN 64
/* Fractional values carried as integers are scaled by this (the "[10000]"
 * in some parameter labels). */
#define FRACT_INT_SCALE 10000
/* Interface version 1.51, as reported in TKelbryInfo.DllVersion. */
#define DLL_VERSION 15100
/* Device number hosts reserve for the network link; a TCP link is opened by
 * its own call, so the libraries give this number no special meaning. */
#define DEVICE_NUMBER_ETHERNET 65536

/* Marker hosts use for an invalid integer value (0xFF000000); the libraries
 * never produce it. An enumerator rather than a macro so the mixed-case name
 * cannot rewrite host identifiers. */
enum { InvalidValue = -16777216 };

/* ---- Array types ---------------------------------------------------------- */

/* Coefficients 0..4 of one trajectory polynomial, as the device sends them. */
typedef float TPolynomialTrajEquation[5];
/* The same type as TPolynomialTrajEquation, since both names stand for float[5]. Five coefficients
   reach the fourth power at most, so code that evaluates one must stop at index 4. */
typedef float T5thOrderPolynomial[5];
/* Raw samples: MAX_CHANNELS consecutive blocks of MAX_SAMPLES, channel 0
 * first (3145728 bytes). */
typedef int32_t TSamplesArray[MAX_CHANNELS][MAX_SAMPLES];
/* As a bare array this cannot be assigned or returned, and it becomes a pointer when passed to a
   function. TRadarParams wraps it so that a full parameter set can be copied with one assignment. */
typedef int32_t TParamsArray[MAX_PARAMS];
/* A set of byte values: value b is bit (b % 8) of byte b / 8. */
typedef uint8_t TByteSet[32];

/* ---- Small records -------------------------------------------------------- */

typedef struct T2DPoint {
  /* The record has no unit of its own; the field that embeds it gives one, such as metres for
     ScreenStrikePos. */
  float X;
  float Y;
} T2DPoint, *P2DPoint;

/* Also serves as a general three-component vector: TFlightResults2 uses it for positions, for a
   landing velocity and for a landing spin in rpm. Look at the embedding field before treating the
   values as metres. */
typedef struct T3DPoint {
  float X; /* metres where a position */
  float Y;
  float Z;
} T3DPoint, *P3DPoint;

/* A run of points whose length travels separately. */
typedef T3DPoint T3DPointArray[];

/* Static inline gives each including source its own copy, so including the header from several
   sources causes no duplicate symbol. The values are stored as passed, with no range or NaN test. */
static inline T3DPoint Make3DPoint(float X, float Y, float Z) {
  /* Left uninitialised here and filled by the three assignments, a form that compiles as both C
     and C++. A field added to T3DPoint would need its own assignment, or it would be returned
     indeterminate. */
  T3DPoint point;
  point.X = X;
  point.Y = Y;
  point.Z = Z;
  return point;
}

/* The sign of DeviceNo selects the kind of link. For example 3 is COM3, -1 is USBXpress device 0
   and -3 is device 2. The shift by one is needed because USB numbering starts at 0, and 0 here
   already means no device. */
typedef struct TCommInfo {
  /* > 0: COM port number; < 0: USBXpress device -DeviceNo - 1; 0: none. */
  int32_t DeviceNo;
  int32_t BaudRate;
  uint8_t TargetID; /* initial target address; 3 alignment bytes follow */
} TCommInfo, *PCommInfo;

/* Flight model coefficients. */
typedef struct TModelCoef {
  float Drag;
  float Lift;
  float Turn;
} TModelCoef, *PModelCoef;

/* Armed is a 4-byte integer here, while TDSPState has a one-byte Armed. Test it for nonzero rather
   than comparing it with 1, and do not copy one record over the other. */
typedef struct TRadarState {
  int32_t Armed; /* nonzero when the radar is armed */
  /* The two spare words are part of the layout. Dropping them would shrink the record from 12
     bytes to 4 for hosts that were compiled with the larger size. */
  int32_t Spare1;
  int32_t Spare2;
} TRadarState, *PRadarState;

/* Progress of a long operation. */
typedef struct TStatusInfo {
  char txt[MAX_STATUS_TXT]; /* NUL-terminated, at most 79 characters */
  /* Nothing in the record keeps total above zero, so a host that shows current / total as a
     percentage has to handle a zero total before dividing. */
  int32_t current;
  int32_t total;
} TStatusInfo, *PStatusInfo;

/* A NUL-terminated device text of at most MAX_TEXT_INFO_LEN characters. */
typedef char TTextInfo[MAX_TEXT_INFO_LEN + 1];
/* Points to the whole 81-byte array, not to its first character. Adding 1 to such a pointer moves
   81 bytes, and it must be dereferenced once to obtain the text. */
typedef TTextInfo *PTextInfo;

/* Samples the host hands over for upload. Because of the pointer this is the
 * one record whose size depends on the platform: 12 bytes on 32-bit targets,
 * 16 bytes on 64-bit targets (Samples at offset 8 on both). */
typedef struct TSampleStoreInfo {
  /* The number of samples in use, not the distance between channels. With NumSamples of 1000,
     channel 1 still starts at element 131072 of the block, because the array type fixes the row
     length. */
  int32_t NumSamples;  /* samples per channel */
  int32_t NumChannels;
  /* A pointer to the whole two-dimensional array, so a sample is reached as (*Samples)[c][i]. The
     record holds just the address, so the host's buffer has to stay valid for as long as the
     samples are being read through it. */
  TSamplesArray *Samples;
} TSampleStoreInfo, *PSampleStoreInfo;

/* The X and Y coefficients are not laid out as two equal groups: slope and offset come in pairs,
   then the shared RefTemp, then both temperature slopes. Address the fields by name rather than
   treating the record as two triples. */
typedef struct TTiltCalibration {
  int32_t TiltFlags;
  float Xslope;
  float Xoffset;
  float Yslope;
  float Yoffset;
  float RefTemp; /* reference temperature */
  float Xtempslope;
  float Ytempslope;
} TTiltCalibration, *PTiltCalibration;

/* No operation of the libraries fills this record. */
typedef struct TCompactTrajectory {
  /* Counts used entries and may not exceed MAX_COMPACT_PRC_POINTS. The data is held as three
     separate arrays of equal length, so one index i applies to Points, Times and Weights alike. */
  int32_t PointCount;
  T3DPoint Points[MAX_COMPACT_PRC_POINTS];
  float Times[MAX_COMPACT_PRC_POINTS];
  float Weights[MAX_COMPACT_PRC_POINTS];
} TCompactTrajectory, *PCompactTrajectory;

/* ---- Shot results ----------------------------------------------------------- */

/* First-generation shot result. */
typedef struct TFlightResults {
  /* First field here, but at offset 8 in TFlightResults2. Neither record is a prefix of the other,
     so converting between the two generations means copying field by field, never casting the
     pointer. */
  float LaunchSpeed;         /* m/s */
  float HorzAngle;           /* degrees */
  float VertAngle;           /* degrees */
  /* Side spin comes before backspin here, while TFlightResults2 has backspin first. Copying the
     pair as a block between the two records would exchange the values without any compiler
     message. */
  float SideSpin;            /* rpm, signed */
  float BackSpin;            /* rpm */
  float Drag;
  float ClubheadSpeed;       /* m/s */
  float ClubStrikeDirection;
  T2DPoint ScreenStrikePos;  /* metres, on a screen in front of the tee */
  /* Flight time precedes carry distance in this record; TFlightResults2 has them the other way
     round. */
  float FlightTime;          /* s */
  float CarryDistance;       /* m */
  float MaxHeight;           /* m */
  float LateralOffset;       /* m, signed */
  /* The slot has to stay although it carries no information: without it ImpactHorzAngle would move
     from offset 60 to 56 and every later field would follow. */
  float ImpactSpeed;         /* always 0 */
  float ImpactHorzAngle;     /* degrees */
  float ImpactVertAngle;     /* degrees */
  /* Element k of each array is coefficient k. The three axes follow one another without a gap, 20
     bytes apart. */
  TPolynomialTrajEquation PolynomialTrajX;
  TPolynomialTrajEquation PolynomialTrajY;
  TPolynomialTrajEquation PolynomialTrajZ;
} TFlightResults, *PFlightResults;

/* Second-generation shot result. */
typedef struct TFlightResults2 {
  /* The one integer in a record that otherwise consists of floats. Code that walks the record as a
     float array has to skip this first word, or it will read an integer bit pattern as a
     floating-point number. */
  int32_t Total; /* the device's Total field, unscaled */
  float TrackTime;
  float LaunchSpeed;
  /* The suffix Deg marks angles in this record, where the first generation states the unit just in
     comments. Convert to radians before passing these values to the standard trigonometric
     functions. */
  float LaunchAzimDeg;
  float LaunchElevDeg;
  T3DPoint StartPosition;
  float CarryDistance;
  float FlightTime;
  float MaxHeight;
  T3DPoint LandingPosition;
  float BackspinRPM;
  float SidespinRPM;
  float RiflespinRPM;
  /* A T3DPoint used as a spin vector in rpm, not as a position. The launch spin above is stored as
     three separately named floats instead, so the two need different access code. */
  T3DPoint LandingSpinRPM;
  T3DPoint LandingVelocity;
  float TotalDistance;
  float RollDistance;
  /* Follows RollDistance and is distinct from LandingPosition, so a display of where the ball came
     down and one of where it ended read different fields. */
  T3DPoint FinalPosition;
  float ClubheadSpeed;
  float ClubStrikeDirectionDeg;
  float ClubAttackAngleDeg;
  float ClubheadSpeedPost; /* m/s after impact */
  float ClubSwingPlaneTiltDeg;
  float ClubSwingPlaneRotationDeg;
  float ClubEffectiveLoftDeg;
  float ClubFaceAngleDeg;
  /* Same coefficient order and spacing as the polynomials of the first-generation record, but
     starting at offset 144 instead of 68. */
  T5thOrderPolynomial PolyX;
  T5thOrderPolynomial PolyY;
  T5thOrderPolynomial PolyZ;
} TFlightResults2, *PFlightResults2;

/* The RH names are aliases, not new types: size and offsets are identical and the compiler accepts
   one for the other. Nothing stored in the record tells which name it was passed under, so the
   caller has to keep track of that. */
typedef TFlightResults TFlightResultsRH;
typedef PFlightResults PFlightResultsRH;
typedef TFlightResults2 TFlightResults2RH;
typedef PFlightResults2 PFlightResults2RH;

/* ---- Tracks and samples --------------------------------------------------- */

/* The header shared by TPrcInfoHeader, TSampleInfo and TPrcInfo, spelled out
 * in each so hosts reach the fields directly (Info.NumSamples). */
#define SPORTDEVICE_PRC_INFO_HEADER_FIELDS                                     \
  int32_t NumSamples;  /* samples per channel */                               \
  int32_t NumChannels;                                                         \
  float SampleFreq;                                                            \
  int32_t AntennaFreq; /* MHz */                                               \
  int32_t MaxVel;      /* m/s */                                               \
  int32_t ADclock;                                                             \
  int32_t ProcMinIndex;                                                        \
  int32_t ProcMaxIndex;                                                        \
  int32_t ProcSNR;                                                             \
  int32_t ProcMinPeak;                                                         \
  float ScaleAzim;                                                             \
  float ScaleElev;                                                             \
  int32_t RegressLen;                                                          \
  int32_t Ball2ClubScale; /* % */                                              \
  int32_t SkipBlocks;                                                          \
  int32_t MinProcVel; /* m/s */                                                \
  int32_t Contig;                                                              \
  int32_t Gain;                                                                \
  float Angle; /* degrees */                                                   \
  int32_t PreBufferLen; /* samples before the trigger */                      \
  float Temperature;                                                           \
  float ExpectedAzim;                                                          \
  float ExpectedElev;                                                          \
  float StartAzim;                                                             \
  float StartElev;                                                             \
  float StartOffset; /* m */                                                   \
  float StartHeight  /* m */

/* The header on its own, for code that wants the shot's settings without the large arrays. Its 27
   fields are 4 bytes each, so there is no padding and an array placed after them starts right at
   offset 108. */
typedef struct TPrcInfoHeader {
  /* The field macro leaves out the semicolon after its last field, so the one written here
     completes the declaration of StartHeight. */
  SPORTDEVICE_PRC_INFO_HEADER_FIELDS;
} TPrcInfoHeader, *PPrcInfoHeader;

/* Raw samples of one shot: channel c, sample i is Samples[c][i]. */
typedef struct TSampleInfo {
  /* NumSamples and NumChannels tell how much of Samples is meaningful. Valid indexes are c <
     NumChannels and i < NumSamples, with MAX_CHANNELS and MAX_SAMPLES as the hard limits of the
     storage. */
  SPORTDEVICE_PRC_INFO_HEADER_FIELDS;
  /* Stored inline at full capacity however short the shot is, which makes the record about 3 MB.
     Allocate it on the heap or statically, since a local variable of this size can exceed a
     thread's stack. */
  TSamplesArray Samples;
} TSampleInfo, *PSampleInfo;

/* One ball track point. */
typedef struct TPrcPoint {
  /* The value after 65535 is 65536, not 0, which is why the field needs more than 16 bits.
     Differences between points therefore stay correct across that boundary without modulo
     arithmetic. */
  int32_t n; /* sequence value as sent, continued past 65535 */
  int32_t FFTindex;
  int32_t PeakVal;
  int32_t PeakSNR;
  /* Eight bits held in a 4-byte integer, which keeps the record free of padding. */
  int32_t Flags; /* 8 bits as sent */
  int32_t BufIndex;
  float Time; /* s */
  float Az;   /* degrees */
  float El;   /* degrees */
  float Vel;  /* m/s */
} TPrcPoint, *PPrcPoint;

/* As a function parameter this type becomes a plain TPrcPoint pointer and the length of 320 is
   lost, so sizeof must be taken on the type or on the record field. */
typedef TPrcPoint TPrcPointArray[MAX_PRC_POINTS];

/* Processed ball track of one shot. */
typedef struct TPrcInfo {
  /* NumSamples in this header counts raw samples, not entries of PrcPoint. Unlike TClubPrcInfo,
     this record has no field for the number of points, so the count must be carried beside it and
     kept within MAX_PRC_POINTS. */
  SPORTDEVICE_PRC_INFO_HEADER_FIELDS;
  TPrcPointArray PrcPoint;
} TPrcInfo, *PPrcInfo;

/* One club track point; in a speed profile n and Time are relative to
 * impact. */
typedef struct TClubPrcPoint {
  /* Both n and Time are signed types, so values relative to impact can fall below zero. Do not use
     n as an array index. */
  int32_t n;
  int32_t FFTindex;
  int32_t PeakVal;
  int32_t PeakSNR;
  /* TPrcPoint has Flags at this position. The two point types agree in their first four fields and
     differ from offset 16 on, so one loop cannot read both through a shared pointer type. */
  int32_t BufIndex;
  float Time;
  float Az;
  float El;
  float RawSpeed;
  float TrueSpeed;
  /* Three plain floats rather than a T3DPoint member, although the layout would be the same.
     Make3DPoint(p.X, p.Y, p.Z) turns a point p into the record form. */
  float X;
  float Y;
  float Z;
} TClubPrcPoint, *PClubPrcPoint;

/* Club data of one shot. */
typedef struct TClubPrcInfo {
  /* Number of used entries in ClubPrc, from 0 to MAX_CLUB_PRC_POINTS. The array has its full
     length in the record regardless, so loops stop at this count and treat the rest as unused. */
  int32_t NumClubPrcPoints;
  int32_t Flags; /* club flag bits */
  float ClubSpeed;     /* m/s before impact */
  float PostClubSpeed; /* m/s after impact */
  float StrikeDir;
  float AttackAngle;
  float FaceAngle;
  float EffectiveLoft;
  float SmashFactor;
  float DCOR;
  /* These six fields have the names and order of the last six in the shared track header, but
     start at offset 40 instead of 84. Copy them by name or as a group from ExpectedAzim, never at
     equal offsets. */
  float ExpectedAzim;
  float ExpectedElev;
  float StartAzim;
  float StartElev;
  float StartOffset;
  float StartHeight;
  /* Twelve arrays of three floats follow in Prefit/Postfit pairs for V, X, Y, Z, YvX and ZvX. Pair
     k starts at 64 + 24 * k: for Y, k is 2, which gives 112 for PrefitYcoef and 124 for
     PostfitYcoef. */
  float PrefitVcoef[3];
  float PostfitVcoef[3];
  float PrefitXcoef[3];
  float PostfitXcoef[3];
  float PrefitYcoef[3];
  float PostfitYcoef[3];
  float PrefitZcoef[3];
  float PostfitZcoef[3];
  float PrefitYvXcoef[3];
  float PostfitYvXcoef[3];
  float PrefitZvXcoef[3];
  float PostfitZvXcoef[3];
  float PreClubTime;
  float PostClubTime;
  float ClubToBallOffset;
  /* Last field on purpose of the layout: everything before it keeps its offset whatever the
     capacity of this array, although the record size still depends on it. */
  TClubPrcPoint ClubPrc[MAX_CLUB_PRC_POINTS];
} TClubPrcInfo, *PClubPrcInfo;

/* Aliases as for the flight results: the same record under a second name, with no stored mark to
   tell them apart. */
typedef TClubPrcInfo TClubPrcInfoRH;
typedef PClubPrcInfo PClubPrcInfoRH;

/* Spin candidates, indexed [channel][candidate]. */
typedef struct TFMspinResult {
  /* The three tables run in parallel: one [channel][candidate] pair selects the speed, peak and
     SNR of the same candidate. Seen flat, the index is 3 * channel + candidate, so channel 2,
     candidate 1 is element 7, at byte 28 of each table. */
  int32_t FMspinRPM[MAX_SPIN_CHANNELS][MAX_FM_SPINS_PER_CHANNEL];
  float FMspinPeak[MAX_SPIN_CHANNELS][MAX_FM_SPINS_PER_CHANNEL];
  int32_t FMspinSNR[MAX_SPIN_CHANNELS][MAX_FM_SPINS_PER_CHANNEL];
} TFMspinResult, *PFMspinResult;

/* ---- Production test ------------------------------------------------------ */

typedef struct TProductionTestChannel {
  /* A signed offset, stored as an integer next to float measurements, so the record cannot be
     handled as an array of one type. */
  int32_t DCoffset;
  float RMS;
  int32_t SpikeCountLow;
  int32_t SpikeCountHigh;
  float SignalPower;
  float SNR;
} TProductionTestChannel, *PProductionTestChannel;

typedef struct TProductionTestData {
  /* Three single bytes are followed by one alignment byte, which puts BufIndex at 4. That byte has
     no defined content, so compare records field by field rather than with memcmp. */
  uint8_t Version;
  /* The byte can hold values up to 255 but Channels has six entries, so a loop over the channels
     must be limited by PRODUCTION_TEST_CHANNELS as well. */
  uint8_t NumChannels;
  uint8_t Flags;
  int32_t BufIndex;
  float time;
  float Frequency;
  float Speed;
  float Azim1;
  float Azim2;
  float AzimAvg;
  float Elev1;
  float Elev2;
  float ElevAvg;
  float MainIQ;
  float AzimIQ;
  float ElevIQ;
  TProductionTestChannel Channels[PRODUCTION_TEST_CHANNELS];
} TProductionTestData, *PProductionTestData;

/* ---- Identity and state --------------------------------------------------- */

typedef struct TKelbryInfo {
  /* DLL_VERSION / FRACT_INT_SCALE, that is 15100 / 10000. A float cannot hold 1.51 exactly, so
     compare with a tolerance or round back to the scaled integer instead of testing for equality
     with the double 1.51. */
  float DllVersion;      /* interface version, 1.51 */
  float KbryCodeVersion; /* signal-processor firmware version */
  /* A fixed 16-byte field whose type does not itself ensure a terminator; limiting a read to the
     field size keeps it from running on into KbryCodeTime. */
  char KbryCodeDate[16];
  char KbryCodeTime[16];
  /* Six bytes here and two in KbryPlds make eight, which leaves KbryTemperature naturally aligned
     at 48 without padding. */
  uint8_t KbryID[6]; /* hardware identifier */
  uint8_t KbryPlds[2];
  float KbryTemperature;
} TKelbryInfo, *PKelbryInfo;

/* Packed: the device defines this record without alignment gaps, so
 * OscillatorFrequency sits at 14. */
#pragma pack(push, 1)
typedef struct TAVRInfo {
  /* Packing gives the record an alignment of 1 and a size of 75 bytes. In an array the second
     element starts at byte 75, so even its 2- and 4-byte fields that look aligned may lie at odd
     addresses. */
  uint8_t DeviceID[3];
  uint8_t RevisionID;
  uint8_t BoardBuildVersion;
  uint8_t PLDVersion;
  uint16_t HWApplicationID;
  uint8_t OneWireID[6];
  /* Not 4-aligned even when the record itself is. Read it through the record, where the compiler
     knows about the packing, or with memcpy; an int32_t pointer to it may fault or be slow on some
     processors. */
  int32_t OscillatorFrequency;
  uint8_t OscillatorMultiplier;
  uint8_t FuseAndLockBits[8];
  /* The three text lengths 17, 17 and 14 are odd or uneven on purpose of the device's format, and
     packing keeps them adjacent. Padding them to round sizes would move the fields behind them. */
  char VersionString[17];
  char CompileDateString[17];
  char CompileTimeString[14];
} TAVRInfo, *PAVRInfo;
#pragma pack(pop)

/* HardwareID is 8-aligned on every target, including 32-bit x86 where a bare
 * int64_t would only be 4-aligned. */
typedef struct TAVRState {
  /* Two one-byte fields come first, then six alignment bytes before HardwareID at 8. Clear the
     whole record first if it will be hashed or written out as raw bytes. */
  uint8_t DSPPowerState;
  SdBool TiltRollAdjusting;
  /* Six bytes are 48 bits, so the number fits in the 64-bit integer with room to spare. Printing
     it needs a 64-bit format, as a 32-bit one would drop the upper two bytes. */
  SPORTDEVICE_ALIGN8 int64_t HardwareID; /* the 6-byte identifier as a number */
  /* Two bytes at 16 leave a gap of two before Temperature, which needs an offset divisible by 4. */
  uint16_t FullAppID;
  float Temperature;
  float Tilt;
  float Roll;
  int32_t BatteryPercentageLevel;
  /* The two flags end at byte 38 and the 8-byte alignment rounds the size up to 40. An array of
     these records depends on that tail, because it keeps HardwareID of the next element aligned. */
  SdBool ExternalPowerConnected;
  SdBool Charging;
} TAVRState, *PAVRState;

/* From HardwareID to Roll the offsets equal those of TAVRState, but byte 0 is Armed here and
   DSPPowerState there, and this record stops after Roll. Do not cast between them. */
typedef struct TDSPState {
  SdBool Armed;
  SPORTDEVICE_ALIGN8 int64_t HardwareID;
  uint16_t FullAppID;
  float Temperature;
  float Tilt;
  float Roll;
} TDSPState, *PDSPState;

/* Interface-board calibration. */
typedef struct TIFInfo {
  int32_t Flags; /* interface-parameter flags */
  /* Four groups of a, b and c follow in the order Azim1, Azim2, Elev1, Elev2. Group k starts at 4
     + 12 * k, so Elev1, with k of 2, starts at 28. */
  float Azim1_a;
  float Azim1_b;
  float Azim1_c;
  float Azim2_a;
  float Azim2_b;
  float Azim2_c;
  float Elev1_a;
  float Elev1_b;
  float Elev1_c;
  float Elev2_a;
  float Elev2_b;
  float Elev2_c;
  float uwAzim1;
  float uwAzim2;
  float uwElev1;
  float uwElev2;
  /* The text fields have fixed lengths and lie directly behind one another, so writing one
     character too many changes the start of the next field. Limit each copy by its own IF_ length. */
  char HostSoftware[IF_HOST_SOFTWARE_LEN];
  char DateTime[IF_DATE_TIME_LEN];
  char PartNo1[IF_PART_NO_LEN];
  char PartNo2[IF_PART_NO_LEN];
  char IssueNo[IF_ISSUE_NO_LEN];
  char SerialNo[IF_SERIAL_NO_LEN];
} TIFInfo, *PIFInfo;

typedef struct TBatteryStatus {
  /* One byte followed by three alignment bytes. TAVRState has a flag of the same name at offset
     36, so the battery fields of the two records have to be copied one by one. */
  SdBool ExternalPowerConnected;
  int32_t PercentageLevel;
  float Voltage_V;
  float Current_A;
  float Charge_Ah;
  float Temperature_degC;
  /* Stored between the pack values and the external voltages, so ExternalPowerVoltage_V moves if
     the number of cells changes. */
  float CellVoltages_V[BATTERY_CELL_COUNT];
  float ExternalPowerVoltage_V;
  float SystemVoltage_V;
} TBatteryStatus, *PBatteryStatus;

/* ---- Radar parameters ----------------------------------------------------- */

/* Index into TRadarParams.p for the signal processor. For the AVR the first
 * AVR_PARAM_COUNT entries are its parameters and the rest are spare. */
typedef enum TRadarParam {
  /* The values are written out because they are positions in the parameter array and in
     ParamNames. Reordering or inserting a name would make p[] entries and labels refer to
     different parameters. */
  pmMaxVel = 0,
  pmMinTrig = 1,
  pmMinProcVel = 2,
  pmAntFreq = 3,
  /* A yes/no setting, yet it takes a full 4-byte entry like the others, because the parameter
     array has one element type. */
  pmDopTrigEnabled = 4,
  pmDopTrigLength = 5,
  pmDopTrigThresh = 6,
  /* Stored as a fraction times FRACT_INT_SCALE, as its label shows: 0.25 is written as 2500.
     pmProcMinPeak and pmClubDopMinPeak use the same scaling, while pmDopSNR and pmProcSNR have no
     scale in their labels. */
  pmDopMinPeak = 7,
  pmDopSNR = 8,
  pmProcMinPeak = 9,
  pmProcSNR = 10,
  /* Its label counts in K, while NumSamples in the track header counts single samples, so the two
     numbers cannot be compared directly. */
  pmSampleSize = 11,
  pmNumFFTs = 12,
  pmRegressLen = 13,
  /* The labels fix the axes for this entry and the next two: X is the distance behind the T, Y the
     height, and Z is positive to the right. */
  pmAntX = 14,
  pmAntY = 15,
  pmAntZ = 16,
  pmAntAngle = 17,
  /* Labelled in tenths of a millimetre, so despite the name this is a length and not an angle: 125
     means 12.5 mm. The same holds for pmAntElev; pmAntAngle just above is in degrees. */
  pmAntAzim = 18,
  pmAntElev = 19,
  pmBall2Club = 20,
  pmTrigOptions = 21,
  pmSkipBlocks = 22,
  pmClubDopTrigThresh = 23,
  pmClubDopMinPeak = 24,
  /* Zero means no timeout according to the label, so it must not be read as "expire at once". */
  pmTimeOut = 25,
  pmSwapSign = 26,
  pmUnitFlags = 27,
  pmPreTrigger = 28,
  pmPostTrigger = 29,
  pmLandingHeight = 30,
  /* In tenths of a degree, so 15 stands for 1.5 degrees. pmAntAngle and pmWind are labelled in
     whole degrees, so the three cannot share one conversion. */
  pmAngOffset = 31,
  pmWind = 32,
  /* The highest index, one below MAX_PARAMS. A further parameter needs a new slot in the array and
     a label, and it enlarges TRadarParams. */
  pmExtract = 33
} TRadarParam;

typedef struct TRadarParams {
  /* The enum names fit the signal processor alone. With an AVR parameter set in this record, p[0]
     is "Actuator Flags" and not pmMaxVel, so the reader must know which processor the values
     belong to. */
  TParamsArray p; /* indexed by TRadarParam */
} TRadarParams, *PRadarParams;

/* ---- Display labels --------------------------------------------------------
 * Constant data for hosts that show parameters; the libraries do not read
 * them. Each includer gets its own internal copy, so nothing is exported. */

static const char *const ParamNames[MAX_PARAMS] SPORTDEVICE_MAYBE_UNUSED = {
    "Max Vel (m/s)",
    "Min Trigger Vel (m/s)",
    "Min Proc Vel    (m/s)",
    "Antenna Freq.   (MHz)",
    "DopTrigEnable  (bool)",
    "DopTrigLength",
    "DopTrigThresh",
    "DopMinPeak[10000]",
    "DopSNR",
    "ProcMinPeak[10000]",
    "ProcSNR",
    "SampleSize in K",
    "NumFFTs/FFTdelta",
    "RegressLen",
    "Antenna X (behind T)",
    "Antenna Y (height)",
    "Antenna Z (right>0)",
    "Antenna Angle (deg)",
    "Antenna Azim (0.1mm)",
    "Antenna Elev (0.1mm)",
    "Ball2Club Scale (%)",
    "TrigOptions rearm (s)",
    "SkipBlocks",
    "ClubDopTrigThreshold",
    "ClubDopMinPeak[10000]",
    "Timeout (0 = none)",
    "SwapSign(0 = none)",
    "Units Flags (mask)",
    "Pre-trigger",
    "Post-trigger",
    "Landing Height (m)",
    "Angle Offset (0.1deg)",
    "Wind Direction (deg)",
    "Extract Distance (m)",
};

/* Eleven labels and 23 "spare" entries fill all 34 places. Writing the spares out matters: a
   shorter list would still compile and leave null pointers at the end, which a host printing every
   label would then dereference. */
static const char *const AVRParamNames[MAX_PARAMS_AVR] SPORTDEVICE_MAYBE_UNUSED = {
    "Actuator Flags",
    "Default Actuator Tilt (0.1 deg)",
    "Default Actuator Roll (0.1 deg)",
    "Bluetooth Enabled",
    "WiFi External Antenna Enabled",
    "WiFi Internal Antenna Enabled",
    "Startup Power Mode",
    "Standby Time-out (s)",
    "Power off Time-out (s)",
    "Battery I2C read Time-out (s)",
    "Tilt Sensor read Time-out (s)",
    "spare", "spare", "spare", "spare", "spare", "spare", "spare", "spare",
    "spare", "spare", "spare", "spare", "spare", "spare", "spare", "spare",
    "spare", "spare", "spare", "spare", "spare", "spare", "spare",
};

/* Indexed by dynamic-parameter identifier of the signal processor. */
static const char *const DSPDynamicParamNames[DSP_DYNAMIC_PARAM_COUNT] SPORTDEVICE_MAYBE_UNUSED = {
    "undefined",
    "HASL",
    "spin option",
    "spin value",
    "tilt",
    "roll",
    "ball type",
    "process flags",
    "trigger options",
    "sim tilt",
    "temperature",
    "raw sample offset",
    "application ID",
    "firmware ID",
    "microphone to ball",
    "sidespin scale",
    "proc min peak",
    "external trigger index",
    "impact angle",
    "spin in result",
    "spin SNR",
    "sample size",
    "club type",
    "Doppler sim speed",
    "Doppler sim azim",
    "Doppler sim elev",
    "azimuth rotation",
    "expected azim start",
    "expected elev start",
    "target tilt",
    "sim roll",
    "spin peak sum threshold",
    "club strike offset",
    "reference power",
    "histogram pass",
    "max tracking distance",
};

/* Indexed by dynamic-parameter identifier of the AVR. */
static const char *const AVRDynamicParamNames[AVR_DYNAMIC_PARAM_COUNT] SPORTDEVICE_MAYBE_UNUSED = {
    "undefined",
    "system power mode",
    "adjust tilt",
    "control DSP RX and RXC",
    "tilt",
    "roll",
    "battery charger mode",
    "module comms config mode",
    "WiFi module control",
    "test actuators",
};

#ifdef __cplusplus
}
#endif

/* ---- Layout checks -------------------------------------------------------- */

#define SPORTDEVICE_CHECK_SIZE(type, size) \
  SPORTDEVICE_STATIC_ASSERT(sizeof(type) == (size), #type " must be " #size " bytes")
/* The # operators put the type, field and number into the message, so a failed build names the
   exact field that moved. A failure means the layout has changed; adjusting the number would
   merely hide that from hosts compiled with the old one. */
#define SPORTDEVICE_CHECK_OFFSET(type, field, offset)             \
  SPORTDEVICE_STATIC_ASSERT(offsetof(type, field) == (offset), \
                            #type "." #field " must be at " #offset)

/* Typedefs of arrays have no fields to check, so their total size stands for both the element type
   and the count. */
SPORTDEVICE_CHECK_SIZE(TPolynomialTrajEquation, 20);
SPORTDEVICE_CHECK_SIZE(T5thOrderPolynomial, 20);
SPORTDEVICE_CHECK_SIZE(TSamplesArray, 3145728);
SPORTDEVICE_CHECK_SIZE(TParamsArray, 136);
/* 32 bytes hold 256 bits, one for each value of a byte. For example value 10 is bit 2 of byte 1,
   and 255 is bit 7 of byte 31. */
SPORTDEVICE_CHECK_SIZE(TByteSet, 32);
SPORTDEVICE_CHECK_SIZE(TTextInfo, 81);

SPORTDEVICE_CHECK_SIZE(T2DPoint, 8);
SPORTDEVICE_CHECK_OFFSET(T2DPoint, X, 0);
SPORTDEVICE_CHECK_OFFSET(T2DPoint, Y, 4);

SPORTDEVICE_CHECK_SIZE(T3DPoint, 12);
SPORTDEVICE_CHECK_OFFSET(T3DPoint, X, 0);
SPORTDEVICE_CHECK_OFFSET(T3DPoint, Y, 4);
SPORTDEVICE_CHECK_OFFSET(T3DPoint, Z, 8);

/* Nine bytes of fields rounded up to 12, as the 4-byte integers give the record an alignment of 4. */
SPORTDEVICE_CHECK_SIZE(TCommInfo, 12);
SPORTDEVICE_CHECK_OFFSET(TCommInfo, DeviceNo, 0);
SPORTDEVICE_CHECK_OFFSET(TCommInfo, BaudRate, 4);
SPORTDEVICE_CHECK_OFFSET(TCommInfo, TargetID, 8);

SPORTDEVICE_CHECK_SIZE(TModelCoef, 12);
SPORTDEVICE_CHECK_OFFSET(TModelCoef, Drag, 0);
SPORTDEVICE_CHECK_OFFSET(TModelCoef, Lift, 4);
SPORTDEVICE_CHECK_OFFSET(TModelCoef, Turn, 8);

SPORTDEVICE_CHECK_SIZE(TRadarState, 12);
SPORTDEVICE_CHECK_OFFSET(TRadarState, Armed, 0);
SPORTDEVICE_CHECK_OFFSET(TRadarState, Spare1, 4);
SPORTDEVICE_CHECK_OFFSET(TRadarState, Spare2, 8);

SPORTDEVICE_CHECK_SIZE(TStatusInfo, 88);
SPORTDEVICE_CHECK_OFFSET(TStatusInfo, txt, 0);
SPORTDEVICE_CHECK_OFFSET(TStatusInfo, current, 80);
SPORTDEVICE_CHECK_OFFSET(TStatusInfo, total, 84);

/* The one size given as an expression, since it follows the pointer width: 8 + 4 or 8 + 8. The
   macro puts the argument in parentheses, so the comparison applies to the whole sum. */
SPORTDEVICE_CHECK_SIZE(TSampleStoreInfo, 8 + sizeof(void *));
SPORTDEVICE_CHECK_OFFSET(TSampleStoreInfo, NumSamples, 0);
SPORTDEVICE_CHECK_OFFSET(TSampleStoreInfo, NumChannels, 4);
SPORTDEVICE_CHECK_OFFSET(TSampleStoreInfo, Samples, 8);

SPORTDEVICE_CHECK_SIZE(TTiltCalibration, 32);
SPORTDEVICE_CHECK_OFFSET(TTiltCalibration, TiltFlags, 0);
SPORTDEVICE_CHECK_OFFSET(TTiltCalibration, Xslope, 4);
SPORTDEVICE_CHECK_OFFSET(TTiltCalibration, Xoffset, 8);
SPORTDEVICE_CHECK_OFFSET(TTiltCalibration, Yslope, 12);
SPORTDEVICE_CHECK_OFFSET(TTiltCalibration, Yoffset, 16);
SPORTDEVICE_CHECK_OFFSET(TTiltCalibration, RefTemp, 20);
SPORTDEVICE_CHECK_OFFSET(TTiltCalibration, Xtempslope, 24);
SPORTDEVICE_CHECK_OFFSET(TTiltCalibration, Ytempslope, 28);

/* 4 bytes of count, 640 * 12 of points and twice 640 * 4 for times and weights: 4 + 7680 + 2560 +
   2560 = 12804. */
SPORTDEVICE_CHECK_SIZE(TCompactTrajectory, 12804);
SPORTDEVICE_CHECK_OFFSET(TCompactTrajectory, PointCount, 0);
SPORTDEVICE_CHECK_OFFSET(TCompactTrajectory, Points, 4);
SPORTDEVICE_CHECK_OFFSET(TCompactTrajectory, Times, 7684);
SPORTDEVICE_CHECK_OFFSET(TCompactTrajectory, Weights, 10244);

/* Seventeen scalars, the two-float strike position being counted as two of eighteen 4-byte values
   less the polynomials' share, end at 68; three polynomials of 20 bytes bring the total to 128. */
SPORTDEVICE_CHECK_SIZE(TFlightResults, 128);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, LaunchSpeed, 0);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, HorzAngle, 4);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, VertAngle, 8);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, SideSpin, 12);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, BackSpin, 16);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, Drag, 20);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, ClubheadSpeed, 24);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, ClubStrikeDirection, 28);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, ScreenStrikePos, 32);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, FlightTime, 40);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, CarryDistance, 44);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, MaxHeight, 48);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, LateralOffset, 52);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, ImpactSpeed, 56);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, ImpactHorzAngle, 60);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, ImpactVertAngle, 64);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, PolynomialTrajX, 68);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, PolynomialTrajY, 88);
SPORTDEVICE_CHECK_OFFSET(TFlightResults, PolynomialTrajZ, 108);

/* The fields before the polynomials take 144 bytes and the three polynomials 60, which gives 204
   with no padding. */
SPORTDEVICE_CHECK_SIZE(TFlightResults2, 204);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, Total, 0);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, TrackTime, 4);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, LaunchSpeed, 8);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, LaunchAzimDeg, 12);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, LaunchElevDeg, 16);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, StartPosition, 20);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, CarryDistance, 32);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, FlightTime, 36);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, MaxHeight, 40);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, LandingPosition, 44);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, BackspinRPM, 56);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, SidespinRPM, 60);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, RiflespinRPM, 64);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, LandingSpinRPM, 68);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, LandingVelocity, 80);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, TotalDistance, 92);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, RollDistance, 96);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, FinalPosition, 100);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, ClubheadSpeed, 112);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, ClubStrikeDirectionDeg, 116);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, ClubAttackAngleDeg, 120);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, ClubheadSpeedPost, 124);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, ClubSwingPlaneTiltDeg, 128);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, ClubSwingPlaneRotationDeg, 132);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, ClubEffectiveLoftDeg, 136);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, ClubFaceAngleDeg, 140);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, PolyX, 144);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, PolyY, 164);
SPORTDEVICE_CHECK_OFFSET(TFlightResults2, PolyZ, 184);

/* The shared track header sits at the same offsets in all three records. */
#define SPORTDEVICE_CHECK_PRC_INFO_HEADER(type)          \
  SPORTDEVICE_CHECK_OFFSET(type, NumSamples, 0);         \
  SPORTDEVICE_CHECK_OFFSET(type, NumChannels, 4);        \
  SPORTDEVICE_CHECK_OFFSET(type, SampleFreq, 8);         \
  SPORTDEVICE_CHECK_OFFSET(type, AntennaFreq, 12);       \
  SPORTDEVICE_CHECK_OFFSET(type, MaxVel, 16);            \
  SPORTDEVICE_CHECK_OFFSET(type, ADclock, 20);           \
  SPORTDEVICE_CHECK_OFFSET(type, ProcMinIndex, 24);      \
  SPORTDEVICE_CHECK_OFFSET(type, ProcMaxIndex, 28);      \
  SPORTDEVICE_CHECK_OFFSET(type, ProcSNR, 32);           \
  SPORTDEVICE_CHECK_OFFSET(type, ProcMinPeak, 36);       \
  SPORTDEVICE_CHECK_OFFSET(type, ScaleAzim, 40);         \
  SPORTDEVICE_CHECK_OFFSET(type, ScaleElev, 44);         \
  SPORTDEVICE_CHECK_OFFSET(type, RegressLen, 48);        \
  SPORTDEVICE_CHECK_OFFSET(type, Ball2ClubScale, 52);    \
  SPORTDEVICE_CHECK_OFFSET(type, SkipBlocks, 56);        \
  SPORTDEVICE_CHECK_OFFSET(type, MinProcVel, 60);        \
  SPORTDEVICE_CHECK_OFFSET(type, Contig, 64);            \
  SPORTDEVICE_CHECK_OFFSET(type, Gain, 68);              \
  SPORTDEVICE_CHECK_OFFSET(type, Angle, 72);             \
  SPORTDEVICE_CHECK_OFFSET(type, PreBufferLen, 76);      \
  SPORTDEVICE_CHECK_OFFSET(type, Temperature, 80);       \
  SPORTDEVICE_CHECK_OFFSET(type, ExpectedAzim, 84);      \
  SPORTDEVICE_CHECK_OFFSET(type, ExpectedElev, 88);      \
  SPORTDEVICE_CHECK_OFFSET(type, StartAzim, 92);         \
  SPORTDEVICE_CHECK_OFFSET(type, StartElev, 96);         \
  SPORTDEVICE_CHECK_OFFSET(type, StartOffset, 100);      \
  SPORTDEVICE_CHECK_OFFSET(type, StartHeight, 104)

SPORTDEVICE_CHECK_SIZE(TPrcInfoHeader, 108);
/* The macro expands to a row of assertions without a final semicolon, so the one here ends the
   last of them. Running the same list on three records is what ties the repeated header fields
   together. */
SPORTDEVICE_CHECK_PRC_INFO_HEADER(TPrcInfoHeader);

/* The 108-byte header plus 6 * 131072 * 4 bytes of samples: 108 + 3145728 = 3145836. */
SPORTDEVICE_CHECK_SIZE(TSampleInfo, 3145836);
SPORTDEVICE_CHECK_PRC_INFO_HEADER(TSampleInfo);
SPORTDEVICE_CHECK_OFFSET(TSampleInfo, Samples, 108);

SPORTDEVICE_CHECK_SIZE(TPrcPoint, 40);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, n, 0);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, FFTindex, 4);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, PeakVal, 8);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, PeakSNR, 12);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, Flags, 16);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, BufIndex, 20);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, Time, 24);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, Az, 28);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, El, 32);
SPORTDEVICE_CHECK_OFFSET(TPrcPoint, Vel, 36);

SPORTDEVICE_CHECK_SIZE(TPrcPointArray, 12800);
/* 108 bytes of header plus 320 points of 40 bytes, 108 + 12800. */
SPORTDEVICE_CHECK_SIZE(TPrcInfo, 12908);
SPORTDEVICE_CHECK_PRC_INFO_HEADER(TPrcInfo);
SPORTDEVICE_CHECK_OFFSET(TPrcInfo, PrcPoint, 108);

SPORTDEVICE_CHECK_SIZE(TClubPrcPoint, 52);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, n, 0);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, FFTindex, 4);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, PeakVal, 8);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, PeakSNR, 12);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, BufIndex, 16);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, Time, 20);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, Az, 24);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, El, 28);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, RawSpeed, 32);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, TrueSpeed, 36);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, X, 40);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, Y, 44);
SPORTDEVICE_CHECK_OFFSET(TClubPrcPoint, Z, 48);

/* The fields before the array take 220 bytes and 80 points of 52 bytes take 4160, together 4380. */
SPORTDEVICE_CHECK_SIZE(TClubPrcInfo, 4380);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, NumClubPrcPoints, 0);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, Flags, 4);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, ClubSpeed, 8);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PostClubSpeed, 12);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, StrikeDir, 16);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, AttackAngle, 20);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, FaceAngle, 24);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, EffectiveLoft, 28);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, SmashFactor, 32);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, DCOR, 36);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, ExpectedAzim, 40);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, ExpectedElev, 44);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, StartAzim, 48);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, StartElev, 52);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, StartOffset, 56);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, StartHeight, 60);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PrefitVcoef, 64);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PostfitVcoef, 76);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PrefitXcoef, 88);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PostfitXcoef, 100);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PrefitYcoef, 112);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PostfitYcoef, 124);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PrefitZcoef, 136);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PostfitZcoef, 148);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PrefitYvXcoef, 160);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PostfitYvXcoef, 172);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PrefitZvXcoef, 184);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PostfitZvXcoef, 196);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PreClubTime, 208);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, PostClubTime, 212);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, ClubToBallOffset, 216);
SPORTDEVICE_CHECK_OFFSET(TClubPrcInfo, ClubPrc, 220);

/* Each table has 4 * 3 entries of 4 bytes, so 48 bytes, and the three follow one another without a
   gap. */
SPORTDEVICE_CHECK_SIZE(TFMspinResult, 144);
SPORTDEVICE_CHECK_OFFSET(TFMspinResult, FMspinRPM, 0);
SPORTDEVICE_CHECK_OFFSET(TFMspinResult, FMspinPeak, 48);
SPORTDEVICE_CHECK_OFFSET(TFMspinResult, FMspinSNR, 96);

SPORTDEVICE_CHECK_SIZE(TProductionTestChannel, 24);
SPORTDEVICE_CHECK_OFFSET(TProductionTestChannel, DCoffset, 0);
SPORTDEVICE_CHECK_OFFSET(TProductionTestChannel, RMS, 4);
SPORTDEVICE_CHECK_OFFSET(TProductionTestChannel, SpikeCountLow, 8);
SPORTDEVICE_CHECK_OFFSET(TProductionTestChannel, SpikeCountHigh, 12);
SPORTDEVICE_CHECK_OFFSET(TProductionTestChannel, SignalPower, 16);
SPORTDEVICE_CHECK_OFFSET(TProductionTestChannel, SNR, 20);

/* 56 bytes of common values plus six channel records of 24 bytes: 56 + 144 = 200. */
SPORTDEVICE_CHECK_SIZE(TProductionTestData, 200);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, Version, 0);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, NumChannels, 1);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, Flags, 2);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, BufIndex, 4);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, time, 8);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, Frequency, 12);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, Speed, 16);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, Azim1, 20);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, Azim2, 24);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, AzimAvg, 28);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, Elev1, 32);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, Elev2, 36);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, ElevAvg, 40);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, MainIQ, 44);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, AzimIQ, 48);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, ElevIQ, 52);
SPORTDEVICE_CHECK_OFFSET(TProductionTestData, Channels, 56);

SPORTDEVICE_CHECK_SIZE(TKelbryInfo, 52);
SPORTDEVICE_CHECK_OFFSET(TKelbryInfo, DllVersion, 0);
SPORTDEVICE_CHECK_OFFSET(TKelbryInfo, KbryCodeVersion, 4);
SPORTDEVICE_CHECK_OFFSET(TKelbryInfo, KbryCodeDate, 8);
SPORTDEVICE_CHECK_OFFSET(TKelbryInfo, KbryCodeTime, 24);
SPORTDEVICE_CHECK_OFFSET(TKelbryInfo, KbryID, 40);
SPORTDEVICE_CHECK_OFFSET(TKelbryInfo, KbryPlds, 46);
SPORTDEVICE_CHECK_OFFSET(TKelbryInfo, KbryTemperature, 48);

SPORTDEVICE_CHECK_SIZE(TAVRInfo, 75);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, DeviceID, 0);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, RevisionID, 3);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, BoardBuildVersion, 4);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, PLDVersion, 5);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, HWApplicationID, 6);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, OneWireID, 8);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, OscillatorFrequency, 14);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, OscillatorMultiplier, 18);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, FuseAndLockBits, 19);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, VersionString, 27);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, CompileDateString, 44);
SPORTDEVICE_CHECK_OFFSET(TAVRInfo, CompileTimeString, 61);

SPORTDEVICE_CHECK_SIZE(TAVRState, 40);
/* Size and offsets describe just the inside of the record. This check covers where it may be
   placed: storage for it, including a slice of a larger byte buffer, has to start at a multiple of
   8. */
SPORTDEVICE_STATIC_ASSERT(SPORTDEVICE_ALIGNOF(TAVRState) == 8, "TAVRState must be 8-aligned");
SPORTDEVICE_CHECK_OFFSET(TAVRState, DSPPowerState, 0);
SPORTDEVICE_CHECK_OFFSET(TAVRState, TiltRollAdjusting, 1);
SPORTDEVICE_CHECK_OFFSET(TAVRState, HardwareID, 8);
SPORTDEVICE_CHECK_OFFSET(TAVRState, FullAppID, 16);
SPORTDEVICE_CHECK_OFFSET(TAVRState, Temperature, 20);
SPORTDEVICE_CHECK_OFFSET(TAVRState, Tilt, 24);
SPORTDEVICE_CHECK_OFFSET(TAVRState, Roll, 28);
SPORTDEVICE_CHECK_OFFSET(TAVRState, BatteryPercentageLevel, 32);
SPORTDEVICE_CHECK_OFFSET(TAVRState, ExternalPowerConnected, 36);
SPORTDEVICE_CHECK_OFFSET(TAVRState, Charging, 37);

/* The fields end exactly at 32, already a multiple of 8, so unlike TAVRState there are no trailing
   alignment bytes. */
SPORTDEVICE_CHECK_SIZE(TDSPState, 32);
SPORTDEVICE_STATIC_ASSERT(SPORTDEVICE_ALIGNOF(TDSPState) == 8, "TDSPState must be 8-aligned");
SPORTDEVICE_CHECK_OFFSET(TDSPState, Armed, 0);
SPORTDEVICE_CHECK_OFFSET(TDSPState, HardwareID, 8);
SPORTDEVICE_CHECK_OFFSET(TDSPState, FullAppID, 16);
SPORTDEVICE_CHECK_OFFSET(TDSPState, Temperature, 20);
SPORTDEVICE_CHECK_OFFSET(TDSPState, Tilt, 24);
SPORTDEVICE_CHECK_OFFSET(TDSPState, Roll, 28);

/* 4 bytes of flags, 12 floats in groups, 4 further floats and 88 bytes of text: 4 + 48 + 16 + 88 =
   156. */
SPORTDEVICE_CHECK_SIZE(TIFInfo, 156);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Flags, 0);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Azim1_a, 4);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Azim1_b, 8);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Azim1_c, 12);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Azim2_a, 16);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Azim2_b, 20);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Azim2_c, 24);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Elev1_a, 28);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Elev1_b, 32);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Elev1_c, 36);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Elev2_a, 40);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Elev2_b, 44);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, Elev2_c, 48);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, uwAzim1, 52);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, uwAzim2, 56);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, uwElev1, 60);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, uwElev2, 64);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, HostSoftware, 68);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, DateTime, 84);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, PartNo1, 116);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, PartNo2, 128);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, IssueNo, 140);
SPORTDEVICE_CHECK_OFFSET(TIFInfo, SerialNo, 148);

/* The flag and its alignment take 4 bytes, the level 4, four floats 16, six cells 24 and the last
   two voltages 8, together 56. */
SPORTDEVICE_CHECK_SIZE(TBatteryStatus, 56);
SPORTDEVICE_CHECK_OFFSET(TBatteryStatus, ExternalPowerConnected, 0);
SPORTDEVICE_CHECK_OFFSET(TBatteryStatus, PercentageLevel, 4);
SPORTDEVICE_CHECK_OFFSET(TBatteryStatus, Voltage_V, 8);
SPORTDEVICE_CHECK_OFFSET(TBatteryStatus, Current_A, 12);
SPORTDEVICE_CHECK_OFFSET(TBatteryStatus, Charge_Ah, 16);
SPORTDEVICE_CHECK_OFFSET(TBatteryStatus, Temperature_degC, 20);
SPORTDEVICE_CHECK_OFFSET(TBatteryStatus, CellVoltages_V, 24);
SPORTDEVICE_CHECK_OFFSET(TBatteryStatus, ExternalPowerVoltage_V, 48);
SPORTDEVICE_CHECK_OFFSET(TBatteryStatus, SystemVoltage_V, 52);

/* Equal to the size of TParamsArray, which confirms that wrapping the array in a struct adds
   nothing to it. */
SPORTDEVICE_CHECK_SIZE(TRadarParams, 136);
SPORTDEVICE_CHECK_OFFSET(TRadarParams, p, 0);

#undef SPORTDEVICE_CHECK_PRC_INFO_HEADER
#undef SPORTDEVICE_CHECK_OFFSET
#undef SPORTDEVICE_CHECK_SIZE

#endif
