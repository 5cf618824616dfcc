/*
 * Looks up the version of the driver that fits a device, through SetupAPI. The class name must
 * first resolve to a GUID; then the device set is walked until a device's first hardware ID begins
 * with the wanted text, ignoring case. The first entry of that device's compatible-driver list
 * supplies a packed 64-bit version, which the second overload splits into four numbers. Both
 * overloads leave their outputs untouched when they return false.
 */
#include "platform/device_driver_version.h"

#include <algorithm>
#include <cctype>
#include <type_traits>
#include <vector>

#include "platform/win32/windows_api.h"
// After windows.h, which it builds on.
#include <setupapi.h>

namespace sd::platform {

namespace {

// SetupAPI checks the cbSize of each record against the layout it knows, so a different packing
// would make the calls fail. The driver record adds up to 4 + 4 + 4 + 3 * 256 + 8 + 8 = 796;
// aligning its last 64-bit field to 8 bytes would make it 800.
static_assert(sizeof(SP_DEVINFO_DATA) == 28 && sizeof(SP_DRVINFO_DATA_V2_A) == 796,
              "SetupAPI records as the 32-bit library lays them out");

// SetupAPI, bound at run time once per process and kept (the DLL imports
// nothing beyond the core system libraries).
struct SetupApi {
  using ClassGuidsFromNameA = BOOL(WINAPI*)(PCSTR, LPGUID, DWORD, PDWORD);
  using GetClassDevsA = HDEVINFO(WINAPI*)(const GUID*, PCSTR, HWND, DWORD);
  using EnumDeviceInfo = BOOL(WINAPI*)(HDEVINFO, DWORD, PSP_DEVINFO_DATA);
  using GetDeviceRegistryPropertyA = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD);
  using BuildDriverInfoList = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD);
  using EnumDriverInfoA = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, DWORD, PSP_DRVINFO_DATA_V2_A);
  using DestroyDeviceInfoList = BOOL(WINAPI*)(HDEVINFO);

  ClassGuidsFromNameA class_guids_from_name = nullptr;
  GetClassDevsA get_class_devs = nullptr;
  EnumDeviceInfo enum_device_info = nullptr;
  GetDeviceRegistryPropertyA get_device_registry_property = nullptr;
  BuildDriverInfoList build_driver_info_list = nullptr;
  EnumDriverInfoA enum_driver_info = nullptr;
  DestroyDeviceInfoList destroy_device_info_list = nullptr;
  bool bound = false;

  SetupApi() {
    HMODULE library = LoadLibraryA("setupapi.dll");
    if (library == nullptr) return;
    bool all = true;
    // The cast takes its type from the member passed in, so the compiler cannot check that type
    // against the DLL's real signature.
    auto bind = [&](auto& proc, const char* name) {
      proc = reinterpret_cast<std::remove_reference_t<decltype(proc)>>(
          reinterpret_cast<void*>(GetProcAddress(library, name)));
      all &= proc != nullptr;
    };
    bind(class_guids_from_name, "SetupDiClassGuidsFromNameA");
    bind(get_class_devs, "SetupDiGetClassDevsA");
    bind(enum_device_info, "SetupDiEnumDeviceInfo");
    bind(get_device_registry_property, "SetupDiGetDeviceRegistryPropertyA");
    bind(build_driver_info_list, "SetupDiBuildDriverInfoList");
    bind(enum_driver_info, "SetupDiEnumDriverInfoA");
    bind(destroy_device_info_list, "SetupDiDestroyDeviceInfoList");
    // All or nothing: after FreeLibrary the pointers already found lead nowhere, so callers must
    // test `bound` before using one.
    if (all)
      bound = true;
    else
      FreeLibrary(library);
  }
};

// The first call does the binding, and a failed binding is kept too: later calls do not try again.
const SetupApi& setup_api() {
  static const SetupApi api;
  return api;
}

std::string lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::string SysfsRoot() { return {}; }

bool GetDeviceDriverVersion(const char* ClassName, const char* HardwareID, std::uint64_t& DriverVersion,
                            const std::string& /*sysfs_root*/) {
  if (ClassName == nullptr || HardwareID == nullptr) return false;
  const SetupApi& api = setup_api();
  if (!api.bound) return false;
  GUID class_guid{};
  DWORD required = 0;
  // There is room for one GUID, so a name that stands for several classes fails here. A name
  // without a class can succeed with a count of zero, which the second test catches.
  if (!api.class_guids_from_name(ClassName, &class_guid, 1, &required) || required < 1) return false;
  HDEVINFO set = api.get_class_devs(&class_guid, nullptr, nullptr, DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) return false;

  const std::string wanted = lower(HardwareID);
  bool found = false;
  SP_DEVINFO_DATA device{};
  for (DWORD index = 0;; ++index) {
    device.cbSize = sizeof device;
    if (!api.enum_device_info(set, index, &device)) break;
    DWORD type = 0;
    DWORD size = 0;
    // Asks only for the size, so its result is ignored. If the property is missing, size stays 0
    // and the second call fails, which skips the device.
    api.get_device_registry_property(set, &device, SPDRP_HARDWAREID, &type, nullptr, 0, &size);
    std::vector<BYTE> ids(size + 2, 0);  // room for the terminators a broken value may lack
    if (!api.get_device_registry_property(set, &device, SPDRP_HARDWAREID, &type, ids.data(), size, &size)) continue;
    // The value is a list of zero-terminated strings; reading it as one C string takes just the
    // first, most specific ID.
    const std::string first = lower(reinterpret_cast<const char*>(ids.data()));
    if (first.compare(0, wanted.size(), wanted) != 0) continue;
    // Only the first matching device counts.
    SP_DRVINFO_DATA_V2_A driver{};
    driver.cbSize = sizeof driver;
    // The list has to be built before it can be enumerated. If either step fails, the search still
    // ends, with found false.
    if (api.build_driver_info_list(set, &device, SPDIT_COMPATDRIVER) &&
        api.enum_driver_info(set, &device, SPDIT_COMPATDRIVER, 0, &driver)) {
      DriverVersion = static_cast<std::uint64_t>(driver.DriverVersion);
      found = true;
    }
    break;
  }
  api.destroy_device_info_list(set);
  return found;
}

bool GetDeviceDriverVersion(const char* ClassName, const char* HardwareID, std::int32_t& Major, std::int32_t& Minor,
                            std::int32_t& Release, std::int32_t& Build, const std::string& sysfs_root) {
  std::uint64_t version = 0;
  if (!GetDeviceDriverVersion(ClassName, HardwareID, version, sysfs_root)) return false;
  // Each part takes 16 bits, highest first: 0x000A000100020003 gives 10, 1, 2, 3.
  Major = static_cast<std::int32_t>((version >> 48) & 0xFFFF);
  Minor = static_cast<std::int32_t>((version >> 32) & 0xFFFF);
  Release = static_cast<std::int32_t>((version >> 16) & 0xFFFF);
  Build = static_cast<std::int32_t>(version & 0xFFFF);
  return true;
}

}  // namespace sd::platform
