// One bound copy of the USB vendor library: the file loaded by name through
// the normal library search path and its twelve entry points, all or none.
//
// Shared (std::shared_ptr) between the transport and the link of an open
// device, so the library stays loaded until the last call into it is over,
// even when a link is released after its transport has gone.
#pragma once

#include <memory>
#include <string>

#include "platform/dynamic_library.h"
#include "transport/usb/usbxp_api.h"

namespace sd::usbxp {

class TUSBXpLibrary {
 public:
  // The bound library, or null when the file cannot be loaded or lacks an entry point.
  static std::shared_ptr<const TUSBXpLibrary> Load(const std::string& FileName);

  SI_GetNumDevicesProc DLLGetNumDevices = nullptr;
  SI_GetProductStringProc DLLGetProductString = nullptr;
  SI_OpenProc DLLOpen = nullptr;
  SI_SetLineControlProc DLLSetLineControl = nullptr;
  SI_SetFlowControlProc DLLSetFlowControl = nullptr;
  SI_SetBaudRateProc DLLSetBaudRate = nullptr;
  SI_SetTimeoutsProc DLLSetTimeouts = nullptr;
  SI_CheckRXQueueProc DLLCheckRXQueue = nullptr;
  SI_FlushBuffersProc DLLFlushBuffers = nullptr;
  // Their signatures depend on the generation.
  void* DLLRead = nullptr;
  void* DLLWrite = nullptr;
  void* DLLClose = nullptr;

 private:
  platform::DynamicLibrary Library;
};

}  // namespace sd::usbxp
