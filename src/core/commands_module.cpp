// Configuration texts for the communication module behind the microcontroller.
// The microcontroller acknowledges; the module's own answers arrive later
// through the device-module reply callback.
#include <cstring>

#include "core/command.h"

namespace sd {
namespace {

constexpr std::size_t kMaxModuleText = 255;

}  // namespace

bool TSportSensorCore::SendDeviceModuleMessage(const char* MessageString, std::int32_t Timeout_ms,
                                               std::int32_t& RetErr) {
  const std::size_t n = strnlen(MessageString, kMaxModuleText);
  std::uint8_t Data[kMaxModuleText + 1] = {};
  std::memcpy(Data, MessageString, n);  // Data[n] stays the end mark, not counted in Size
  return SimpleCommand(*this, RetErr, MSG_DEVICE_MODULE_CONF_STRING, Data, static_cast<std::uint16_t>(n),
                       WAITING_FOR_ACK, Timeout_ms < 0 ? 0 : Timeout_ms, nullptr, ID_AVR);
}

}  // namespace sd
