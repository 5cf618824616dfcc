/*
 * Lists the devices the bound vendor library reports, opens one by index and hands it to the
 * shared reader and writer threads. Everything but closing needs the library bound first. Open
 * passes ownership along in steps: the link takes the handle, then StartThreads takes the link.
 * The two generations differ here only in the link that CreateLink makes.
 */
#include "transport/usb/usbxp_sport_device.h"

#include <cstring>
#include <new>

#include "transport/usb/usbxp_generation_links.h"

namespace sd {

using namespace usbxp;

// Close has to run in this body: once a base destructor runs, this class's members and overrides
// are gone.
TUSBXpSportDevice::~TUSBXpSportDevice() {
  Close();
  UnloadDLL();
}

bool TUSBXpSportDevice::LoadDLL() {
  if (DLLLoaded()) return true;
  FLibrary = TUSBXpLibrary::Load(SiUSBXpDLLFileName());
  return DLLLoaded();
}

// A link still open keeps its own reference; the library goes with the last one.
void TUSBXpSportDevice::UnloadDLL() { FLibrary.reset(); }

bool TUSBXpSportDevice::GetNumDevices(std::int32_t& NumDevices, std::int32_t StringFlags) {
  // Set before the early returns, so a failed call reports 0 devices.
  NumDevices = 0;
  if (!DLLLoaded()) return false;
  std::uint32_t count = 0;
  if (FLibrary->DLLGetNumDevices(&count) != SI_SUCCESS) return false;
  if (count > SI_MAX_DEVICES) count = SI_MAX_DEVICES;
  ProductStrings.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    char text[SI_DEVICE_STRING_BYTES] = {};
    if (FLibrary->DLLGetProductString(i, text, static_cast<std::uint32_t>(StringFlags)) != SI_SUCCESS) {
      // An empty entry keeps the list aligned with device numbers: if device 1 of three refuses
      // its string, entry 2 still belongs to device 2 and the count stays 3.
      ProductStrings.emplace_back();
      continue;
    }
    // Forcing zeros at the end bounds the text even if the library filled the whole array, so
    // strnlen finds at most SI_DEVICE_STRING_BYTES - 2 characters.
    text[SI_DEVICE_STRING_BYTES - 2] = '\0';
    text[SI_DEVICE_STRING_BYTES - 1] = '\0';
    ProductStrings.emplace_back(text, ::strnlen(text, SI_DEVICE_STRING_BYTES));
  }
  NumDevices = static_cast<std::int32_t>(ProductStrings.size());
  return true;
}

bool TUSBXpSportDevice::GetDeviceProductString(char*& TextPtr, std::int32_t DeviceNo) {
  if (DeviceNo < 0 || static_cast<std::size_t>(DeviceNo) >= ProductStrings.size()) {
    TextPtr = nullptr;
    return false;
  }
  // Points into the stored string, so it holds only until the next enumeration clears the list or
  // the transport is destroyed.
  TextPtr = ProductStrings[static_cast<std::size_t>(DeviceNo)].data();
  return true;
}

bool TUSBXpSportDevice::Open(std::int32_t DeviceNo, std::int32_t Speed, std::uint32_t /*Extra*/) {
  if (!DLLLoaded()) return false;
  // Runs before the index check, so a negative DeviceNo still closes the device that was open.
  Close();
  if (DeviceNo < 0) return false;
  // The link exists before the device is opened, so that once the handle is
  // there nothing can fail without closing it (dropping the link closes it).
  std::unique_ptr<TUSBXpLink> link;
  try {
    link = CreateLink(FLibrary, nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
  SI_HANDLE handle = nullptr;
  // A zero handle is no device, whatever the status says.
  if (FLibrary->DLLOpen(static_cast<std::uint32_t>(DeviceNo), &handle) != SI_SUCCESS || handle == nullptr)
    return false;
  // From here the link owns the handle, and each return below that drops the link also closes the
  // device.
  link->Adopt(handle);
  // The settings go out in this order and the first refusal skips the rest.
  if (FLibrary->DLLSetBaudRate(handle, static_cast<std::uint32_t>(Speed)) != SI_SUCCESS ||
      FLibrary->DLLSetLineControl(handle, SI_LINE_CONTROL_8N1) != SI_SUCCESS ||
      FLibrary->DLLSetFlowControl(handle, SI_STATUS_INPUT, SI_HELD_ACTIVE, SI_HELD_INACTIVE, SI_STATUS_INPUT,
                                  SI_STATUS_INPUT, 0) != SI_SUCCESS)
    return false;
  return StartThreads(std::move(link));
}

// No value from FThreads counts as a refusal.
bool TUSBXpSportDevice::SetBaud(std::int32_t Baud) { return FThreads.SetBaud(Baud).value_or(false); }

// The result is false for every code; the switch only decides whether the callback hears of it.
bool TUSBXpSportDevice::BlockingWriteFailed(const LinkWriteResult& result) {
  switch (result.code) {
    case SI_INVALID_HANDLE:
    case SI_WRITE_ERROR:
    case SI_INVALID_PARAMETER:
    case SI_INVALID_REQUEST_LENGTH:
      if (FOnCommsBlockingWriteError != nullptr) FOnCommsBlockingWriteError(result.code, FTag);
      break;
    default:
      break;  // timed out, device I/O failed ...: false without a callback
  }
  return false;
}

std::unique_ptr<TUSBXpLink> TUSBXp2SportDevice::CreateLink(std::shared_ptr<const TUSBXpLibrary> Library,
                                                           SI_HANDLE DeviceHandle) {
  // The moved reference becomes the link's own, which is what lets UnloadDLL run while a link is
  // still alive.
  return std::make_unique<TUSBXp2Link>(std::move(Library), DeviceHandle);
}

std::unique_ptr<TUSBXpLink> TUSBXp3SportDevice::CreateLink(std::shared_ptr<const TUSBXpLibrary> Library,
                                                           SI_HANDLE DeviceHandle) {
  return std::make_unique<TUSBXp3Link>(std::move(Library), DeviceHandle);
}

}  // namespace sd
