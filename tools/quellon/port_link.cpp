/*
 * Gives a device path a COM port number through a temporary folder holding one symbolic link.
 * create() makes the folder, then the link, then exports the folder's name; it has to succeed
 * before the port is opened. The object has to outlive the use of the link, since its destructor
 * deletes the folder.
 */
#include "port_link.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quellon_tool {

PortLink::~PortLink() {
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

bool PortLink::create(const std::string& device_path, std::string& error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quellon-port-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder for the port link: " + std::string(std::strerror(errno));
    return false;
  }
  // Kept before the link is tried, so the destructor removes the folder even when linking fails.
  dir_ = pattern;
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::absolute(device_path, ec);
  // A relative link target would be looked up from the new folder, not from the working directory,
  // hence the absolute path.
  std::filesystem::create_symlink(ec ? std::filesystem::path(device_path) : target,
                                  dir_ + "/com" + std::to_string(kNumber), ec);
  if (ec) {
    error = "cannot link " + device_path + ": " + ec.message();
    return false;
  }
  ::setenv("SPORTDEVICE_COMPORT_DIR", dir_.c_str(), 1);
  return true;
}

}  // namespace quellon_tool
