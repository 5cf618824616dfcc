#include "platform/cp210x_ports.h"

#include <algorithm>

#include "platform/win32/windows_api.h"

namespace sd::platform {

namespace {

constexpr const char* kDeviceKey = "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_10c4&Pid_ea60&Mi_00";

class RegistryKey {
 public:
  RegistryKey(HKEY parent, const std::string& path) {
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RegistryKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The string value `name`; empty when it is absent or not a string.
std::string string_value(HKEY key, const char* name) {
  char text[256] = {};
  DWORD type = 0;
  DWORD size = sizeof text - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  text[std::min<DWORD>(size, sizeof text - 1)] = '\0';
  return text;
}

}  // namespace

// The driver's records in the registry: one subkey per device instance it has
// seen (present or not), in registry order, each with its port name under
// "Device Parameters". The sysfs root has no meaning here.
std::vector<Cp210xPort> enumerate_cp210x_ports(const std::string& /*sysfs_root*/) {
  std::vector<Cp210xPort> ports;
  std::vector<std::string> names;
  {
    RegistryKey device(HKEY_LOCAL_MACHINE, kDeviceKey);
    if (device.get() == nullptr) return ports;
    for (DWORD index = 0;; ++index) {
      char name[256] = {};
      DWORD length = sizeof name;
      const LONG r = RegEnumKeyExA(device.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_MORE_DATA) continue;  // longer than any instance name: not one of the driver's
      if (r != ERROR_SUCCESS) break;
      names.emplace_back(name, length);
    }
  }
  for (const std::string& name : names) {
    RegistryKey parameters(HKEY_LOCAL_MACHINE, std::string(kDeviceKey) + "\\" + name + "\\Device Parameters");
    if (parameters.get() == nullptr) continue;
    ports.push_back({name, string_value(parameters.get(), "PortName")});
  }
  return ports;
}

}  // namespace sd::platform
