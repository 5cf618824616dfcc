#include "transport/vcp_link.h"

namespace sd {

bool TVCPLink::wait_readable(const platform::WakeEvent& stop) {
  return ComPort_->wait_readable(stop) != platform::IoReadiness::kWoken;
}

LinkReadResult TVCPLink::read(std::uint8_t* buffer, int capacity) {
  LinkReadResult r;
  const long n = ComPort_->read(buffer, static_cast<std::size_t>(capacity));
  if (n < 0) {
    // A port read fails only when the device has hung up or is gone: read
    // error 0, once; the port never reads again.
    r.failed = true;
    r.lost = true;
    r.report(0);
  } else {
    r.count = static_cast<int>(n);
  }
  return r;
}

LinkWriteResult TVCPLink::write(const std::uint8_t* data, std::size_t count) {
  return {ComPort_->write_all(data, count), 0};
}

}  // namespace sd
