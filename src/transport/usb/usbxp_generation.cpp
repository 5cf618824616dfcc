/*
 * Reads the version of the installed bridge driver and builds the transport whose library
 * generation fits it.
 */
#include "transport/usb/usbxp_generation.h"

#include "platform/device_driver_version.h"

namespace sd {

bool QueryUSBXpDriverMajorVersion(int& Major, const std::string& sysfs_root) {
  // The parts go into locals first, so Major keeps its old value when the query fails.
  std::int32_t major = 0, minor = 0, release = 0, build = 0;
  if (!platform::GetDeviceDriverVersion(kUSBXpDriverClassName, kUSBXpHardwareID, major, minor, release, build,
                                        sysfs_root))
    return false;
  Major = major;
  return true;
}

std::unique_ptr<TUSBXpSportDevice> CreateUSBXpSportDeviceForDriver(TransportTag Tag, const std::string& sysfs_root) {
  int major = 0;
  // Only major version 2 selects generation 2; version 6, say, gives generation 3.
  if (QueryUSBXpDriverMajorVersion(major, sysfs_root) && major == 2) return std::make_unique<TUSBXp2SportDevice>(Tag);
  return std::make_unique<TUSBXp3SportDevice>(Tag);
}

}  // namespace sd
