// The two generations of the vendor library's read, write and close calls.
#pragma once

#include "transport/usb/usbxp_link.h"

namespace sd {

// Generation 2: SI_Read / SI_Write with four arguments, SI_Close given the handle's address.
class TUSBXp2Link final : public TUSBXpLink {
 public:
  using TUSBXpLink::TUSBXpLink;
  ~TUSBXp2Link() override { release(); }

 protected:
  usbxp::SI_STATUS CustomDLLRead(usbxp::SI_HANDLE cyHandle, void* lpBuffer, std::uint32_t dwBytesToRead,
                                 std::uint32_t* lpdwBytesReturned) override;
  usbxp::SI_STATUS CustomDLLWrite(usbxp::SI_HANDLE cyHandle, const void* lpBuffer, std::uint32_t dwBytesToWrite,
                                  std::uint32_t* lpdwBytesWritten) override;
  usbxp::SI_STATUS CustomDLLClose(usbxp::SI_HANDLE& cyHandle) override;
};

// Generation 3: SI_Read / SI_Write with a fifth, null, overlapped argument, SI_Close given the handle.
class TUSBXp3Link final : public TUSBXpLink {
 public:
  using TUSBXpLink::TUSBXpLink;
  ~TUSBXp3Link() override { release(); }

 protected:
  usbxp::SI_STATUS CustomDLLRead(usbxp::SI_HANDLE cyHandle, void* lpBuffer, std::uint32_t dwBytesToRead,
                                 std::uint32_t* lpdwBytesReturned) override;
  usbxp::SI_STATUS CustomDLLWrite(usbxp::SI_HANDLE cyHandle, const void* lpBuffer, std::uint32_t dwBytesToWrite,
                                  std::uint32_t* lpdwBytesWritten) override;
  usbxp::SI_STATUS CustomDLLClose(usbxp::SI_HANDLE& cyHandle) override;
};

}  // namespace sd
