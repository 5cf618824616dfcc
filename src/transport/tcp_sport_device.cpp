#include "transport/tcp_sport_device.h"

#include <memory>
#include <new>

#include "platform/fault_injection.h"
#include "platform/tcp_socket.h"
#include "transport/tcp_link.h"

namespace sd {

namespace {
// Connects within the deadline (21 s; tests may shorten it); null on failure.
std::unique_ptr<platform::TcpSocket> ConnectSocket(std::uint32_t Address, std::uint16_t Port) {
  auto socket = std::make_unique<platform::TcpSocket>();
  const int shortened = platform::ConnectDeadlineOverrideMs();
  if (!socket->connect(Address, Port, shortened > 0 ? shortened : platform::TcpSocket::kConnectTimeoutMs))
    return nullptr;
  return socket;
}
}  // namespace

// The socket library needs no start or stop here.
TTCPSportDevice::TTCPSportDevice(TransportTag Tag) : TThreadedSportDevice(Tag) {}

TTCPSportDevice::~TTCPSportDevice() { Close(); }

bool TTCPSportDevice::GetNumDevices(std::int32_t& /*NumDevices*/, std::int32_t /*StringFlags*/) { return false; }

bool TTCPSportDevice::GetDeviceProductString(char*& /*TextPtr*/, std::int32_t /*DeviceNo*/) { return false; }

bool TTCPSportDevice::Open(std::int32_t DeviceNo, std::int32_t /*Speed*/, std::uint32_t Extra) {
  Close();
  try {
    auto Socket = ConnectSocket(Extra, static_cast<std::uint16_t>(static_cast<std::uint32_t>(DeviceNo) & 0xFFFFu));
    if (!Socket) return false;
    return StartThreads(std::make_unique<TTCPLink>(std::move(Socket)));
  } catch (const std::bad_alloc&) {
    return false;  // what was opened closes as it goes
  }
}

bool TTCPSportDevice::SetBaud(std::int32_t /*Baud*/) { return false; }

}  // namespace sd
