/*
 * Forwards read, write and close to the entry points bound in Library(), with the argument list of
 * each generation. The stored pointers are cast to the generation's own signature just before the
 * call, so each link class must be used with a library of its own generation.
 */
#include "transport/usb/usbxp_generation_links.h"

namespace sd {

using namespace usbxp;

SI_STATUS TUSBXp2Link::CustomDLLRead(SI_HANDLE cyHandle, void* lpBuffer, std::uint32_t dwBytesToRead,
                                     std::uint32_t* lpdwBytesReturned) {
  return reinterpret_cast<SI_Read2Proc>(Library().DLLRead)(cyHandle, lpBuffer, dwBytesToRead, lpdwBytesReturned);
}

SI_STATUS TUSBXp2Link::CustomDLLWrite(SI_HANDLE cyHandle, const void* lpBuffer, std::uint32_t dwBytesToWrite,
                                      std::uint32_t* lpdwBytesWritten) {
  return reinterpret_cast<SI_Write2Proc>(Library().DLLWrite)(cyHandle, lpBuffer, dwBytesToWrite, lpdwBytesWritten);
}

SI_STATUS TUSBXp2Link::CustomDLLClose(SI_HANDLE& cyHandle) {
  // Generation 2 takes the handle's address, so the library works on the caller's own variable.
  const SI_STATUS status = reinterpret_cast<SI_Close2Proc>(Library().DLLClose)(&cyHandle);
  // The handle is cleared even when the close fails, so it cannot be used or closed again. The
  // status still tells the caller.
  cyHandle = nullptr;
  return status;
}

SI_STATUS TUSBXp3Link::CustomDLLRead(SI_HANDLE cyHandle, void* lpBuffer, std::uint32_t dwBytesToRead,
                                     std::uint32_t* lpdwBytesReturned) {
  // The null overlapped pointer asks for a plain synchronous read.
  return reinterpret_cast<SI_Read3Proc>(Library().DLLRead)(cyHandle, lpBuffer, dwBytesToRead, lpdwBytesReturned,
                                                            nullptr);
}

SI_STATUS TUSBXp3Link::CustomDLLWrite(SI_HANDLE cyHandle, const void* lpBuffer, std::uint32_t dwBytesToWrite,
                                      std::uint32_t* lpdwBytesWritten) {
  return reinterpret_cast<SI_Write3Proc>(Library().DLLWrite)(cyHandle, lpBuffer, dwBytesToWrite, lpdwBytesWritten,
                                                              nullptr);
}

SI_STATUS TUSBXp3Link::CustomDLLClose(SI_HANDLE& cyHandle) {
  const SI_STATUS status = reinterpret_cast<SI_Close3Proc>(Library().DLLClose)(cyHandle);
  // Generation 3 received only a copy of the handle, so the caller's variable has to be cleared
  // here.
  cyHandle = nullptr;
  return status;
}

}  // namespace sd
