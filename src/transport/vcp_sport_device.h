// TVCPSportDevice: the device through the virtual COM port of its CP210x bridge.
//
// Threads and blocking: Open, Close, SetBaud and the enumeration run on the
// caller's thread; Open starts the reader and writer threads. Close waits for
// both (bounded: a write gives up after 1 ms per byte + 25 ms, and output the
// device does not take within that time is discarded before the port closes), except from one of their own callbacks, where
// it only asks them to stop (link_threads.h). GetNumDevices and
// GetDeviceProductString belong to the host's thread (the list is not locked).
#pragma once

#include <string>
#include <vector>

#include "transport/threaded_sport_device.h"

namespace sd {

class TVCPSportDevice : public TThreadedSportDevice {
 public:
  // sysfs_root: where the USB device tree is read for enumeration ("/sys"; tests use a fake tree).
  explicit TVCPSportDevice(TransportTag Tag, std::string sysfs_root = "/sys");
  ~TVCPSportDevice() override;

  // Entries "COM<n>: <interface name without its last 3 characters>" as UTF-16; StringFlags unused.
  bool GetNumDevices(std::int32_t& NumDevices, std::int32_t StringFlags) override;
  bool GetDeviceProductString(char*& TextPtr, std::int32_t DeviceNo) override;
  // DeviceNo: COM port number; Speed: baud rate, above 0; Extra unused. Exclusive, raw 8N1.
  bool Open(std::int32_t DeviceNo, std::int32_t Speed, std::uint32_t Extra) override;
  // Raw 8N1 at Baud, starting from the settings saved at open; false when closed or refused.
  bool SetBaud(std::int32_t Baud) override;

 private:
  std::vector<std::u16string> ProductStrings;
  std::string FSysfsRoot;
};

}  // namespace sd
