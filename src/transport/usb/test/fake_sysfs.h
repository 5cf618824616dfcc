// A small sysfs tree in a temporary directory: USB devices with their
// vendor, product and revision, and the version of the driver module bound
// to their first interface.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sd::testing {

class FakeSysfs {
 public:
  FakeSysfs();
  ~FakeSysfs();
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  std::string root() const { return root_.string(); }

  // Device `name` (e.g. "1-1") with hexadecimal attributes as given; interface
  // "<name>:1.0" bound to driver `driver` whose module has `version` (no
  // version file when empty; no driver at all when driver is empty).
  void add_device(const std::string& name, const std::string& vendor, const std::string& product,
                  const std::string& revision, const std::string& driver = "", const std::string& version = "");

 private:
  std::filesystem::path root_;
};

}  // namespace sd::testing
