// list: the radar bridges the library can open, as COM ports and USB devices.
// The library names each COM port and its USB interface; the tool adds the
// bridge's ids and serial number from sysfs and the stable /dev/serial/by-id name.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "json_writer.h"
#include "open_failure.h"
#include "platform/serial_port.h"

namespace quellon_tool {

namespace {

namespace fs = std::filesystem;

struct ComPort {
  int number = 0;
  std::string device;    // the node the library opens for COM<number>
  std::string instance;  // the USB device's sysfs name, e.g. "1-1.2"
  std::string vendor, product, serial, by_id;
};

struct UsbDevice {
  int index = 0;
  std::string serial, description, vendor, product;
};

std::string utf16_to_text(const char* raw) {
  std::string out;
  const auto* units = reinterpret_cast<const char16_t*>(raw);
  for (int i = 0; units[i] != 0 && i < 1024; ++i) out += units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
  return out;
}

std::string read_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The stable name udev gives the port (it survives re-plugging and other
// devices coming first), found by where the names lead.
std::string by_id_name(const std::string& device) {
  std::error_code ec;
  const fs::path node = fs::canonical(device, ec);
  if (ec) return "";
  for (const auto& entry : fs::directory_iterator(serial_by_id_dir(), ec)) {
    std::error_code ec2;
    if (fs::canonical(entry.path(), ec2) == node && !ec2) return entry.path().string();
  }
  return "";
}

std::vector<ComPort> com_ports(TQuellonHandle h) {
  std::vector<ComPort> ports;
  int32_t n = 0;
  if (!GetNumDevices(h, &n, -1)) return ports;
  const char* env = std::getenv("SPORTDEVICE_SYSFS_DIR");
  const fs::path sysfs = env != nullptr && *env != '\0' ? env : "/sys";
  for (int i = 0; i < n; ++i) {
    char* text = nullptr;
    if (!GetDeviceProductString(h, &text, i) || text == nullptr) continue;
    const std::string entry = utf16_to_text(text);  // "COMk: <instance>"
    ComPort p;
    const std::size_t colon = entry.find(':');
    if (entry.rfind("COM", 0) != 0 || colon == std::string::npos) continue;
    p.number = std::atoi(entry.c_str() + 3);
    p.instance = entry.substr(colon + 1);
    while (!p.instance.empty() && p.instance.front() == ' ') p.instance.erase(0, 1);
    // The entry names the bridge's interface ("1-1.2:1.0"); the ids are the device's.
    const fs::path dev = sysfs / "bus/usb/devices" / p.instance.substr(0, p.instance.find(':'));
    p.vendor = read_line(dev / "idVendor");
    p.product = read_line(dev / "idProduct");
    p.serial = read_line(dev / "serial");
    p.device = sd::platform::com_port_device_path(p.number);
    p.by_id = by_id_name(p.device);
    ports.push_back(p);
  }
  return ports;
}

// USB devices through the vendor library: one enumeration per kind of text.
bool usb_devices(TQuellonHandle h, std::vector<UsbDevice>& devices) {
  constexpr int kSerial = 0, kDescription = 1, kVendor = 3, kProduct = 4;
  for (const int flag : {kSerial, kDescription, kVendor, kProduct}) {
    int32_t n = 0;
    if (!GetNumDevices(h, &n, flag)) return false;
    if (devices.size() < static_cast<std::size_t>(n)) devices.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      char* text = nullptr;
      const std::string value = GetDeviceProductString(h, &text, i) && text != nullptr ? text : "";
      UsbDevice& d = devices[static_cast<std::size_t>(i)];
      d.index = i;
      (flag == kSerial ? d.serial : flag == kDescription ? d.description : flag == kVendor ? d.vendor : d.product) =
          value;
    }
  }
  return true;
}

}  // namespace

int run_list(const Options& o) {
  if (!o.words.empty()) return usage_error("list takes no arguments");
  int32_t err = errZero;
  const TQuellonHandle h = NewInstance(0, &err);
  if (h == 0) return device_error("creating an instance", err);
  const std::vector<ComPort> ports = com_ports(h);
  std::vector<UsbDevice> usb;
  const bool usb_ok = usb_devices(h, usb);
  DisposeInstance(h);

  if (o.json) {
    tools::JsonWriter j;
    j.begin_record(1).field("type", "ports").key("com_ports").begin_array();
    for (const ComPort& p : ports)
      j.begin_object()
          .field("port", p.by_id.empty() ? p.device : p.by_id)
          .field("com", p.number)
          .field("device", p.device)
          .field("instance", p.instance)
          .field("vendor_id", p.vendor)
          .field("product_id", p.product)
          .field("serial", p.serial)
          .field("by_id", p.by_id)
          .end_object();
    j.end_array().key("usb_devices");
    if (usb_ok) {
      j.begin_array();
      for (const UsbDevice& d : usb)
        j.begin_object()
            .field("usb", d.index)
            .field("description", d.description)
            .field("vendor_id", d.vendor)
            .field("product_id", d.product)
            .field("serial", d.serial)
            .end_object();
      j.end_array();
    } else {
      j.null();
    }
    j.end_object();
    std::printf("%s\n", j.text().c_str());
    return kExitOk;
  }
  // The first word of each entry is what --port takes back.
  std::printf("Serial ports of radar bridges (--port PATH, or --com N):\n");
  if (ports.empty()) std::printf("  none\n");
  for (const ComPort& p : ports)
    std::printf("  %s\n      COM%d  %s  usb %s  %s:%s  serial %s\n", p.by_id.empty() ? p.device.c_str() : p.by_id.c_str(),
                p.number, p.device.c_str(), p.instance.c_str(), p.vendor.c_str(), p.product.c_str(),
                p.serial.empty() ? "-" : p.serial.c_str());
  std::printf("Other serial ports: %s\n", serial_ports_present().c_str());
  std::printf("USB devices (--usb N):\n");
  if (!usb_ok)
    std::printf("  not available: the USBXpress vendor library (libSiUSBXp_v3_1.so or libSiUSBXp_v2_4_2.so) "
                "is not installed\n");
  else if (usb.empty()) std::printf("  none\n");
  for (const UsbDevice& d : usb)
    std::printf("  %d  %s  %s:%s  serial %s\n", d.index, d.description.c_str(), d.vendor.c_str(), d.product.c_str(),
                d.serial.c_str());
  return kExitOk;
}

}  // namespace quellon_tool
