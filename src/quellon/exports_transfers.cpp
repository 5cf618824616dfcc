// Exports: raw sample download (block by block and streamed), sample upload,
// processed track and club track download.
#include "quellon.h"
#include "quellon/export_call.h"

using sd::TSportSensorCore;
using namespace sd::quellon;

extern "C" {

// Moves samples and processed tracks between the caller and the core. Every transfer is described
// by one structure, which must not be null and is handed to the core by reference. Downloads pass
// a structure the core may change, while UploadSamples takes a const one that it only reads. The
// structure has to stay alive and unchanged by other threads until the call returns.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadSamples(TQuellonHandle Handle, TSampleInfo* SampleInfo,
                                                           int32_t* RetErr) {
  if (SampleInfo == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.DownloadSamples(*SampleInfo, Err);
  });
}

// Accepts the same TSampleInfo as DownloadSamples, so a caller can switch between the two without
// preparing different data.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadSamplesFast(TQuellonHandle Handle, TSampleInfo* SampleInfo,
                                                               int32_t* RetErr) {
  if (SampleInfo == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.DownloadSamplesFast(*SampleInfo, Err);
  });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL UploadSamples(TQuellonHandle Handle,
                                                         const TSampleStoreInfo* SampleStoreInfo, int32_t* RetErr) {
  // Only the structure's own address is tested; what its fields contain is not looked at here.
  if (SampleStoreInfo == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr, [&](TSportSensorCore& Core, std::int32_t& Err) {
    return Core.UploadSamples(*SampleStoreInfo, Err);
  });
}

// PrcInfo and the TClubPrcInfo of DownloadClub are different types, so mixing up the two downloads
// fails to compile.
SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadPrc(TQuellonHandle Handle, TPrcInfo* PrcInfo, int32_t* RetErr) {
  if (PrcInfo == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.DownloadPrc(*PrcInfo, Err); });
}

SPORTDEVICE_EXPORT SdBool SPORTDEVICE_CALL DownloadClub(TQuellonHandle Handle, TClubPrcInfo* ClubInfo,
                                                        int32_t* RetErr) {
  // Refused before BoolCall, so a null ClubInfo starts no transfer.
  if (ClubInfo == nullptr) return NullArgument(RetErr);
  return BoolCall(Handle, RetErr,
                  [&](TSportSensorCore& Core, std::int32_t& Err) { return Core.DownloadClub(*ClubInfo, Err); });
}

}  // extern "C"
