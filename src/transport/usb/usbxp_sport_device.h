// TUSBXpSportDevice: the device through the USB vendor library, which drives
// the radar's USB bridge (10c4:ea61) directly. Two generations of the library
// exist; TUSBXp2SportDevice and TUSBXp3SportDevice bind one each.
//
// The library is bound when the transport is constructed (by file name,
// through the normal library search path; all twelve entry points or none)
// and released when it is destroyed. An unbound transport exists but cannot
// open or enumerate.
//
// Threads and blocking: Open, Close, SetBaud and the enumeration run on the
// caller's thread; Open starts the shared reader and writer threads
// (link_threads.h) on a TUSBXpLink. Blocking sends report statuses 1, 4, 6
// and 7 through OnCommsBlockingWriteError on the caller's thread; other
// failures only return false. GetNumDevices and GetDeviceProductString belong
// to the host's thread (the list is not locked).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "transport/threaded_sport_device.h"
#include "transport/usb/usbxp_library.h"
#include "transport/usb/usbxp_link.h"

namespace sd {

class TUSBXpSportDevice : public TThreadedSportDevice {
 public:
  explicit TUSBXpSportDevice(TransportTag Tag) : TThreadedSportDevice(Tag) {}
  ~TUSBXpSportDevice() override;

  // Entry i is the library's product string of device i (8-bit text, as the
  // library wrote it); StringFlags is passed through as the library's string
  // selector. At most SI_MAX_DEVICES entries.
  bool GetNumDevices(std::int32_t& NumDevices, std::int32_t StringFlags) override;
  bool GetDeviceProductString(char*& TextPtr, std::int32_t DeviceNo) override;
  // DeviceNo: 0-based device index; Speed: baud rate; Extra unused. Sets the
  // rate, 8N1 and RTS held active; a refused setting closes the device again.
  bool Open(std::int32_t DeviceNo, std::int32_t Speed, std::uint32_t Extra) override;
  bool SetBaud(std::int32_t Baud) override;

  // Binds the library named by SiUSBXpDLLFileName (nothing when bound already).
  bool LoadDLL();
  void UnloadDLL();
  bool DLLLoaded() const { return FLibrary != nullptr; }

  virtual std::string SiUSBXpDLLFileName() const = 0;

 protected:
  // The generation's link for an opened device handle; it owns and closes the handle.
  virtual std::unique_ptr<TUSBXpLink> CreateLink(std::shared_ptr<const usbxp::TUSBXpLibrary> Library,
                                                 usbxp::SI_HANDLE DeviceHandle) = 0;
  bool BlockingWriteFailed(const LinkWriteResult& result) override;

 private:
  std::vector<std::string> ProductStrings;
  std::shared_ptr<const usbxp::TUSBXpLibrary> FLibrary;
};

// Generation 2 of the library, "libSiUSBXp_v2_4_2.so" ("SiUSBXp_v2_4_2.dll" on Windows).
class TUSBXp2SportDevice final : public TUSBXpSportDevice {
 public:
  explicit TUSBXp2SportDevice(TransportTag Tag) : TUSBXpSportDevice(Tag) { LoadDLL(); }
  std::string SiUSBXpDLLFileName() const override { return platform::shared_library_file_name("SiUSBXp_v2_4_2"); }

 protected:
  std::unique_ptr<TUSBXpLink> CreateLink(std::shared_ptr<const usbxp::TUSBXpLibrary> Library,
                                         usbxp::SI_HANDLE DeviceHandle) override;
};

// Generation 3 of the library, "libSiUSBXp_v3_1.so" ("SiUSBXp_v3_1.dll" on Windows).
class TUSBXp3SportDevice final : public TUSBXpSportDevice {
 public:
  explicit TUSBXp3SportDevice(TransportTag Tag) : TUSBXpSportDevice(Tag) { LoadDLL(); }
  std::string SiUSBXpDLLFileName() const override { return platform::shared_library_file_name("SiUSBXp_v3_1"); }

 protected:
  std::unique_ptr<TUSBXpLink> CreateLink(std::shared_ptr<const usbxp::TUSBXpLibrary> Library,
                                         usbxp::SI_HANDLE DeviceHandle) override;
};

}  // namespace sd
