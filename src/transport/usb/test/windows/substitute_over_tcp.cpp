// A substitute for the USB vendor library (generation 3, "SiUSBXp_v3_1.dll")
// for the Windows tests: the twelve SI_ entry points, stdcall and undecorated
// as the vendor's, with one device whose bytes go to and come from the native
// simulator over loopback TCP (the address in SPORTDEVICE_SIM_TCP). Built
// without SI_SetLineControl (SUBSTITUTE_WITHOUT_LINE_CONTROL) it is an
// incomplete library that the transport must refuse to bind.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "transport/usb/usbxp_api.h"

using namespace sd::usbxp;

namespace {

SOCKET device = INVALID_SOCKET;  // the one device while open
// It must not be null, because the transport takes a zero handle as a failed open. Calls that
// receive a handle compare it with this value.
const SI_HANDLE kHandle = reinterpret_cast<SI_HANDLE>(0x5A);

// Fails when the variable is unset or has no colon. The text after the last colon is the port, the
// text before it a numeric IPv4 address, since inet_addr resolves no host names. A text ending in
// ":4000" gives port 4000, stored in network byte order.
bool sim_address(sockaddr_in& address) {
  const char* text = std::getenv("SPORTDEVICE_SIM_TCP");
  if (text == nullptr) return false;
  const std::string s = text;
  const auto colon = s.rfind(':');
  if (colon == std::string::npos) return false;
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(s.c_str() + colon + 1)));
  address.sin_addr.s_addr = inet_addr(s.substr(0, colon).c_str());
  return true;
}

// FIONREAD tells how many bytes can be read without waiting. A closed device or a failed query
// counts as 0, so callers need no error path.
u_long queued() {
  u_long n = 0;
  if (device == INVALID_SOCKET || ioctlsocket(device, FIONREAD, &n) != 0) return 0;
  return n;
}

}  // namespace

// C linkage keeps C++ name mangling out of the exports, which are looked up by name.
#define SUBSTITUTE_EXPORT extern "C" __declspec(dllexport)

// The device is listed whenever the address can be parsed. No connection is tried here, so a
// listed device can still fail to open.
SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_GetNumDevices(std::uint32_t* NumDevices) {
  sockaddr_in address;
  if (NumDevices == nullptr) return SI_INVALID_PARAMETER;
  *NumDevices = sim_address(address) ? 1 : 0;
  return SI_SUCCESS;
}

SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_GetProductString(std::uint32_t DeviceNum, void* DeviceString,
                                                          std::uint32_t /*Flags*/) {
  if (DeviceNum != 0 || DeviceString == nullptr) return SI_DEVICE_NOT_FOUND;
  // The text takes 18 bytes with its terminator, well within the 514 that the transport's device
  // string holds.
  std::strcpy(static_cast<char*>(DeviceString), "Radar on loopback");
  return SI_SUCCESS;
}

SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_Open(std::uint32_t DeviceNum, SI_HANDLE* Handle) {
  sockaddr_in address;
  // There is one socket for the whole library, so a second open is refused until the first is
  // closed.
  if (Handle == nullptr || DeviceNum != 0 || device != INVALID_SOCKET || !sim_address(address))
    return SI_DEVICE_NOT_FOUND;
  WSADATA data;
  // Each successful open leaves one WSAStartup outstanding, which SI_Close balances with
  // WSACleanup. The failure path below balances its own.
  WSAStartup(MAKEWORD(2, 2), &data);
  device = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (connect(device, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(device);
    // Resetting the variable lets a later open try again, since SI_Open refuses while it holds a
    // socket.
    device = INVALID_SOCKET;
    WSACleanup();
    return SI_DEVICE_NOT_FOUND;
  }
  *Handle = kHandle;
  return SI_SUCCESS;
}

SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_Close(SI_HANDLE Handle) {
  // After a close the socket is invalid, so closing again returns an error and does not call
  // WSACleanup a second time.
  if (Handle != kHandle || device == INVALID_SOCKET) return SI_INVALID_HANDLE;
  closesocket(device);
  device = INVALID_SOCKET;
  WSACleanup();
  return SI_SUCCESS;
}

// Timeouts of 0 ms: a read takes what has arrived and never waits.
SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_Read(SI_HANDLE Handle, void* Buffer, std::uint32_t BytesToRead,
                                              std::uint32_t* BytesReturned, void* Overlapped) {
  if (Handle != kHandle || device == INVALID_SOCKET || BytesReturned == nullptr) return SI_INVALID_HANDLE;
  // Overlapped operation is not offered, so the extra generation-3 argument must be null.
  if (Overlapped != nullptr) return SI_INVALID_PARAMETER;
  *BytesReturned = 0;
  // The socket is a blocking one, so recv runs only when bytes are waiting. With 5 waiting and 64
  // wanted it asks for 5; with 100 waiting it asks for 64, and the rest stays for the next read.
  const u_long waiting = queued();
  // An idle line is reported as a timeout, which the transport does not treat as an error.
  if (waiting == 0) return SI_READ_TIMED_OUT;
  const int n = recv(device, static_cast<char*>(Buffer), static_cast<int>(std::min<u_long>(waiting, BytesToRead)), 0);
  if (n <= 0) return SI_READ_ERROR;
  *BytesReturned = static_cast<std::uint32_t>(n);
  return SI_SUCCESS;
}

SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_Write(SI_HANDLE Handle, const void* Buffer, std::uint32_t BytesToWrite,
                                               std::uint32_t* BytesWritten, void* Overlapped) {
  if (Handle != kHandle || device == INVALID_SOCKET || BytesWritten == nullptr) return SI_INVALID_HANDLE;
  if (Overlapped != nullptr) return SI_INVALID_PARAMETER;
  // The count that send accepted is passed back as it is, so the caller can compare it with the
  // length it asked for.
  const int n = send(device, static_cast<const char*>(Buffer), static_cast<int>(BytesToWrite), 0);
  if (n < 0) return SI_WRITE_ERROR;
  *BytesWritten = static_cast<std::uint32_t>(n);
  return SI_SUCCESS;
}

// Nothing is stored, because reads here return at once whatever the timeout.
SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_SetTimeouts(std::uint32_t, std::uint32_t) { return SI_SUCCESS; }

// The state follows from the byte count alone: ready above 0, otherwise empty. An overrun is never
// reported, so the transport's flush path is not exercised through this library.
SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_CheckRXQueue(SI_HANDLE Handle, std::uint32_t* NumBytesInQueue,
                                                      std::uint32_t* QueueStatus) {
  if (Handle != kHandle || device == INVALID_SOCKET || NumBytesInQueue == nullptr || QueueStatus == nullptr)
    return SI_INVALID_HANDLE;
  *NumBytesInQueue = queued();
  *QueueStatus = *NumBytesInQueue > 0 ? SI_RX_READY : SI_RX_EMPTY;
  return SI_SUCCESS;
}

// A TCP link has no baud rate. Only the handle is checked, and the same goes for line and flow
// control below.
SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_SetBaudRate(SI_HANDLE Handle, std::uint32_t) {
  return Handle == kHandle ? SI_SUCCESS : SI_INVALID_HANDLE;
}

#if !defined(SUBSTITUTE_WITHOUT_LINE_CONTROL)
SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_SetLineControl(SI_HANDLE Handle, std::uint16_t) {
  return Handle == kHandle ? SI_SUCCESS : SI_INVALID_HANDLE;
}
#endif

SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_SetFlowControl(SI_HANDLE Handle, std::uint8_t, std::uint8_t, std::uint8_t,
                                                        std::uint8_t, std::uint8_t, std::int32_t) {
  return Handle == kHandle ? SI_SUCCESS : SI_INVALID_HANDLE;
}

// Nothing is discarded: bytes already waiting in the socket can still be read after a flush.
SUBSTITUTE_EXPORT SI_STATUS __stdcall SI_FlushBuffers(SI_HANDLE Handle, std::uint8_t, std::uint8_t) {
  return Handle == kHandle ? SI_SUCCESS : SI_INVALID_HANDLE;
}
