// Exports that not every build of libquellon carries (transfers and firmware
// came later). They are looked up by name in the loaded library at run time,
// so the tool runs against any build and says plainly what is missing.
#pragma once

#include "quellon.h"

namespace quellon_tool {

using DownloadSamplesFn = SdBool(SPORTDEVICE_CALL*)(TQuellonHandle, TSampleInfo*, int32_t*);
using UploadSamplesFn = SdBool(SPORTDEVICE_CALL*)(TQuellonHandle, TSampleStoreInfo*, int32_t*);
using DownloadPrcFn = SdBool(SPORTDEVICE_CALL*)(TQuellonHandle, TPrcInfo*, int32_t*);
using DownloadClubFn = SdBool(SPORTDEVICE_CALL*)(TQuellonHandle, TClubPrcInfo*, int32_t*);
using WriteFirmwareFn = SdBool(SPORTDEVICE_CALL*)(TQuellonHandle, const uint8_t*, int32_t, const char*, int32_t*);

// The export `name` of the loaded libquellon, or null.
void* find_export(const char* name);

template <typename Fn>
Fn find_export_as(const char* name) {
  return reinterpret_cast<Fn>(find_export(name));
}

}  // namespace quellon_tool
