// The core's USB transport slot. The transport class follows the installed
// driver: generation 2 of the vendor library when the bridge's driver reports
// major version 2, generation 3 otherwise (also when no version is found).
// The driver is looked up once per core, in the sysfs tree the platform names.
#pragma once

#include <memory>

#include "transport/sport_device.h"

namespace sd {

// Major version of the installed driver of the radar's USB bridge; false
// when it cannot be found.
bool QueryUSBDriverMajorVersion(int& Major);

// The USB transport for a new core, with Tag as its context value.
std::unique_ptr<TSportDevice> CreateUSBXpSportDevice(TransportTag Tag);

}  // namespace sd
