// The serial ports of CP210x USB-to-UART bridges (USB 10c4:ea60), found in sysfs.
#pragma once

#include <string>
#include <vector>

namespace sd::platform {

struct Cp210xPort {
  std::string instance_name;  // sysfs name of the bridge's interface 0, e.g. "1-1.2:1.0"
  std::string port_name;      // "COM<k+1>" for its ttyUSB<k> child; empty when it has none
};

// Interface 0 of every USB device with vendor 10c4 and product ea60 under
// `sysfs_root` + "/bus/usb/devices", in name order. Empty when the tree is absent.
std::vector<Cp210xPort> enumerate_cp210x_ports(const std::string& sysfs_root = "/sys");

}  // namespace sd::platform
