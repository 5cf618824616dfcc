/*
 * Builds a throwaway directory tree laid out like sysfs, whose root path the tests pass to the
 * driver lookup. The constructor makes an empty device directory, add_device fills in attribute
 * files and links, and the destructor deletes the whole tree.
 */
#include "transport/usb/test/fake_sysfs.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

namespace sd::testing {

namespace fs = std::filesystem;

namespace {
void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}
}  // namespace

FakeSysfs::FakeSysfs() {
  static std::atomic<int> counter{0};
  // The process id keeps test programs running side by side apart, and the counter separates trees
  // within one process.
  root_ = fs::temp_directory_path() /
          ("usb-sysfs-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
  // A tree left by an earlier process with the same id would otherwise add its devices to this
  // one.
  fs::remove_all(root_);
  fs::create_directories(root_ / "bus" / "usb" / "devices");
}

FakeSysfs::~FakeSysfs() {
  // With an error code remove_all reports failure without throwing a filesystem error out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void FakeSysfs::add_device(const std::string& name, const std::string& vendor, const std::string& product,
                           const std::string& revision, const std::string& driver, const std::string& version) {
  const fs::path devices = root_ / "bus" / "usb" / "devices";
  write_file(devices / name / "idVendor", vendor);
  write_file(devices / name / "idProduct", product);
  write_file(devices / name / "bcdDevice", revision);
  const fs::path interface_dir = devices / (name + ":1.0");
  fs::create_directories(interface_dir);
  if (driver.empty()) return;
  // As in sysfs: the interface's driver link leads to the driver, whose module link leads to the module.
  const fs::path driver_dir = root_ / "bus" / "usb" / "drivers" / driver;
  const fs::path module_dir = root_ / "module" / driver;
  fs::create_directories(driver_dir);
  fs::create_directories(module_dir);
  if (!version.empty()) write_file(module_dir / "version", version);
  // A second device on the same driver finds the module link already there; the error code keeps
  // that from throwing.
  std::error_code ec;
  fs::create_directory_symlink(module_dir, driver_dir / "module", ec);
  fs::create_directory_symlink(driver_dir, interface_dir / "driver", ec);
}

}  // namespace sd::testing
