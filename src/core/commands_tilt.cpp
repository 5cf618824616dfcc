// Tilt: stored in tenths of a degree, reported in hundredths; and the tilt
// sensor's calibration, which the library only reads.
#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

// Tilt values travel as signed 16-bit integers that are divided by a scale fixed for each field.
// Storing and reading the tilt use different messages with different scales, and storing is
// confirmed by comparing the echo. The two calibration getters share one helper and differ only in
// the destination.
float Signed16(const TRadarMessage& Answer, int At, float Scale) {
  return static_cast<float>(SignExtend16(CINT16(&Answer.Data[At]))) / Scale;
}

// Calibration is written only after a successful exchange. Destination is -1 or a unit number of
// one byte.
bool ReadTiltCalibration(TSportSensorCore& Core, TTiltCalibration& Calibration, int Destination,
                         std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(Core, RetErr, MSG_TILTCAL_GET, nullptr, 0, WAITING_FOR_TILT_CALIBRATION, STD_RESPONSE_TIME_MS,
                     &Answer, Destination))
    return false;
  // Eight INT16 whatever the size (zeros past a short answer).
  Calibration.TiltFlags = CINT16(&Answer.Data[0]);
  // The divisors differ from field to field: a raw 250 is a slope of 0.0025, while a raw -150 in
  // the next field is an offset of -1.5.
  Calibration.Xslope = Signed16(Answer, 2, 100000.0f);
  Calibration.Xoffset = Signed16(Answer, 4, 100.0f);
  Calibration.Yslope = Signed16(Answer, 6, 100000.0f);
  Calibration.Yoffset = Signed16(Answer, 8, 100.0f);
  // Tenths: 215 gives 21.5.
  Calibration.RefTemp = Signed16(Answer, 10, 10.0f);
  // The temperature slopes use 10000, not the 100000 of the slopes above: a raw 250 gives 0.025.
  Calibration.Xtempslope = Signed16(Answer, 12, 10000.0f);
  Calibration.Ytempslope = Signed16(Answer, 14, 10000.0f);
  return true;
}

}  // namespace

bool TSportSensorCore::SetTilt(float Tilt, std::int32_t& RetErr) {
  // 2.5 degrees become 25. The integer is kept because the echo is compared with it, not with the
  // float.
  const std::int32_t Tenths = scaled_to_int(Tilt, 10.0f);
  std::uint8_t Data[2];
  set_INT16(Data, Tenths);
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_TILT_STORE, Data, sizeof Data, WAITING_FOR_TILT, STD_RESPONSE_TIME_MS,
                     &Answer))
    return false;
  // A tilt beyond 16 bits is never confirmed.
  if (SignExtend16(CINT16(&Answer.Data[0])) != Tenths) {
    // For example, 4000 degrees would be 40000 tenths, which reads back as -25536.
    RetErr = errParamNotSet;
    return false;
  }
  return true;
}

bool TSportSensorCore::GetTilt(float& Tilt, std::int32_t& RetErr) {
  TRadarMessage Answer;
  if (!SimpleCommand(*this, RetErr, MSG_TILT_ANGLE, nullptr, 0, WAITING_FOR_TILT, STD_RESPONSE_TIME_MS, &Answer))
    return false;
  // This answer is in hundredths, so 2.5 degrees arrive as 250, although SetTilt sends them as 25.
  // The two scales must not be merged.
  Tilt = Signed16(Answer, 0, 100.0f);
  return true;
}

bool TSportSensorCore::GetTiltCalibration(TTiltCalibration& TiltCalibration, std::int32_t& RetErr) {
  return ReadTiltCalibration(*this, TiltCalibration, -1, RetErr);
}

// The cast turns a DeviceID of -1 into 255, so it does not select the destination that
// GetTiltCalibration uses.
bool TSportSensorCore::GetDeviceTiltCalibration(TTiltCalibration& TiltCalibration, std::int32_t DeviceID,
                                                std::int32_t& RetErr) {
  return ReadTiltCalibration(*this, TiltCalibration, static_cast<std::uint8_t>(DeviceID), RetErr);
}

}  // namespace sd
