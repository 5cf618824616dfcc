// The version of the driver installed for a device, found by device class
// name and hardware id (the radar's USB bridge: "USB\VID_10C4&PID_EA61").
//
// Linux reads the sysfs tree (root "/sys"; tests pass a fake tree): the
// first USB device, in name order, whose first hardware id
// "USB\VID_xxxx&PID_xxxx&REV_xxxx" (from idVendor, idProduct, bcdDevice)
// begins with HardwareID, compared without letter case. Its version is the
// `version` file of the module of the driver bound to its first interface
// that has one, read as up to four dot-separated 16-bit parts. Only the class
// "Universal Serial Bus controllers" is known. Only the first matching device
// is examined. Every failure is false with the outputs unwritten.
#pragma once

#include <cstdint>
#include <string>

namespace sd::platform {

inline constexpr const char* kDefaultSysfsRoot = "/sys";

// The sysfs root the library reads: the directory named by the environment
// variable SPORTDEVICE_SYSFS_DIR when set and not empty (tests point it at a
// fake tree), otherwise "/sys".
std::string SysfsRoot();

// Major (bits 63..48), Minor, Release, Build (bits 15..0).
bool GetDeviceDriverVersion(const char* ClassName, const char* HardwareID, std::uint64_t& DriverVersion,
                            const std::string& sysfs_root = kDefaultSysfsRoot);
bool GetDeviceDriverVersion(const char* ClassName, const char* HardwareID, std::int32_t& Major, std::int32_t& Minor,
                            std::int32_t& Release, std::int32_t& Build,
                            const std::string& sysfs_root = kDefaultSysfsRoot);

// "2.3.4.5" -> 0x0002000300040005; missing parts are 0. False for an empty
// text, a part that is not a decimal number up to 65535, or more than four parts.
bool ParseDriverVersion(const std::string& text, std::uint64_t& DriverVersion);

}  // namespace sd::platform
