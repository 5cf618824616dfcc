// The names libquellon.so exports: exactly the active names of exports.txt,
// all of them in the interface's table of 90 names with their ordinals, and
// every one resolvable by name when the library is loaded at run time.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <cctype>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "platform/test/elf_symbols.h"

namespace {

// The complete export table: name -> ordinal.
const std::map<std::string, int>& FullTable() {
  static const std::map<std::string, int> table = [] {
    // Position gives the ordinal, starting at 1, so the order must not change. The null keeps slot
    // 28 empty: WriteFirmware is 27, ResetTillBootMan 29 and NewInstance 91.
    const char* names[] = {
        "SetProductionInfoString", "GetProductionInfoString", "SetChargerMode", "SetBatteryChargeLevel",
        "SetBatteryVoltageOffset", "GetBatteryVoltageOffset", "SetBatteryCapacity", "GetBatteryCapacity",
        "GetBatteryStatus", "WriteAVRFirmware", "DeviceBootManForceLoad", "DeviceBootManForceHold",
        "SendDeviceModuleMessageWithCustomTimeout", "SendDeviceModuleMessage", "SetDeviceDynamicParamFloat",
        "SetDeviceDynamicParamInt", "GetDeviceDynamicParam", "GetDeviceParams", "SetDeviceParams",
        "GetDeviceTiltCalibration", "GetDeviceHardwareTypeID", "ResetDeviceTillBootMan", "ResetDevice",
        "GetDeviceKelbryInfo", "GetDeviceState", "SetDeviceBaudRate", "WriteFirmware", nullptr /* 28 */,
        "ResetTillBootMan", "BootManForceLoad", "BootManForceHold", "GetIFInfo", "ResetRadar", "SetPauseFlag",
        "SetAbort", "GetModelCoef", "SetModelCoef", "GetTilt", "SetTilt", "GetTiltCalibration", "GetFMSpinResult",
        "DownloadClub", "DownloadPrc", "UploadSamples", "DownloadSamplesFast", "DownloadSamples", "GetLastShot",
        "GetRadarVersion", "TestSelf", "ExamineEnvironment", "GetSportMode", "SetSportMode", "SetParams",
        "GetParams", "SetDynamicParamFloat", "SetDynamicParamInt", "GetDynamicParam", "GetDetectionMode",
        "SetDetectionMode", "GetHittingLocation", "SetHittingLocation", "GetKelbryInfo", "Reprocess", "Disarm",
        "Arm", "GetRadarState", "NotifyUSBDevicesChanged", "SetTargetID", "SetDSPBaudRate", "SetCommsBaudRate",
        "CloseComms", "OpenComms", "OpenTCPComms", "SetCommsBlockingWriteErrorCallback",
        "SetCommsReadErrorCallback", "SetFMSpinCallback", "SetRealtimeProductionTestDataCallback",
        "SetIncrementalRealtimePrcCallback", "SetRealtimePrcCallback", "SetStatusCallback",
        "SetDeviceModuleReplyCallback", "SetTextCallback", "SetMessageCallback", "SetClubPrcCallback",
        "SetTrigger2Callback", "SetTriggerCallback", "GetDeviceProductString", "GetNumDevices", "ErrorText",
        "DisposeInstance", "NewInstance"};
    std::map<std::string, int> t;
    int ordinal = 1;
    for (const char* n : names) {
      if (n != nullptr) t[n] = ordinal;
      // Counts the empty slot as well; skipping it would shift every later ordinal down by one.
      ++ordinal;
    }
    return t;
  }();
  return table;
}

struct ListedName {
  std::string name;
  int ordinal;
  bool active;
};

// A file that cannot be opened gives an empty list, which the count of 90 in the list test then
// catches.
std::vector<ListedName> ReadExportsList() {
  std::ifstream in(QUELLON_EXPORTS_FILE);
  std::vector<ListedName> out;
  // Lines "Name # ordinal", or "#-Name # ordinal" for a name not exported yet.
  std::string line;
  while (std::getline(in, line)) {
    // Only the "#-" prefix marks a name as inactive. "#-Arm # 65" loses two characters and then
    // parses like an active line.
    const bool active = line.rfind("#-", 0) != 0;
    std::istringstream fields(active ? line : line.substr(2));
    std::string name, hash;
    int ordinal = 0;
    // Ordinary comments and blank lines drop out here without an error. A malformed entry does
    // too, and shows up as a count below 90.
    if (!(fields >> name >> hash >> ordinal) || hash != "#") continue;
    // Rejects a comment such as "# # 5", which has the right three fields but no name. The cast is
    // needed because isalpha is undefined for negative char values.
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) continue;
    out.push_back({name, ordinal, active});
  }
  return out;
}

// The map merges equal keys, so a name entered twice would make the size fall short.
TEST(ExportTable, TheFullTableHasNinetyNames) { EXPECT_EQ(FullTable().size(), 90u); }

TEST(ExportTable, ListNamesBelongToTheTableWithTheirOrdinals) {
  const std::vector<ListedName> listed = ReadExportsList();
  EXPECT_EQ(listed.size(), 90u);  // active and later names together
  for (const ListedName& n : listed) {
    auto it = FullTable().find(n.name);
    // Fatal, because the next line dereferences the iterator.
    ASSERT_NE(it, FullTable().end()) << n.name;
    EXPECT_EQ(it->second, n.ordinal) << n.name;
  }
}

TEST(ExportTable, LibraryExportsExactlyTheActiveNames) {
  std::set<std::string> active;
  for (const ListedName& n : ReadExportsList())
    if (n.active) active.insert(n.name);
  const std::set<std::string> exported = sd::testing::DefinedDynamicSymbols(QUELLON_LIBRARY_FILE);
  // Comparing whole sets catches both directions: an active name the library lacks, and a symbol
  // it exports without being listed.
  EXPECT_EQ(exported, active);
  for (const std::string& name : exported) EXPECT_TRUE(FullTable().count(name)) << name;

  // RTLD_NOW resolves the library's undefined symbols at load, so a missing one fails here and not
  // at a first call. RTLD_LOCAL keeps its names out of the global scope.
  void* lib = dlopen(QUELLON_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  // Must stop the test on null: dlsym with a null handle would search the symbols already loaded
  // in the process, not this library.
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const std::string& name : active) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
  dlclose(lib);
}

}  // namespace
