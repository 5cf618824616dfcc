/*
 * Gives a test one open transport with a live peer behind the same calls, whether the link is TCP
 * or a pseudo-terminal. The constructor builds the peer's end first, then the device, attaches the
 * recorder and opens; the peer calls then pick the socket or the pty by kind_. Callers check ok()
 * first, because after a failed setup device_ or peer_ can still be null.
 */
#include "transport/test/open_link.h"

#include "transport/tcp_sport_device.h"
#include "transport/vcp_sport_device.h"

namespace sd::testing {

std::string link_name(LinkKind kind) { return kind == LinkKind::kTcp ? "Tcp" : "ComPort"; }

OpenLink::OpenLink(LinkKind kind, Recorder& recorder) : kind_(kind) {
  if (kind == LinkKind::kTcp) {
    listener_ = std::make_unique<LoopbackListener>();
    device_ = std::make_unique<TTCPSportDevice>(0);
  } else {
    pty_ = std::make_unique<PtyPair>(kComNumber);
    if (!pty_->ok()) return;
    device_ = std::make_unique<TVCPSportDevice>(0);
  }
  // Attached before the open, so that nothing the link reports early is missed.
  recorder.attach(*device_);
  ok_ = open_device(*device_);
}

OpenLink::~OpenLink() {
  if (device_) device_->Close();
}

bool OpenLink::open_device(TSportDevice& device) {
  if (kind_ == LinkKind::kComPort) return device.Open(kComNumber, 115200, 0);
  if (!device.Open(listener_->port_network_order(), 0, LoopbackListener::address_network_order())) return false;
  auto peer = listener_->accept(5000);
  if (!peer) return false;
  // Replaced only once a new connection is accepted, so a failed reopen keeps the earlier peer_.
  peer_ = std::move(peer);
  return true;
}

bool OpenLink::reopen() { return device_ && open_device(*device_); }

bool OpenLink::open_second_transport() {
  if (kind_ == LinkKind::kTcp) {
    // The second device is local and is destroyed on return; only the result of its Open survives.
    TTCPSportDevice second(0);
    return second.Open(listener_->port_network_order(), 0, LoopbackListener::address_network_order());
  }
  TVCPSportDevice second(0);
  return second.Open(kComNumber, 115200, 0);
}

void OpenLink::lose_peer(Loss how) {
  if (kind_ == LinkKind::kComPort) {
    pty_->close_master();
  } else if (how == Loss::kReset) {
    peer_->reset();
  } else {
    peer_->close();
  }
}

bool OpenLink::peer_send(const std::vector<std::uint8_t>& bytes) {
  return kind_ == LinkKind::kTcp ? peer_->send(bytes) : pty_->write(bytes);
}

std::vector<std::uint8_t> OpenLink::peer_receive(std::size_t count, int timeout_ms) {
  return kind_ == LinkKind::kTcp ? peer_->receive(count, timeout_ms) : pty_->read(count, timeout_ms);
}

std::vector<std::uint8_t> OpenLink::peer_receive_for(int timeout_ms) {
  return kind_ == LinkKind::kTcp ? peer_->receive_for(timeout_ms) : pty_->read_for(timeout_ms);
}

}  // namespace sd::testing
