// Which generation of the USB vendor library a new sensor core binds: 2 when
// the installed driver of the radar's USB bridge reports major version 2,
// otherwise (also when no driver version is found) 3.
#pragma once

#include <memory>
#include <string>

#include "transport/usb/usbxp_sport_device.h"

namespace sd {

inline constexpr const char* kUSBXpDriverClassName = "Universal Serial Bus controllers";
inline constexpr const char* kUSBXpHardwareID = "USB\\VID_10C4&PID_EA61";

// Major version of the installed driver of the bridge; false when none is found.
bool QueryUSBXpDriverMajorVersion(int& Major, const std::string& sysfs_root);

std::unique_ptr<TUSBXpSportDevice> CreateUSBXpSportDeviceForDriver(TransportTag Tag, const std::string& sysfs_root);

}  // namespace sd
