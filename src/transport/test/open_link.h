// Test helper: an open transport of either kind with the real peer on the
// other side (a loopback TCP connection, or the master side of a pty).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/test/loopback_listener.h"
#include "platform/test/pty_pair.h"
#include "transport/sport_device.h"
#include "transport/test/transport_fixture.h"

namespace sd::testing {

enum class LinkKind { kTcp, kComPort };
std::string link_name(LinkKind kind);

class OpenLink {
 public:
  // Creates the transport (callbacks attached to `recorder`), opens it and connects the peer.
  OpenLink(LinkKind kind, Recorder& recorder);
  ~OpenLink();

  bool ok() const { return ok_; }
  TSportDevice& device() { return *device_; }
  std::unique_ptr<TSportDevice> release_device() { return std::move(device_); }
  int queue_limit() const { return kind_ == LinkKind::kTcp ? 5 : 2; }
  // Opens the same link again (the TCP listener accepts a new peer).
  bool reopen();
  // Opens a second transport of the same kind on the same device; true when that succeeded.
  bool open_second_transport();

  // The peer goes away: closes (TCP), resets (TCP) or hangs up (the pty's master closes).
  enum class Loss { kClose, kReset };
  void lose_peer(Loss how);

  bool peer_send(const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> peer_receive(std::size_t count, int timeout_ms);
  std::vector<std::uint8_t> peer_receive_for(int timeout_ms);

  static constexpr int kComNumber = 9;

 private:
  bool open_device(TSportDevice& device);

  LinkKind kind_;
  bool ok_ = false;
  std::unique_ptr<PtyPair> pty_;
  std::unique_ptr<LoopbackListener> listener_;
  std::unique_ptr<PeerConnection> peer_;
  std::unique_ptr<TSportDevice> device_;
};

}  // namespace sd::testing
