// TTCPSportDevice: the device over a TCP connection (this side is the client).
//
// Threads and blocking: Open connects on the caller's thread (waiting at most
// 21 s for a peer that does not answer), then starts the reader and writer
// threads. Close shuts the socket down first, so it returns promptly even when
// the peer has stopped reading; from one of the transport's own callbacks it
// only asks the threads to stop (link_threads.h). Sends never raise SIGPIPE.
// There is no enumeration and no baud rate on this link.
#pragma once

#include <cstdint>

#include "transport/threaded_sport_device.h"

namespace sd {

class TTCPSportDevice : public TThreadedSportDevice {
 public:
  explicit TTCPSportDevice(TransportTag Tag);
  ~TTCPSportDevice() override;

  // False; NumDevices and TextPtr are left untouched.
  bool GetNumDevices(std::int32_t& NumDevices, std::int32_t StringFlags) override;
  bool GetDeviceProductString(char*& TextPtr, std::int32_t DeviceNo) override;
  // DeviceNo: TCP port in network byte order (low 16 bits); Speed unused;
  // Extra: IPv4 address in network byte order.
  bool Open(std::int32_t DeviceNo, std::int32_t Speed, std::uint32_t Extra) override;
  bool SetBaud(std::int32_t Baud) override;
};

}  // namespace sd
