/*
 * Lists CP210x serial ports as UTF-16 text and runs one of them on the shared reader and writer
 * threads. A DeviceNo means two things here: GetDeviceProductString takes an index into the list,
 * while Open takes the COM port number, so Open needs no enumeration first.
 */
#include "transport/vcp_sport_device.h"

#include <memory>
#include <new>

#include "platform/cp210x_ports.h"
#include "platform/serial_port.h"
#include "transport/vcp_link.h"

namespace sd {

TVCPSportDevice::TVCPSportDevice(TransportTag Tag, std::string sysfs_root)
    : TThreadedSportDevice(Tag), FSysfsRoot(std::move(sysfs_root)) {}

TVCPSportDevice::~TVCPSportDevice() { Close(); }

bool TVCPSportDevice::GetNumDevices(std::int32_t& NumDevices, std::int32_t /*StringFlags*/) {
  ProductStrings.clear();
  for (const platform::Cp210xPort& port : platform::enumerate_cp210x_ports(FSysfsRoot)) {
    const std::string& instance = port.instance_name;
    // A name of three characters or fewer would be empty after the cut below. Skipped ports take
    // no index, so entries count only the ports kept.
    if (instance.size() <= 3) continue;
    const std::string text = port.port_name + ": " + instance.substr(0, instance.size() - 3);
    std::u16string entry;
    // Going through unsigned char keeps bytes above 0x7F intact: 0xE9 becomes 0x00E9, where a
    // signed char would widen to 0xFFE9.
    for (const char c : text) entry.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    ProductStrings.push_back(std::move(entry));
  }
  NumDevices = static_cast<std::int32_t>(ProductStrings.size());
  return true;
}

bool TVCPSportDevice::GetDeviceProductString(char*& TextPtr, std::int32_t DeviceNo) {
  if (DeviceNo < 0 || static_cast<std::size_t>(DeviceNo) >= ProductStrings.size()) {
    TextPtr = nullptr;
    return false;
  }
  // Handed out as stored: zero-terminated UTF-16 code units.
  TextPtr = reinterpret_cast<char*>(ProductStrings[static_cast<std::size_t>(DeviceNo)].data());
  return true;
}

bool TVCPSportDevice::Open(std::int32_t DeviceNo, std::int32_t Speed, std::uint32_t /*Extra*/) {
  // The port is opened exclusively, so the old one must be closed before the same number can be
  // opened again.
  Close();
  try {
    auto ComPort = std::make_unique<platform::SerialPort>();
    if (!ComPort->open(DeviceNo, Speed)) return false;
    return StartThreads(std::make_unique<TVCPLink>(std::move(ComPort)));
  } catch (const std::bad_alloc&) {
    return false;  // what was opened closes (and is restored) as it goes
  }
}

bool TVCPSportDevice::SetBaud(std::int32_t Baud) { return FThreads.SetBaud(Baud).value_or(false); }

}  // namespace sd
