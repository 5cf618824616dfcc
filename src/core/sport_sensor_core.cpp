// Creation and destruction of a core, its connection handling, the callback
// setters and the forwarders of link errors.
#include "core/sport_sensor_core.h"

#include "core/command.h"
#include "core/usb_transport_slot.h"
#include "platform/device_driver_version.h"
#include "platform/tcp_socket.h"
#include "protocol/wire_encoding.h"
#include "transport/tcp_sport_device.h"
#include "transport/vcp_sport_device.h"

namespace sd {

TSportSensorCore::TSportSensorCore(std::int32_t Tag) : FTag(Tag) {
  USBXpSportDevice = CreateUSBXpSportDevice(SlotTag(USBSlot));
  // Port enumeration reads the same device tree as the driver-version query.
  VCPSportDevice = std::make_unique<TVCPSportDevice>(SlotTag(VCPSlot), platform::SysfsRoot());
  TCPSportDevice = std::make_unique<TTCPSportDevice>(SlotTag(TCPSlot));
  USBSlot = {this, USBXpSportDevice.get()};
  VCPSlot = {this, VCPSportDevice.get()};
  TCPSlot = {this, TCPSportDevice.get()};

  USBXpSportDevice->SetOnMessageReceived(&SportDeviceMessageReceived);
  USBXpSportDevice->SetOnCommsReadError(&SportDeviceCommsReadError);
  USBXpSportDevice->SetOnCommsBlockingWriteError(&SportDeviceCommsBlockingWriteError);
  VCPSportDevice->SetOnMessageReceived(&SportDeviceMessageReceived);
  VCPSportDevice->SetOnCommsReadError(&SportDeviceLinkLost);
  TCPSportDevice->SetOnMessageReceived(&SportDeviceMessageReceived);
  TCPSportDevice->SetOnCommsReadError(&SportDeviceLinkLost);
}

TSportSensorCore::~TSportSensorCore() {
  // Each transport closes itself (joining its threads) before it goes; no
  // lock of the core is held meanwhile, so a running dispatcher can finish.
  TCPSportDevice.reset();
  VCPSportDevice.reset();
  USBXpSportDevice.reset();
}

bool TSportSensorCore::CreatedOK() const { return USBXpSportDevice != nullptr && VCPSportDevice != nullptr; }

// ---- Connection ---------------------------------------------------------------

void TSportSensorCore::CloseActiveLocked() {
  if (SportDevice != nullptr) SportDevice->Close();
  SportDevice = nullptr;
}

void TSportSensorCore::ReopeningLocked(TSportDevice& Device) {
  // A link closed from inside its callback is joined here (we are not one of
  // its threads), so nothing of it is delivered after the mark goes.
  Device.Close();
  std::lock_guard<std::recursive_mutex> lock(CritSec);
  if (ClosedInCallback == &Device) ClosedInCallback = nullptr;
}

bool TSportSensorCore::OpenComms(const TCommInfo& CommInfo, std::int32_t& RetErr) {
  // From a callback (also a progress callback on a long operation's thread,
  // which holds CritSec): closing the old link would wait for its reader.
  if (InOwnCallback() || OnOwnLongOperationThread()) {
    RetErr = errPortNotOpened;
    return false;
  }
  std::lock_guard<std::mutex> comms(CommsMutex);
  CloseActiveLocked();
  TargetID.store(CommInfo.TargetID);
  TSportDevice* Selected = nullptr;
  std::int32_t Index = 0;
  if (CommInfo.DeviceNo > 0) {
    Selected = VCPSportDevice.get();
    Index = CommInfo.DeviceNo;
  } else if (CommInfo.DeviceNo < 0) {
    Selected = USBXpSportDevice.get();
    Index = -(CommInfo.DeviceNo + 1);  // -1 is device 0; no overflow at INT32_MIN
  }
  if (Selected != nullptr) ReopeningLocked(*Selected);
  if (Selected == nullptr || !Selected->Open(Index, CommInfo.BaudRate, 0)) {
    RetErr = errPortNotOpened;
    return false;
  }
  SportDevice = Selected;
  return true;
}

bool TSportSensorCore::OpenTCPComms(std::uint8_t NewTargetID, const char* Address, std::uint16_t Port,
                                    std::int32_t& RetErr) {
  if (InOwnCallback() || OnOwnLongOperationThread() || Address == nullptr) {
    RetErr = errPortNotOpened;
    return false;
  }
  std::lock_guard<std::mutex> comms(CommsMutex);
  CloseActiveLocked();
  TargetID.store(NewTargetID);
  ReopeningLocked(*TCPSportDevice);
  const std::uint32_t Ip = platform::parse_ipv4_address(Address);
  const std::uint16_t NetPort = platform::host_to_network_u16(Port);
  // Not an address (also the broadcast address, which no radar has).
  if (Ip == platform::kInvalidIpv4Address || !TCPSportDevice->Open(static_cast<std::int32_t>(NetPort), 0, Ip)) {
    RetErr = errPortNotOpened;
    return false;
  }
  SportDevice = TCPSportDevice.get();
  return true;
}

void TSportSensorCore::CloseComms() {
  EndLongOperationForClose();
  if (InOwnDispatcher()) {
    // A host thread may hold CommsMutex while it waits for this very thread.
    CloseFromOwnCallback();
    return;
  }
  if (InOwnCallback()) {
    // The blocking-write error callback: this thread holds CommsMutex.
    CloseAfterSend = true;
    return;
  }
  if (OnOwnLongOperationThread()) {
    // A progress callback of the operation, which holds CritSec: joining the
    // reader now could wait for a message the reader waits to dispatch.
    CloseWhenOperationEnds.store(true);
    return;
  }
  std::lock_guard<std::mutex> comms(CommsMutex);
  CloseActiveLocked();
}

bool TSportSensorCore::SetCommsBaudRate(std::int32_t BaudRate, std::int32_t& /*RetErr*/) {
  // The reader holds the lock that SetBaud needs (and may wait for CritSec), or this thread CommsMutex.
  if (InOwnCallback() || OnOwnLongOperationThread()) return false;
  std::lock_guard<std::mutex> comms(CommsMutex);
  return SportDevice != nullptr && SportDevice->SetBaud(BaudRate);
}

bool TSportSensorCore::SetRadarBaudRate(std::int32_t BaudRate, std::int32_t& RetErr) {
  return SetDeviceBaudRate(BaudRate, TargetID.load(), RetErr);
}

bool TSportSensorCore::SetDeviceBaudRate(std::int32_t BaudRate, std::int32_t DeviceID, std::int32_t& RetErr) {
  std::uint8_t Rate[3];
  set_INT24(Rate, BaudRate);
  return SimpleCommand(*this, RetErr, MSG_BAUD, Rate, 3, WAITING_FOR_ACK, STD_RESPONSE_TIME_MS, nullptr,
                       DeviceID & 0xFF);
}

std::uint8_t TSportSensorCore::SetTargetID(std::uint8_t NewTargetID) { return TargetID.exchange(NewTargetID); }

bool TSportSensorCore::GetNumDevices(std::int32_t& NumDevices, std::int32_t StringFlags) {
  if (InOwnCallback()) return false;
  std::lock_guard<std::mutex> comms(CommsMutex);
  EnumSportDevice = StringFlags < 0 ? VCPSportDevice.get() : USBXpSportDevice.get();
  return EnumSportDevice->GetNumDevices(NumDevices, StringFlags);
}

bool TSportSensorCore::GetDeviceProductString(char*& TextPtr, std::int32_t DeviceNo) {
  if (InOwnCallback()) return false;
  std::lock_guard<std::mutex> comms(CommsMutex);
  return EnumSportDevice != nullptr && EnumSportDevice->GetDeviceProductString(TextPtr, DeviceNo);
}

// ---- Callback setters ----------------------------------------------------------

#define SD_CORE_SETTER(Setter, Field, Type)         \
  void TSportSensorCore::Setter(Type Value) {       \
    std::lock_guard<std::recursive_mutex> lock(CritSec); \
    Field = Value;                                  \
  }

SD_CORE_SETTER(SetOnResultAvailable, FOnResultAvailable, TTriggerCallback)
SD_CORE_SETTER(SetOnResult2Available, FOnResult2Available, TTrigger2Callback)
SD_CORE_SETTER(SetOnClubPrcUpdated, FOnClubPrcUpdated, TClubPrcCallback)
SD_CORE_SETTER(SetOnMessage, FOnMessage, TMessageCallback)
SD_CORE_SETTER(SetOnText, FOnText, TTextCallback)
SD_CORE_SETTER(SetOnDeviceModuleReply, FOnDeviceModuleTextReply, TTextCallback)
SD_CORE_SETTER(SetOnStatus, FOnStatus, TStatusCallback)
SD_CORE_SETTER(SetOnRealtimePrcUpdated, FOnRealtimePrcUpdated, TRealtimePrcCallback)
SD_CORE_SETTER(SetOnIncrementalRealtimePrcUpdated, FOnIncrementalRealtimePrcUpdated,
               TIncrementalRealtimePrcCallback)
SD_CORE_SETTER(SetOnRealtimeProductionTestDataAvailable, FOnRealtimeProductionTestDataAvailable,
               TRealtimeProductionTestDataCallback)
SD_CORE_SETTER(SetOnFMSpinAvailable, FOnFMSpinAvailable, TFMspinCallback)
SD_CORE_SETTER(SetOnCommsReadError, FOnCommsReadError, ::TCommsErrorCallback)
SD_CORE_SETTER(SetOnCommsBlockingWriteError, FOnCommsBlockingWriteError, ::TCommsErrorCallback)

#undef SD_CORE_SETTER

// ---- Transport entry points ------------------------------------------------------

void TSportSensorCore::SportDeviceMessageReceived(const TRadarMessage* RadarMessage, TransportTag Tag) {
  auto* Slot = reinterpret_cast<TTransportSlot*>(Tag);
  if (Slot == nullptr || Slot->Core == nullptr || RadarMessage == nullptr) return;
  Slot->Core->ProcessRadarMessage(*RadarMessage, Slot->Device);
}

void TSportSensorCore::SportDeviceCommsReadError(std::int32_t ErrorCode, TransportTag Tag) {
  auto* Slot = reinterpret_cast<TTransportSlot*>(Tag);
  if (Slot == nullptr || Slot->Core == nullptr) return;
  TSportSensorCore& Core = *Slot->Core;
  // On the reader thread: calls from the callback are those of any callback.
  TCallbackScope Scope(&Core, Slot->Device);
  std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
  if (Core.Retired || Core.ClosedInCallback == Slot->Device) return;
  if (Core.FOnCommsReadError != nullptr) Core.FOnCommsReadError(ErrorCode, Core.FTag);
  // A lost link answers nothing more: a request waiting on it ends now (errTxFail).
  if (Slot->Device != nullptr && Slot->Device->LinkLost()) {
    Core.ResponseReceived.Set();
    Core.FastTransferChanged.Set();
  }
}

void TSportSensorCore::SportDeviceLinkLost(std::int32_t ErrorCode, TransportTag Tag) {
  // Framing errors (negative) of these links stay internal; what remains is the loss (0).
  if (ErrorCode >= 0) SportDeviceCommsReadError(ErrorCode, Tag);
}

void TSportSensorCore::SportDeviceCommsBlockingWriteError(std::int32_t ErrorCode, TransportTag Tag) {
  auto* Slot = reinterpret_cast<TTransportSlot*>(Tag);
  if (Slot == nullptr || Slot->Core == nullptr) return;
  TSportSensorCore& Core = *Slot->Core;
  std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
  if (Core.FOnCommsBlockingWriteError != nullptr) Core.FOnCommsBlockingWriteError(ErrorCode, Core.FTag);
}

}  // namespace sd
