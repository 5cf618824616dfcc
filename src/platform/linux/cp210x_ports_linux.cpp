/*
 * Collects the interface entries of the USB device directory, keeps those numbered 0 whose device
 * has the wanted vendor and product ids, and derives a port name from the ttyUSB children of each.
 * A directory that cannot be opened counts as empty, and an attribute that cannot be read matches
 * nothing.
 */
#include "platform/cp210x_ports.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sd::platform {

namespace {

namespace fs = std::filesystem;

// First line of a small sysfs attribute file, without surrounding blanks.
std::string read_attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  const auto first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = line.find_last_not_of(" \t\r\n");
  return line.substr(first, last - first + 1);
}

bool hex_attribute_is(const fs::path& file, unsigned long wanted) {
  const std::string text = read_attribute(file);
  // Without this check an empty or missing file would parse as 0 and pass for interface number 0.
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 16);
  // The whole text must be hexadecimal: "10c4" matches 0x10c4, "10c4x" does not.
  return end != nullptr && *end == '\0' && value == wanted;
}

// "COM<k+1>" for the first child named ttyUSB<k>, empty when there is none.
std::string port_name_of(const fs::path& interface_dir) {
  std::error_code ec;
  std::vector<long> numbers;
  for (const auto& child : fs::directory_iterator(interface_dir, ec)) {
    const std::string name = child.path().filename().string();
    const std::string prefix = "ttyUSB";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    // At most nine digits fit a 32-bit long, so stol below cannot throw.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits.size() > 9)
      continue;
    numbers.push_back(std::stol(digits));
  }
  if (numbers.empty()) return {};
  // Directory order is unspecified, so the lowest number decides: ttyUSB3 and ttyUSB1 give "COM2".
  return "COM" + std::to_string(*std::min_element(numbers.begin(), numbers.end()) + 1);
}

}  // namespace

std::vector<Cp210xPort> enumerate_cp210x_ports(const std::string& sysfs_root) {
  const fs::path devices = fs::path(sysfs_root) / "bus" / "usb" / "devices";
  std::error_code ec;
  std::vector<std::string> interfaces;
  for (const auto& entry : fs::directory_iterator(devices, ec)) {
    const std::string name = entry.path().filename().string();
    // Interfaces are named <device>:<configuration>.<interface>.
    if (name.find(':') != std::string::npos) interfaces.push_back(name);
  }
  // Sorted as text, not by number: "1-10:1.0" comes before "1-2:1.0".
  std::sort(interfaces.begin(), interfaces.end());

  std::vector<Cp210xPort> ports;
  for (const std::string& name : interfaces) {
    const fs::path interface_dir = devices / name;
    // The ids belong to the device's own directory, named by the part before the colon:
    // "1-1.2:1.0" leads to "1-1.2".
    const fs::path device_dir = devices / name.substr(0, name.find(':'));
    if (!hex_attribute_is(interface_dir / "bInterfaceNumber", 0)) continue;
    if (!hex_attribute_is(device_dir / "idVendor", 0x10c4) || !hex_attribute_is(device_dir / "idProduct", 0xea60))
      continue;
    ports.push_back({name, port_name_of(interface_dir)});
  }
  return ports;
}

}  // namespace sd::platform
