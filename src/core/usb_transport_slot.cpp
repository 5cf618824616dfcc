#include "core/usb_transport_slot.h"

namespace sd {
namespace {

// Stand-in for the generation-3 USB transport: present, never open.
class TUSBXp3Unavailable final : public TSportDevice {
 public:
  explicit TUSBXp3Unavailable(TransportTag Tag) : TSportDevice(Tag) {}

  bool GetNumDevices(std::int32_t& /*NumDevices*/, std::int32_t /*StringFlags*/) override { return false; }
  bool GetDeviceProductString(char*& TextPtr, std::int32_t /*DeviceNo*/) override {
    TextPtr = nullptr;
    return false;
  }
  bool Open(std::int32_t /*DeviceNo*/, std::int32_t /*Speed*/, std::uint32_t /*Extra*/) override { return false; }
  bool SetBaud(std::int32_t /*Baud*/) override { return false; }
  void Close() override {}
  bool IsOpen() override { return false; }
  bool SendMessage(const TRadarMessage* /*RadarMessage*/) override { return false; }
  bool SendMessageBlocking(const TRadarMessage* /*RadarMessage*/) override { return NotOpen(); }
  bool SendRawBlocking(const std::uint8_t* /*Data*/, std::uint32_t /*Count*/) override { return NotOpen(); }

 private:
  bool NotOpen() {
    if (FOnCommsBlockingWriteError != nullptr) FOnCommsBlockingWriteError(0, FTag);
    return false;
  }
};

}  // namespace

bool QueryUSBDriverMajorVersion(int& /*Major*/) { return false; }

std::unique_ptr<TSportDevice> CreateUSBXpSportDevice(TransportTag Tag) {
  // Generation 2 would be chosen when QueryUSBDriverMajorVersion gives 2; both
  // generations are the stand-in until the USB link exists.
  int major = 0;
  (void)QueryUSBDriverMajorVersion(major);
  return std::make_unique<TUSBXp3Unavailable>(Tag);
}

}  // namespace sd
