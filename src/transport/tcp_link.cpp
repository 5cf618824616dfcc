#include "transport/tcp_link.h"

namespace sd {

bool TTCPLink::wait_readable(const platform::WakeEvent& stop) {
  return Socket_->wait_readable(stop) != platform::IoReadiness::kWoken;
}

LinkReadResult TTCPLink::read(std::uint8_t* buffer, int capacity) {
  LinkReadResult r;
  const long n = Socket_->receive(buffer, static_cast<std::size_t>(capacity));
  if (n < 0) {
    // Closed by the peer or reset: nothing will ever arrive on this connection.
    r.failed = true;
    r.lost = true;
    r.report(0);
  } else {
    r.count = static_cast<int>(n);
  }
  return r;
}

LinkWriteResult TTCPLink::write(const std::uint8_t* data, std::size_t count) {
  return {Socket_->send_all(data, count), 0};
}

}  // namespace sd
