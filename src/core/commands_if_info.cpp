// The interface board's calibration record, read from the signal processor.
#include <cstring>

#include "core/command.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

constexpr std::uint16_t kIFmsgSize = 150;      // tIFmsg without the microwave values
constexpr std::uint16_t kIFmsgFullSize = 170;  // with them

void DecodeIFmsg(TIFInfo& IFInfo, const TRadarMessage& Answer) {
  float* const Coefficients[12] = {&IFInfo.Azim1_a, &IFInfo.Azim1_b, &IFInfo.Azim1_c, &IFInfo.Azim2_a,
                                   &IFInfo.Azim2_b, &IFInfo.Azim2_c, &IFInfo.Elev1_a, &IFInfo.Elev1_b,
                                   &IFInfo.Elev1_c, &IFInfo.Elev2_a, &IFInfo.Elev2_b, &IFInfo.Elev2_c};
  for (int i = 0; i < 12; ++i) *Coefficients[i] = CFLOAT40(&Answer.Data[2 + 5 * i]);
  // Texts as they are, not necessarily terminated.
  std::memcpy(IFInfo.HostSoftware, &Answer.Data[62], IF_HOST_SOFTWARE_LEN);
  std::memcpy(IFInfo.DateTime, &Answer.Data[78], IF_DATE_TIME_LEN);
  std::memcpy(IFInfo.PartNo1, &Answer.Data[110], IF_PART_NO_LEN);
  std::memcpy(IFInfo.PartNo2, &Answer.Data[122], IF_PART_NO_LEN);
  std::memcpy(IFInfo.IssueNo, &Answer.Data[134], IF_ISSUE_NO_LEN);
  std::memcpy(IFInfo.SerialNo, &Answer.Data[142], IF_SERIAL_NO_LEN);
  if (Answer.Size == kIFmsgFullSize) {
    IFInfo.uwAzim1 = CFLOAT40(&Answer.Data[150]);
    IFInfo.uwAzim2 = CFLOAT40(&Answer.Data[155]);
    IFInfo.uwElev1 = CFLOAT40(&Answer.Data[160]);
    IFInfo.uwElev2 = CFLOAT40(&Answer.Data[165]);
  }
}

}  // namespace

bool TSportSensorCore::GetIFInfo(TIFInfo& IFInfo, std::int32_t& RetErr) {
  IFInfo = TIFInfo{};
  const std::uint8_t Request = 1;
  TRadarMessage Answer;
  // The board sits behind the signal processor, whatever the target.
  if (!SimpleCommand(*this, RetErr, MSG_IF_PARM_GET, &Request, 1, WAITING_FOR_IF_INFO, STD_RESPONSE_TIME_MS, &Answer,
                     ID_DSP))
    return false;
  // A refusal is a refusal whatever it carries.
  if ((Answer.MsgType & 0x7F) == MSG_NACKED) {
    IFInfo.Flags = IF_FLAGS_MSG_NACKED;
    return true;
  }
  switch (Answer.Size) {
    case 0: IFInfo.Flags = IF_FLAGS_MSG_NACKED; return true;
    case 2: IFInfo.Flags = CINT16(&Answer.Data[0]); return true;
    case kIFmsgSize:
    case kIFmsgFullSize:
      IFInfo.Flags = CINT16(&Answer.Data[0]);
      DecodeIFmsg(IFInfo, Answer);
      return true;
    default: RetErr = errRxSize; return false;
  }
}

}  // namespace sd
