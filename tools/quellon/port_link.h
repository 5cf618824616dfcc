// A serial device by path for code that opens COM port numbers: the library
// opens COM port N through the link "comN" in the folder named by
// SPORTDEVICE_COMPORT_DIR, so a private folder with one link to the device
// makes the path COM port kNumber of this process.
#pragma once

#include <string>

namespace quellon_tool {

class PortLink {
 public:
  static constexpr int kNumber = 1;

  PortLink() = default;
  ~PortLink();  // removes the folder
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

  // Makes the folder and the link and points SPORTDEVICE_COMPORT_DIR at it;
  // false with the reason in `error`.
  bool create(const std::string& device_path, std::string& error);

 private:
  std::string dir_;
};

}  // namespace quellon_tool
