// The USB vendor library's entry points, status codes and constants, as the
// transport binds them. The device handle is pointer-sized. Generations 2 and
// 3 differ in SI_Read / SI_Write (generation 3 adds an overlapped-operation
// argument, always null here) and SI_Close (generation 2 takes the handle's
// address, generation 3 its value).
#pragma once

#include <cstdint>

#include "sportdevice/callconv.h"

namespace sd::usbxp {

using SI_STATUS = std::int32_t;
using SI_HANDLE = void*;

inline constexpr SI_STATUS SI_SUCCESS = 0x00;
inline constexpr SI_STATUS SI_INVALID_HANDLE = 0x01;
inline constexpr SI_STATUS SI_READ_ERROR = 0x02;
inline constexpr SI_STATUS SI_RX_QUEUE_NOT_READY = 0x03;
inline constexpr SI_STATUS SI_WRITE_ERROR = 0x04;
inline constexpr SI_STATUS SI_RESET_ERROR = 0x05;
inline constexpr SI_STATUS SI_INVALID_PARAMETER = 0x06;
inline constexpr SI_STATUS SI_INVALID_REQUEST_LENGTH = 0x07;
inline constexpr SI_STATUS SI_DEVICE_IO_FAILED = 0x08;
inline constexpr SI_STATUS SI_INVALID_BAUDRATE = 0x09;
inline constexpr SI_STATUS SI_FUNCTION_NOT_SUPPORTED = 0x0a;
inline constexpr SI_STATUS SI_GLOBAL_DATA_ERROR = 0x0b;
inline constexpr SI_STATUS SI_SYSTEM_ERROR_CODE = 0x0c;
inline constexpr SI_STATUS SI_READ_TIMED_OUT = 0x0d;
inline constexpr SI_STATUS SI_WRITE_TIMED_OUT = 0x0e;
inline constexpr SI_STATUS SI_DEVICE_NOT_FOUND = 0xff;

// Receive queue states of SI_CheckRXQueue.
inline constexpr std::uint32_t SI_RX_NO_OVERRUN = 0x00;
inline constexpr std::uint32_t SI_RX_EMPTY = 0x00;
inline constexpr std::uint32_t SI_RX_OVERRUN = 0x01;
inline constexpr std::uint32_t SI_RX_READY = 0x02;

// Flow-control mask codes of SI_SetFlowControl.
inline constexpr std::uint8_t SI_HELD_INACTIVE = 0x00;
inline constexpr std::uint8_t SI_HELD_ACTIVE = 0x01;
inline constexpr std::uint8_t SI_FIRMWARE_CONTROLLED = 0x02;
inline constexpr std::uint8_t SI_RECEIVE_FLOW_CONTROL = 0x02;
inline constexpr std::uint8_t SI_TRANSMIT_ACTIVE_SIGNAL = 0x03;
inline constexpr std::uint8_t SI_STATUS_INPUT = 0x00;
inline constexpr std::uint8_t SI_HANDSHAKE_LINE = 0x01;

// 8 data bits, no parity, 1 stop bit.
inline constexpr std::uint16_t SI_LINE_CONTROL_8N1 = 0x0800;

inline constexpr int SI_MAX_DEVICE_STRLEN = 256;
// SI_DEVICE_STRING: 257 16-bit units.
inline constexpr int SI_DEVICE_STRING_BYTES = 514;
// Devices the enumeration takes from the library at most.
inline constexpr std::uint32_t SI_MAX_DEVICES = 256;

// The vendor library's functions use the platform's standard convention (stdcall on 32-bit Windows).
extern "C" {
using SI_GetNumDevicesProc = SI_STATUS(SPORTDEVICE_CALL*)(std::uint32_t* NumDevices);
using SI_GetProductStringProc = SI_STATUS(SPORTDEVICE_CALL*)(std::uint32_t DeviceNum, void* DeviceString, std::uint32_t Flags);
using SI_OpenProc = SI_STATUS(SPORTDEVICE_CALL*)(std::uint32_t DeviceNum, SI_HANDLE* Handle);
using SI_Close2Proc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE* Handle);
using SI_Close3Proc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle);
using SI_Read2Proc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle, void* Buffer, std::uint32_t BytesToRead,
                                   std::uint32_t* BytesReturned);
using SI_Read3Proc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle, void* Buffer, std::uint32_t BytesToRead,
                                   std::uint32_t* BytesReturned, void* Overlapped);
using SI_Write2Proc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle, const void* Buffer, std::uint32_t BytesToWrite,
                                    std::uint32_t* BytesWritten);
using SI_Write3Proc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle, const void* Buffer, std::uint32_t BytesToWrite,
                                    std::uint32_t* BytesWritten, void* Overlapped);
using SI_SetTimeoutsProc = SI_STATUS(SPORTDEVICE_CALL*)(std::uint32_t ReadTimeout, std::uint32_t WriteTimeout);
using SI_CheckRXQueueProc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle, std::uint32_t* NumBytesInQueue,
                                          std::uint32_t* QueueStatus);
using SI_SetBaudRateProc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle, std::uint32_t BaudRate);
using SI_SetLineControlProc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle, std::uint16_t LineControl);
using SI_SetFlowControlProc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle, std::uint8_t CTS_MaskCode, std::uint8_t RTS_MaskCode,
                                            std::uint8_t DTR_MaskCode, std::uint8_t DSR_MaskCode,
                                            std::uint8_t DCD_MaskCode, std::int32_t FlowXonXoff);
using SI_FlushBuffersProc = SI_STATUS(SPORTDEVICE_CALL*)(SI_HANDLE Handle, std::uint8_t FlushTransmit, std::uint8_t FlushReceive);
}

}  // namespace sd::usbxp
