/*
 * Finds the version of the kernel driver bound to a USB device by reading sysfs attribute files.
 * The lookup takes the device directories in name order, builds a Windows-style hardware id from
 * each one's attributes and stops at the first id that starts with the wanted text. That device's
 * interface directories then lead to the driver module's version file, whose dotted text is packed
 * into one 64-bit number. The version outputs are written only on success.
 */
#include "platform/device_driver_version.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace sd::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsbControllersClass = "Universal Serial Bus controllers";

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// First line of a small sysfs attribute, without surrounding blanks; false when unreadable.
bool read_attribute(const fs::path& file, std::string& value) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  const auto first = line.find_first_not_of(" \t\r\n");
  // A blank file counts as read: the value becomes empty and the result is true, so callers have
  // to test for emptiness themselves.
  if (first == std::string::npos) {
    value.clear();
    return true;
  }
  value = line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
  return true;
}

// A 16-bit hexadecimal attribute (idVendor, idProduct, bcdDevice).
bool read_hex16(const fs::path& file, unsigned& value) {
  std::string text;
  // At most four digits, so the value fits 16 bits. The digit check that follows also refuses a
  // sign or a 0x prefix, which strtoul would accept.
  if (!read_attribute(file, text) || text.empty() || text.size() > 4) return false;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) return false;
  value = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 16));
  return true;
}

// The first hardware id of a USB device, as Windows builds it.
bool first_hardware_id(const fs::path& device_dir, std::string& id) {
  unsigned vendor = 0, product = 0, revision = 0;
  if (!read_hex16(device_dir / "idVendor", vendor) || !read_hex16(device_dir / "idProduct", product) ||
      !read_hex16(device_dir / "bcdDevice", revision))
    return false;
  char text[40];
  // Each number is padded to four upper-case digits: 10c4, ea60 and 0100 give
  // USB\VID_10C4&PID_EA60&REV_0100.
  std::snprintf(text, sizeof text, "USB\\VID_%04X&PID_%04X&REV_%04X", vendor, product, revision);
  id = text;
  return true;
}

// The version file of the driver module bound to the device's first interface with a driver.
bool bound_driver_version(const fs::path& devices, const std::string& device_name, std::uint64_t& version) {
  std::error_code ec;
  std::vector<std::string> interfaces;
  // The colon keeps a device from claiming the interfaces of a longer name: "1-1:" matches 1-1:1.0
  // but not 1-1.2:1.0.
  const std::string prefix = device_name + ":";
  for (const auto& entry : fs::directory_iterator(devices, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) interfaces.push_back(name);
  }
  // A directory is listed in no particular order; sorting makes the choice of the first bound
  // interface repeatable.
  std::sort(interfaces.begin(), interfaces.end());
  for (const std::string& name : interfaces) {
    const fs::path driver = devices / name / "driver";
    if (!fs::exists(driver, ec)) continue;
    std::string text;
    // The first interface with a driver decides. If its module has no usable version, later
    // interfaces are not tried.
    return read_attribute(driver / "module" / "version", text) && ParseDriverVersion(text, version);
  }
  return false;
}

}  // namespace

std::string SysfsRoot() {
  const char* dir = std::getenv("SPORTDEVICE_SYSFS_DIR");
  return dir != nullptr && *dir != '\0' ? std::string(dir) : std::string(kDefaultSysfsRoot);
}

// Packs one to four decimal parts into 16 bits each, the first part highest; absent parts stay
// zero. "1.2" gives 0x0001000200000000.
bool ParseDriverVersion(const std::string& text, std::uint64_t& DriverVersion) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  int parts = 0;
  std::size_t pos = 0;
  while (true) {
    // Without another dot, find returns npos and min turns it into the end of the text. A trailing
    // dot, as in "1.", leaves an empty last part and is refused.
    const std::size_t end = std::min(text.find('.', pos), text.size());
    const std::string part = text.substr(pos, end - pos);
    if (part.empty() || part.size() > 5 || ++parts > 4 ||
        !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
      return false;
    const unsigned long number = std::strtoul(part.c_str(), nullptr, 10);
    // Five digits can still exceed 16 bits: 65535 passes, 65536 does not.
    if (number > 0xFFFF) return false;
    value |= static_cast<std::uint64_t>(number) << (16 * (4 - parts));
    if (end == text.size()) break;
    pos = end + 1;
  }
  DriverVersion = value;
  return true;
}

bool GetDeviceDriverVersion(const char* ClassName, const char* HardwareID, std::uint64_t& DriverVersion,
                            const std::string& sysfs_root) {
  if (ClassName == nullptr || HardwareID == nullptr) return false;
  if (lower(ClassName) != lower(kUsbControllersClass)) return false;
  const std::string wanted = lower(HardwareID);
  const fs::path devices = fs::path(sysfs_root) / "bus" / "usb" / "devices";
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(devices, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find(':') == std::string::npos) names.push_back(name);  // devices, not interfaces
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string id;
    if (!first_hardware_id(devices / name, id)) continue;
    // A prefix match that ignores case: an id given without its REV part fits every revision of
    // the product.
    if (lower(id).compare(0, wanted.size(), wanted) != 0) continue;
    // Only the first matching device counts.
    std::uint64_t version = 0;
    if (!bound_driver_version(devices, name, version)) return false;
    DriverVersion = version;
    return true;
  }
  return false;
}

bool GetDeviceDriverVersion(const char* ClassName, const char* HardwareID, std::int32_t& Major, std::int32_t& Minor,
                            std::int32_t& Release, std::int32_t& Build, const std::string& sysfs_root) {
  std::uint64_t version = 0;
  if (!GetDeviceDriverVersion(ClassName, HardwareID, version, sysfs_root)) return false;
  // Undoes the packing, so 0x0001000200000000 comes out as 1, 2, 0, 0.
  Major = static_cast<std::int32_t>((version >> 48) & 0xFFFF);
  Minor = static_cast<std::int32_t>((version >> 32) & 0xFFFF);
  Release = static_cast<std::int32_t>((version >> 16) & 0xFFFF);
  Build = static_cast<std::int32_t>(version & 0xFFFF);
  return true;
}

}  // namespace sd::platform
