// The names libquellon.so exports: exactly the active names of exports.txt,
// all of them in the interface's table of 90 names with their ordinals, and
// every one resolvable by name when the library is loaded at run time.
#include <dlfcn.h>
#include <elf.h>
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

namespace {

// The complete export table: name -> ordinal.
const std::map<std::string, int>& FullTable() {
  static const std::map<std::string, int> table = [] {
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

std::vector<ListedName> ReadExportsList() {
  std::ifstream in(QUELLON_EXPORTS_FILE);
  std::vector<ListedName> out;
  // Lines "Name # ordinal", or "#-Name # ordinal" for a name not exported yet.
  std::string line;
  while (std::getline(in, line)) {
    const bool active = line.rfind("#-", 0) != 0;
    std::istringstream fields(active ? line : line.substr(2));
    std::string name, hash;
    int ordinal = 0;
    if (!(fields >> name >> hash >> ordinal) || hash != "#") continue;
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) continue;
    out.push_back({name, ordinal, active});
  }
  return out;
}

// Defined global and weak symbols of the ELF's dynamic symbol table.
std::set<std::string> DynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::set<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, bytes.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strtab = section(sh.sh_link);
    for (std::size_t k = 1; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, bytes.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      names.insert(bytes.data() + strtab.sh_offset + sym.st_name);
    }
  }
  return names;
}

TEST(ExportTable, TheFullTableHasNinetyNames) { EXPECT_EQ(FullTable().size(), 90u); }

TEST(ExportTable, ListNamesBelongToTheTableWithTheirOrdinals) {
  const std::vector<ListedName> listed = ReadExportsList();
  EXPECT_EQ(listed.size(), 90u);  // active and later names together
  for (const ListedName& n : listed) {
    auto it = FullTable().find(n.name);
    ASSERT_NE(it, FullTable().end()) << n.name;
    EXPECT_EQ(it->second, n.ordinal) << n.name;
  }
}

TEST(ExportTable, LibraryExportsExactlyTheActiveNames) {
  std::set<std::string> active;
  for (const ListedName& n : ReadExportsList())
    if (n.active) active.insert(n.name);
  const std::set<std::string> exported = DynamicSymbols(QUELLON_LIBRARY_FILE);
  EXPECT_EQ(exported, active);
  for (const std::string& name : exported) EXPECT_TRUE(FullTable().count(name)) << name;

  void* lib = dlopen(QUELLON_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const std::string& name : active) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
  dlclose(lib);
}

}  // namespace
