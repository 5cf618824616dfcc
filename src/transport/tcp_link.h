// The TCP link: a connected socket, read when readable, sent with a deadline
// and without SIGPIPE. A peer that closes or resets the connection loses the
// link (read error 0, once).
#pragma once

#include <memory>

#include "platform/tcp_socket.h"
#include "transport/link.h"

namespace sd {

class TTCPLink final : public Link {
 public:
  static constexpr int SD_MSG_RX_SIZE = 2048;
  static constexpr int SDWriteThreadMaxQueueLength = 5;

  explicit TTCPLink(std::unique_ptr<platform::TcpSocket> Socket) : Socket_(std::move(Socket)) {}

  int read_size() const override { return SD_MSG_RX_SIZE; }
  int queue_limit() const override { return SDWriteThreadMaxQueueLength; }
  bool wait_readable(const platform::WakeEvent& stop) override;
  LinkReadResult read(std::uint8_t* buffer, int capacity) override;
  LinkWriteResult write(const std::uint8_t* data, std::size_t count) override;
  bool set_speed(int) override { return false; }
  void interrupt() override { Socket_->shutdown(); }
  void release() override { Socket_->close(); }

 private:
  std::unique_ptr<platform::TcpSocket> Socket_;
};

}  // namespace sd
