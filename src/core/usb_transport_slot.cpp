/*
 * Passes the sysfs root named by the platform to the driver lookup and to the transport factory
 * that depends on it.
 */
#include "core/usb_transport_slot.h"

#include "platform/device_driver_version.h"
#include "transport/usb/usbxp_generation.h"

namespace sd {

bool QueryUSBDriverMajorVersion(int& Major) { return QueryUSBXpDriverMajorVersion(Major, platform::SysfsRoot()); }

std::unique_ptr<TSportDevice> CreateUSBXpSportDevice(TransportTag Tag) {
  return CreateUSBXpSportDeviceForDriver(Tag, platform::SysfsRoot());
}

}  // namespace sd
